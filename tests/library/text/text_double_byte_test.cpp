// TextBuffer's characters in a double-byte ANSI code page (932) and in a single-byte one. The
// operations that step by characters with CharNextA are GetAt, SetAt and ReleaseBuffer.
//
// On Windows the code page is the process's: the DoubleByteText cases run in a test entry of
// their own under LC_ALL=ja_JP.UTF-8, and the single-byte cases in the default one.
#include "text/text_buffer.h"

#include "support/text_buffer_inspector.h"
#include "support/text_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// One double-byte character (lead byte 0x82, HIRAGANA LETTER SMALL A in code page 932) and 'x'.
const char kKanaThenX[] = "\x82\xA0x";

class DoubleByteText : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(UseCodePage932()) << "the ANSI code page is not 932"; }
};

TEST_F(DoubleByteText, GetAtStepsOverTheDoubleByteCharacter) {
  TextBuffer buffer(kKanaThenX);
  const std::pair<int, char> cases[] = {
      {0, '\x82'}, {1, 'x'},
      {2, '\0'},  // an index between characters and bytes: the terminator
      {3, '\0'},   {-1, '\x82'},
  };
  for (const auto& [index, expected] : cases) {
    EXPECT_EQ(buffer.GetAt(index), expected) << index;
    EXPECT_EQ(buffer.CharAt(index), expected) << index;
  }
}

TEST_F(DoubleByteText, LoneLeadByteBeforeTheTerminatorIsOneCharacter) {
  TextBuffer buffer("a\x82");
  EXPECT_EQ(buffer.GetAt(1), '\x82');
  EXPECT_EQ(buffer.GetAt(2), '\0');
}

TEST_F(DoubleByteText, SetAtWritesOneByteAtACharacter) {
  struct Case {
    int index;
    const char* after;
  };
  const Case cases[] = {
      {1, "\x82\xA0Z"},  // the character after the double-byte one
      {0, "Z\xA0x"},     // only the lead byte is overwritten
      {2, kKanaThenX},   // the walk ends on the terminator: nothing is written
  };
  for (const Case& c : cases) {
    TextBuffer buffer(kKanaThenX);
    EXPECT_EQ(buffer.SetAt(c.index, 'Z'), 0);
    EXPECT_STREQ(buffer.CStr(), c.after) << c.index;
  }
}

TEST_F(DoubleByteText, ReleaseBufferCutsAtACharacterIndex) {
  TextBuffer buffer;
  char* area = buffer.GetBuffer(16);
  ASSERT_NE(area, nullptr);
  memcpy(area, "\x82\xA0xy", 5);
  buffer.ReleaseBuffer(1);
  EXPECT_STREQ(buffer.CStr(), "\x82\xA0");
  EXPECT_EQ(TextBufferInspector::Capacity(buffer), 68);  // shrunk on the text before the cut
}

// The same texts byte by byte, in the single-byte code page of the default environment.
TEST(SingleByteText, EveryByteIsACharacter) {
  TextBuffer buffer(kKanaThenX);
  EXPECT_EQ(buffer.GetAt(1), '\xA0');
  EXPECT_EQ(buffer.GetAt(2), 'x');
  buffer.SetAt(2, 'Z');
  EXPECT_STREQ(buffer.CStr(), "\x82\xA0Z");
  buffer.ReleaseBuffer(1);
  EXPECT_STREQ(buffer.CStr(), "\x82");
}

}  // namespace
