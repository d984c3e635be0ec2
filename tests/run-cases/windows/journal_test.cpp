// The case runner's journal (tools/run-cases/journal.h) written from a manager log whose values
// hold controls, DEL and a C1 control: the document reads back as JSON with each value as the
// log has it, and no control goes out raw; its strings have the escapes of blctl's JSON, the one
// writer's (tools/shared/json_text.h). Plain functions of the case runner, Windows only (it reads
// the log in the ANSI code page).
#include "journal.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

// No byte of a control character raw but the document's own line ends: none other below 0x20,
// no 0x7F, never C2 80-9F.
bool NoRawControl(const std::string& document) {
  for (size_t i = 0; i < document.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(document[i]);
    unsigned char next = i + 1 < document.size() ? static_cast<unsigned char>(document[i + 1]) : 0;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F ||
        (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      return false;
    }
  }
  return true;
}

TEST(Journal, ValuesWithControlsDelAndC1ReadBackExactlyAndNoneGoesOutRaw) {
  ASSERT_EQ(GetACP(), 1252u);
  struct Row {
    const char* logged;   // a setting's value as the log has it, in code page 1252
    const char* read;     // as a JSON reader gets it, UTF-8
    const char* written;  // as the journal writes it
  };
  const Row rows[] = {
      {"a\x7F"
       "b",
       "a\x7F"
       "b",
       "a\\u007fb"},
      {"a\x9D"
       "b",
       "a\xC2\x9D"
       "b",
       "a\\u009db"},
      {"\x1B[31m\t\"q\"\\", "\x1B[31m\t\"q\"\\", "\\u001b[31m\\t\\\"q\\\"\\\\"},
      {"\xE9\x80", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},  // é and the euro sign
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.read);
    std::string log = std::string("start pid=4 qpc=100 frequency=1000 command-line=[ -d]\n") +
                      "setting pid=4 qpc=200 name=BLAPI_REFMGR_X understood=no value=[" +
                      row.logged + "]\n";
    std::string document = run_cases::JournalDocument(log, 100, 1000);
    EXPECT_TRUE(NoRawControl(document)) << document;
    EXPECT_NE(document.find(std::string("\"value\": \"") + row.written + "\""), std::string::npos)
        << document;
    nlohmann::json read = nlohmann::json::parse(document, nullptr, false);
    ASSERT_TRUE(read.is_array()) << document;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1]["value"], row.read);
  }
}

}  // namespace
