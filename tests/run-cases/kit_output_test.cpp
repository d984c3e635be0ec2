// What the case runner prints, through the one printer: hostile case names, paths and messages
// shown without a control byte, line by line; a name --list printed selects its case with --only;
// the closing line of a run stopped midway. Plain functions of the case runner, tested on every
// build, in a single-byte and a double-byte code page.
#include "kit_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using run_cases::FailureLines;
using run_cases::IndentedBlock;
using run_cases::NamesCase;
using run_cases::NotRunLine;
using run_cases::PrintedLines;
using run_cases::QuotedBlock;
using run_cases::ShownName;
using run_cases::SummaryLine;

bool NoLeadBytes(unsigned char) { return false; }
bool LeadByteOf932(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Names and texts as a case file, a path or a program may hold them.
const char kTerminalSequences[] = "\x1B[31mred\x1B]52;c;SQ==\x07";

TEST(KitOutput, EachLineIsShownThroughThePrinterAndOnlyTheKitsLineEndsStay) {
  struct Case {
    const char* name;
    std::string text;
    tool_shared::LeadBytePredicate leadBytes;
    std::string printed;
  };
  const Case cases[] = {
      {"plain line", "PASS normal (0.4 s)", NoLeadBytes, "PASS normal (0.4 s)\n"},
      {"terminal sequences", std::string("FAIL ") + kTerminalSequences + ": expected exit 0",
       NoLeadBytes, "FAIL \\x1B[31mred\\x1B]52;c;SQ==\\x07: expected exit 0\n"},
      {"0x01, DEL and C1 bytes",
       "a\x01"
       "b\x7F"
       "c\x9B"
       "d\x85",
       NoLeadBytes, "a\\x01b\\x7Fc\\x9Bd\\x85\n"},
      {"UTF-8 C1",
       "\xC2\x9B"
       "2J",
       NoLeadBytes,
       "\xC2\\x9B"
       "2J\n"},
      {"a carriage return in a line", "a\rb", NoLeadBytes, "a\\rb\n"},
      {"the kit's lines", "FAIL x: expect.log.once: \"m\" is in 2 lines:\n      5: m\n      6: m",
       NoLeadBytes, "FAIL x: expect.log.once: \"m\" is in 2 lines:\n      5: m\n      6: m\n"},
      {"a last line end", "one\ntwo\n", NoLeadBytes, "one\ntwo\n"},
      {"empty", "", NoLeadBytes, "\n"},
      {"932 characters stay whole", "C:\\\x95\x5C\\\x82\xA0.ini", LeadByteOf932,
       "C:\\\x95\x5C\\\x82\xA0.ini\n"},
      {"932 lead byte before ESC", "\x95\x1B[2J", LeadByteOf932, "\\x95\\x1B[2J\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintedLines(c.text, c.leadBytes), c.printed) << c.name;
  }
}

// Messages carry text that was already shown (a check's lines): shown again, it stays as it is,
// and whatever the bytes, nothing but the kit's line ends goes out below 0x20.
TEST(KitOutput, NoByteATerminalObeysAndShownTextStaysAsItIs) {
  std::string all;
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; j += 15) {
      all += static_cast<char>(i);
      all += static_cast<char>(j);
    }
  }
  for (tool_shared::LeadBytePredicate leadBytes : {NoLeadBytes, LeadByteOf932}) {
    std::string printed = PrintedLines(all, leadBytes);
    for (size_t i = 0; i < printed.size(); ++i) {
      unsigned char byte = static_cast<unsigned char>(printed[i]);
      ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << "at " << i;
      if (leadBytes == NoLeadBytes) {
        ASSERT_FALSE(byte >= 0x80 && byte <= 0x9F) << "at " << i;
      }
    }
    EXPECT_EQ(PrintedLines(printed, leadBytes), printed);
  }
}

TEST(KitOutput, BlocksUnderAFailLine) {
  EXPECT_EQ(IndentedBlock("output:", "one\ntwo\n"), "  output:\n    one\n    two");
  EXPECT_EQ(IndentedBlock("manager log (end):", ""), "  manager log (end):\n    (nothing)");
  EXPECT_EQ(PrintedLines(IndentedBlock("output:", std::string("\x1B[2Jx\n\x07"))),
            "  output:\n    \\x1B[2Jx\n    \\x07\n");
}

// One failure a line under "FAIL name:", the first on it; the output quoted line by line, its
// control characters escaped by the printer like every other line's.
TEST(KitOutput, FailuresOneALineAndTheOutputQuoted) {
  EXPECT_EQ(FailureLines("a", {"expected exit 0, got 4"}), "FAIL a: expected exit 0, got 4");
  EXPECT_EQ(FailureLines("a", {"one", "two:\n      5: line", "three"}),
            "FAIL a: one\n  two:\n      5: line\n  three");
  EXPECT_EQ(QuotedBlock("output:", "one\n\ntwo\n"), "  output:\n    | one\n    | \n    | two");
  EXPECT_EQ(QuotedBlock("output:", ""), "  output:\n    (nothing)");
  EXPECT_EQ(PrintedLines(QuotedBlock("output:", std::string("FAIL x\x1B[2J\n"))),
            "  output:\n    | FAIL x\\x1B[2J\n");
}

// What --list prints of a name is a name --only takes for that case, and for no other.
TEST(KitOutput, TheNameListPrintsSelectsItsCase) {
  struct Name {
    std::string name;
    tool_shared::LeadBytePredicate leadBytes;
  };
  const Name names[] = {
      {"plain", NoLeadBytes},
      {kTerminalSequences, NoLeadBytes},
      {"bell\x07"
       "del\x7F"
       "c1\x9B"
       "one\x01",
       NoLeadBytes},
      {"\x95\x5C\x95", LeadByteOf932},
  };
  for (const Name& entry : names) {
    std::string shown = ShownName(entry.name, entry.leadBytes);
    SCOPED_TRACE(shown);
    EXPECT_EQ(PrintedLines(shown, entry.leadBytes), shown + "\n");
    EXPECT_TRUE(NamesCase(shown, entry.name, entry.leadBytes));
    EXPECT_TRUE(NamesCase(entry.name, entry.name, entry.leadBytes));
    for (const Name& other : names) {
      if (&other != &entry) {
        EXPECT_FALSE(NamesCase(shown, other.name, other.leadBytes)) << other.name;
      }
    }
  }
  EXPECT_TRUE(NamesCase("Already-Running", "already-running"));
  EXPECT_TRUE(NamesCase("\\x1b[31m", "\x1B[31m", NoLeadBytes));
  EXPECT_FALSE(NamesCase("already", "already-running"));
}

TEST(KitOutput, ClosingLineOfARunStoppedMidway) {
  EXPECT_EQ(SummaryLine(3, 1, 0), "3 passed, 1 failed");
  EXPECT_EQ(SummaryLine(3, 0, 2), "3 passed, 0 failed, 2 not run");
  EXPECT_EQ(NotRunLine({"d"}, NoLeadBytes), "not run: d");
  EXPECT_EQ(NotRunLine({"d", "e f", "\x1B[2J"}, NoLeadBytes), "not run: d,e f,\\x1B[2J");
}

}  // namespace
