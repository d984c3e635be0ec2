// The tools' one writer of JSON strings (tools/shared/json_text.h), on every build: a table of
// texts with controls, DEL, C1 controls, other non-ASCII text and malformed UTF-8, and every
// character of Unicode written and read back by a JSON parser.
#include <json_text.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using tool_shared::JsonStringText;

struct Case {
  const char* name;
  std::string text;
  std::string written;
};

TEST(JsonStringText, EscapesEveryControlCharacterAndKeepsOtherText) {
  const Case cases[] = {
      {"quote and backslash", "C:\\a\"b", "C:\\\\a\\\"b"},
      {"C0 controls", std::string("a\nb\r\t\b\f\x01\x1b[31m", 13) + std::string(1, '\0'),
       "a\\nb\\r\\t\\b\\f\\u0001\\u001b[31m\\u0000"},
      {"DEL",
       "a\x7F"
       "b",
       "a\\u007fb"},
      {"C1 controls", "\xC2\x80 \xC2\x9B[2J \xC2\x9D \xC2\x9F",
       "\\u0080 \\u009b[2J \\u009d \\u009f"},
      {"other non-ASCII text as it is",
       "\xC2\xA0 \xC3\xA9 \xE4\xB8\xAD \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC2\xA0 \xC3\xA9 \xE4\xB8\xAD \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a lone continuation byte and a cut sequence", "\x80 \xC2 \xE3\x81 x",
       "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD x"},
      {"overlong, surrogate, past U+10FFFF", "\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80",
       "\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonStringText(c.text), c.written) << c.name;
  }
}

// UTF-8 of one code point.
std::string Utf8(unsigned long code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// No byte of a control character goes out raw: none below 0x20, no 0x7F, never C2 80-9F.
bool NoRawControl(const std::string& written) {
  for (size_t i = 0; i < written.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(written[i]);
    unsigned char next = i + 1 < written.size() ? static_cast<unsigned char>(written[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      return false;
    }
  }
  return true;
}

// Every character, in blocks: what is written is a JSON string that reads back as the text, and
// holds no control raw; only controls, the quote and the backslash are escaped.
TEST(JsonStringText, EveryCharacterReadsBackAndNoControlGoesOutRaw) {
  for (unsigned long block = 0; block < 0x110000; block += 0x100) {
    if (block >= 0xD800 && block < 0xE000) {
      continue;  // surrogates are no characters
    }
    std::string text;
    for (unsigned long code = block; code < block + 0x100; ++code) {
      text += Utf8(code);
    }
    std::string written = JsonStringText(text);
    nlohmann::json read = nlohmann::json::parse("\"" + written + "\"", nullptr, false);
    ASSERT_TRUE(read.is_string()) << "block " << block;
    EXPECT_EQ(read.get<std::string>(), text) << "block " << block;
    EXPECT_TRUE(NoRawControl(written)) << "block " << block;
    if (block >= 0x100) {
      EXPECT_EQ(written, text) << "block " << block;
    }
  }
}

}  // namespace
