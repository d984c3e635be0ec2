// The host stand-in's ANSI text calls, as the documentation of the Win32 calls describes them.
#include "text_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The offsets CharNextA steps through, from the start to the terminating zero and once more.
std::vector<int> Steps(const char* text) {
  std::vector<int> offsets{0};
  const char* at = text;
  do {
    at = CharNextA(at);
    offsets.push_back(static_cast<int>(at - text));
  } while (offsets.size() < 2 || offsets[offsets.size() - 1] != offsets[offsets.size() - 2]);
  return offsets;
}

TEST(TextStandIn, CharNextStepsByTheCodePage) {
  struct Case {
    const char* text;
    std::vector<int> singleByte;
    std::vector<int> codePage932;
  };
  const Case cases[] = {
      {"\x82\xA0x", {0, 1, 2, 3, 3}, {0, 2, 3, 3}},
      {"\x82\xA0\x82\xA2", {0, 1, 2, 3, 4, 4}, {0, 2, 4, 4}},
      {"\x82", {0, 1, 1}, {0, 1, 1}},  // a lone lead byte does not step past the zero
      {"a\x82", {0, 1, 2, 2}, {0, 1, 2, 2}},
      {"\xE0\x40\xFC\x40\xA0", {0, 1, 2, 3, 4, 5, 5}, {0, 2, 4, 5, 5}},
      {"", {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Steps(c.text), c.singleByte) << c.text;
  }
  platform_test::SetAnsiCodePage(932);
  for (const Case& c : cases) {
    EXPECT_EQ(Steps(c.text), c.codePage932) << c.text;
  }
}

TEST(TextStandIn, LoadStringCutsToTheAreaLessOne) {
  HINSTANCE module = reinterpret_cast<HINSTANCE>(0x10000);
  platform_test::RegisterString(module, 7, std::string(256, 's'));
  platform_test::RegisterString(module, 8, "");
  struct Case {
    UINT id;
    int size;
    int result;
    std::size_t written;  // bytes before the zero; -1 result: nothing written
  };
  const Case cases[] = {
      {7, 512, 256, 256}, {7, 256, 255, 255}, {7, 2, 1, 1},  {7, 1, 0, 0},
      {8, 256, 0, 0},     {9, 256, 0, 0},     {7, 0, -1, 0},
  };
  for (const Case& c : cases) {
    std::string area(600, '\xCC');
    EXPECT_EQ(LoadStringA(module, c.id, area.data(), c.size), c.result) << c.id << "/" << c.size;
    if (c.result < 0) {
      EXPECT_EQ(area, std::string(600, '\xCC'));
      continue;
    }
    EXPECT_EQ(std::strlen(area.c_str()), c.written) << c.id << "/" << c.size;
    EXPECT_EQ(area[static_cast<std::size_t>(c.size)], '\xCC');  // nothing past the area
  }
  EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(0x20000), 7, &std::string(8, 'x')[0], 8), 0);
  EXPECT_EQ(platform_test::LoadStringSizes(), (std::vector<int>{512, 256, 2, 1, 256, 256, 0, 8}));
}

TEST(TextStandIn, WsprintfFormatsWhatTheLibraryUses) {
  char out[1100];
  EXPECT_EQ(wsprintfA(out, "%c", 'x'), 1);
  EXPECT_STREQ(out, "x");
  EXPECT_EQ(wsprintfA(out, "a%cb", 0), 3);
  EXPECT_EQ(std::memcmp(out, "a\0b\0", 4), 0);
  EXPECT_EQ(wsprintfA(out, "%s|%d|%u|%x|%X|%ld|%%|%f", "s", -5, 7u, 255u, 255u, 9), 18);
  EXPECT_STREQ(out, "s|-5|7|ff|FF|9|%|f");
  std::string longText(1500, 'w');
  EXPECT_EQ(wsprintfA(out, "%s", longText.c_str()), 1023);
  EXPECT_EQ(std::strlen(out), 1023u);
}

TEST(TextStandIn, LstrlenOfNullIsZero) {
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA("four"), 4);
}

}  // namespace
