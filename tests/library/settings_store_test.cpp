// The settings store against the registry: the real one under Wine, the stand-in on the host.
#include "settings/settings_store.h"

#include "support/settings_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using test_registry::Raw;
using test_registry::SectionKey;
using test_registry::StoredValue;

const char kSection[] = "Store";
const std::string kKey = SectionKey(kSection);
const std::string kName260(260, 'n');
const std::string kName261(261, 'n');

// What exists before the call: no key, the key without the value, or the value.
enum class Stored { kNoKey, kNoValue, kValue };

void Prepare(Stored stored, DWORD type, const std::string& data) {
  if (stored == Stored::kNoValue) {
    test_registry::PutKey(kKey);
  } else if (stored == Stored::kValue) {
    test_registry::PutValue(kKey, "Value", type, data);
  }
}

std::string Bytes(const char* text) {
  return std::string(text, std::char_traits<char>::length(text) + 1);
}

// ---- names ----

// The three operations with valid arguments apart from the two names.
using NamedCall = std::function<int(const char* section, const char* valueName)>;

const std::pair<const char*, NamedCall> kOperations[] = {
    {"ReadSettingString",
     [](const char* section, const char* valueName) {
       char buffer[16];
       int size = sizeof buffer;
       return ReadSettingString(section, valueName, buffer, &size, "x");
     }},
    {"ReadSettingNumber",
     [](const char* section, const char* valueName) {
       DWORD number = 0;
       return ReadSettingNumber(section, valueName, &number, 0);
     }},
    {"WriteSettingNumber",
     [](const char* section, const char* valueName) {
       return WriteSettingNumber(section, valueName, 1);
     }},
};

using SettingNames = CleanSettings;

TEST_F(SettingNames, AreCheckedSectionFirst) {
  struct NameCase {
    const char* section;
    const char* valueName;
    int expected;
  };
  const NameCase cases[] = {
      {nullptr, nullptr, SETTING_ERR_BAD_SECTION},
      {"", "Value", SETTING_ERR_BAD_SECTION},
      {kName261.c_str(), "Value", SETTING_ERR_BAD_SECTION},
      {kName261.c_str(), "", SETTING_ERR_BAD_SECTION},
      {kSection, nullptr, SETTING_ERR_BAD_VALUE_NAME},
      {kSection, "", SETTING_ERR_BAD_VALUE_NAME},
      {kSection, kName261.c_str(), SETTING_ERR_BAD_VALUE_NAME},
  };
  for (const auto& operation : kOperations) {
    for (const NameCase& c : cases) {
      EXPECT_EQ(operation.second(c.section, c.valueName), c.expected)
          << operation.first << " section " << (c.section ? std::strlen(c.section) : 0)
          << " value name " << (c.valueName ? std::strlen(c.valueName) : 0);
    }
  }
  EXPECT_FALSE(test_registry::KeyExists(kSettingsBaseKey)) << "nothing was created";
}

// No pointer argument is looked at before the names.
TEST_F(SettingNames, AreCheckedBeforeAnyPointer) {
  EXPECT_EQ(ReadSettingString(nullptr, nullptr, nullptr, nullptr, nullptr),
            SETTING_ERR_BAD_SECTION);
  EXPECT_EQ(ReadSettingString(kSection, "", nullptr, nullptr, nullptr), SETTING_ERR_BAD_VALUE_NAME);
  EXPECT_EQ(ReadSettingNumber(nullptr, nullptr, nullptr, 0), SETTING_ERR_BAD_SECTION);
  EXPECT_EQ(ReadSettingNumber(kSection, nullptr, nullptr, 0), SETTING_ERR_BAD_VALUE_NAME);
}

TEST_F(SettingNames, ValueNameOf260BytesIsUsed) {
  EXPECT_EQ(WriteSettingNumber(kSection, kName260.c_str(), 260), SETTING_OK);
  DWORD number = 0;
  EXPECT_EQ(ReadSettingNumber(kSection, kName260.c_str(), &number, 0), SETTING_OK);
  EXPECT_EQ(number, 260u);
  std::optional<StoredValue> stored = test_registry::GetValue(kKey, kName260);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->data, test_registry::NumberBytes(260));
}

// A section of 260 bytes passes the check. Wine's registry refuses a sub-key string over 260
// characters, so there the call reaches the registry and fails in it; the host's stand-in has no
// such limit and the default is delivered.
TEST_F(SettingNames, SectionOf260BytesPassesTheCheck) {
  for (const auto& operation : kOperations) {
    int result = operation.second(kName260.c_str(), "Value");
    EXPECT_NE(result, SETTING_ERR_BAD_SECTION) << operation.first;
    EXPECT_NE(result, SETTING_ERR_BAD_VALUE_NAME) << operation.first;
    EXPECT_TRUE(result == SETTING_OK || result == SETTING_ERR_REGISTRY) << operation.first;
  }
}

// ---- ReadSettingString ----

struct TextReadCase {
  const char* name;
  Stored stored;
  DWORD type;
  std::string data;
  bool withBuffer;
  int size;
  const char* defaultText;
  int expected;
  int sizeAfter;
  std::optional<std::string> written;  // the bytes at the buffer's start; the rest untouched
};

std::ostream& operator<<(std::ostream& out, const TextReadCase& c) { return out << c.name; }

class TextRead : public CleanSettings, public testing::WithParamInterface<TextReadCase> {};

TEST_P(TextRead, FollowsTheDecisionTable) {
  const TextReadCase& c = GetParam();
  Prepare(c.stored, c.type, c.data);
  const char kUntouched = '\xCC';
  std::string buffer(32, kUntouched);
  int size = c.size;

  EXPECT_EQ(ReadSettingString(kSection, "Value", c.withBuffer ? &buffer[0] : nullptr, &size,
                              c.defaultText),
            c.expected);
  EXPECT_EQ(size, c.sizeAfter);
  if (c.written) {
    EXPECT_EQ(buffer.substr(0, c.written->size()), *c.written);
    EXPECT_EQ(buffer.substr(c.written->size()), std::string(32 - c.written->size(), kUntouched));
  }
  if (c.stored == Stored::kValue) {
    std::optional<StoredValue> after = test_registry::GetValue(kKey, "Value");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->data, c.data) << "a read changes nothing";
  }
}

const std::string kHello = Bytes("hello");
const std::string kFive = test_registry::NumberBytes(5);

INSTANTIATE_TEST_SUITE_P(
    Cases, TextRead,
    testing::Values(
        // Text values.
        TextReadCase{"TextFits", Stored::kValue, REG_SZ, kHello, true, 16, "d", SETTING_OK, 6,
                     kHello},
        TextReadCase{"TextFitsExactly", Stored::kValue, REG_SZ, kHello, true, 6, "d", SETTING_OK, 6,
                     kHello},
        TextReadCase{"TextTooLong", Stored::kValue, REG_SZ, kHello, true, 5, "d",
                     SETTING_ERR_BUFFER_TOO_SMALL, 6, ""},
        TextReadCase{"TextNoBuffer", Stored::kValue, REG_SZ, kHello, false, 16, "d",
                     SETTING_ERR_BUFFER_TOO_SMALL, 6, std::nullopt},
        TextReadCase{"TextNoBufferSizeZero", Stored::kValue, REG_SZ, kHello, false, 0, "d",
                     SETTING_ERR_BUFFER_TOO_SMALL, 6, std::nullopt},
        // Handed over as stored: five bytes, no terminator, nothing written after them.
        TextReadCase{"TextWithoutTerminatorFillsBuffer", Stored::kValue, REG_SZ, "abcde", true, 5,
                     "d", SETTING_OK, 5, std::string("abcde")},
        TextReadCase{"EmptyText", Stored::kValue, REG_SZ, "", true, 8, "d", SETTING_OK, 0, ""},
        // A negative count is a buffer of no bytes: nothing is written into it.
        TextReadCase{"NegativeSize", Stored::kValue, REG_SZ, kHello, true, -1, "d",
                     SETTING_ERR_BUFFER_TOO_SMALL, 6, ""},
        // Other types: judged only when the data was read in full.
        TextReadCase{"NumberFits", Stored::kValue, REG_DWORD, kFive, true, 16, "d",
                     SETTING_ERR_WRONG_TYPE, 16, std::nullopt},
        TextReadCase{"NumberNoBuffer", Stored::kValue, REG_DWORD, kFive, false, 16, "d",
                     SETTING_ERR_WRONG_TYPE, 16, std::nullopt},
        TextReadCase{"NumberTooBig", Stored::kValue, REG_DWORD, kFive, true, 3, "d",
                     SETTING_ERR_BUFFER_TOO_SMALL, 4, ""},
        TextReadCase{"ExpandableFits", Stored::kValue, REG_EXPAND_SZ, Bytes("%X%"), true, 16, "d",
                     SETTING_ERR_WRONG_TYPE, 16, std::nullopt},
        TextReadCase{"ExpandableTooBig", Stored::kValue, REG_EXPAND_SZ, Bytes("%TEMP%\\x"), true, 4,
                     "d", SETTING_ERR_BUFFER_TOO_SMALL, 9, ""},
        TextReadCase{"BinaryFits", Stored::kValue, REG_BINARY, "\x01\x02\x03\x04\x05", true, 16,
                     "d", SETTING_ERR_WRONG_TYPE, 16, std::nullopt},
        // The key without the value.
        TextReadCase{"MissingValueDefault", Stored::kNoValue, REG_NONE, "", true, 16, "abc",
                     SETTING_OK, 4, Bytes("abc")},
        TextReadCase{"MissingValueDefaultTooBig", Stored::kNoValue, REG_NONE, "", true, 3, "abc",
                     SETTING_ERR_BUFFER_TOO_SMALL, 4, ""},
        // Without a buffer, the count the query left, which is 0 for a missing value.
        TextReadCase{"MissingValueNoBuffer", Stored::kNoValue, REG_NONE, "", false, 16, "abc",
                     SETTING_ERR_BUFFER_TOO_SMALL, 0, std::nullopt},
        TextReadCase{"MissingValueNoDefault", Stored::kNoValue, REG_NONE, "", true, 16, nullptr,
                     SETTING_ERR_NULL_ARG, 16, ""},
        // No key at all.
        TextReadCase{"MissingKeyDefault", Stored::kNoKey, REG_NONE, "", true, 4, "abc", SETTING_OK,
                     4, Bytes("abc")},
        TextReadCase{"MissingKeyDefaultTooBig", Stored::kNoKey, REG_NONE, "", true, 3, "abc",
                     SETTING_ERR_BUFFER_TOO_SMALL, 4, ""},
        TextReadCase{"MissingKeyNegativeSize", Stored::kNoKey, REG_NONE, "", true, -1, "abc",
                     SETTING_ERR_BUFFER_TOO_SMALL, 4, ""},
        TextReadCase{"MissingKeyEmptyDefault", Stored::kNoKey, REG_NONE, "", true, 1, "",
                     SETTING_OK, 1, std::string(1, '\0')},
        TextReadCase{"MissingKeyEmptyDefaultNoRoom", Stored::kNoKey, REG_NONE, "", true, 0, "",
                     SETTING_ERR_BUFFER_TOO_SMALL, 1, ""},
        TextReadCase{"MissingKeyNoBuffer", Stored::kNoKey, REG_NONE, "", false, 16, "abc",
                     SETTING_ERR_NULL_ARG, 16, std::nullopt},
        TextReadCase{"MissingKeyNoDefault", Stored::kNoKey, REG_NONE, "", true, 16, nullptr,
                     SETTING_ERR_NULL_ARG, 16, ""}),
    [](const testing::TestParamInfo<TextReadCase>& param) {
      return std::string(param.param.name);
    });

using TextReadSize = CleanSettings;

TEST_F(TextReadSize, NullSizeIsRefused) {
  char buffer[16];
  EXPECT_EQ(ReadSettingString(kSection, "Value", buffer, nullptr, "abc"), SETTING_ERR_NULL_ARG);
  test_registry::PutText(kKey, "Value", "hello");
  EXPECT_EQ(ReadSettingString(kSection, "Value", buffer, nullptr, "abc"), SETTING_ERR_NULL_ARG);
}

// ---- ReadSettingNumber ----

struct NumberReadCase {
  const char* name;
  Stored stored;
  DWORD type;
  std::string data;
  int expected;
  DWORD number;  // what the call stores when it succeeds
};

std::ostream& operator<<(std::ostream& out, const NumberReadCase& c) { return out << c.name; }

class NumberRead : public CleanSettings, public testing::WithParamInterface<NumberReadCase> {};

const DWORD kUnwritten = 0xA5A5A5A5;
const DWORD kDefault = 0x0D0D0D0D;

TEST_P(NumberRead, FollowsTheDecisionTable) {
  const NumberReadCase& c = GetParam();
  Prepare(c.stored, c.type, c.data);
  DWORD number = kUnwritten;

  EXPECT_EQ(ReadSettingNumber(kSection, "Value", &number, kDefault), c.expected);
  EXPECT_EQ(number, c.expected == SETTING_OK ? c.number : kUnwritten);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberRead,
    testing::Values(
        NumberReadCase{"Number", Stored::kValue, REG_DWORD, kFive, SETTING_OK, 5},
        NumberReadCase{"NumberAllBits", Stored::kValue, REG_DWORD, "\xFF\xFF\xFF\xFF", SETTING_OK,
                       0xFFFFFFFF},
        NumberReadCase{"NumberLittleEndian", Stored::kValue, REG_DWORD, "\x78\x56\x34\x12",
                       SETTING_OK, 0x12345678},
        // Fewer than 4 bytes: the missing high bytes count as 0.
        NumberReadCase{"NumberOfTwoBytes", Stored::kValue, REG_DWORD, "\xAB\xCD", SETTING_OK,
                       0x0000CDAB},
        NumberReadCase{"NumberOfNoBytes", Stored::kValue, REG_DWORD, "", SETTING_OK, 0},
        NumberReadCase{"NumberOfSixBytes", Stored::kValue, REG_DWORD, "\x01\x02\x03\x04\x05\x06",
                       SETTING_ERR_REGISTRY, 0},
        // Text in the 4-byte slot.
        NumberReadCase{"TextOneDigit", Stored::kValue, REG_SZ, Bytes("7"), SETTING_OK, 7},
        NumberReadCase{"TextLetters", Stored::kValue, REG_SZ, Bytes("abc"), SETTING_OK, 0},
        NumberReadCase{"TextFourDigitsUnterminated", Stored::kValue, REG_SZ, "1234", SETTING_OK,
                       1234},
        NumberReadCase{"TextEmpty", Stored::kValue, REG_SZ, "", SETTING_OK, 0},
        // Text read again into 16 bytes.
        NumberReadCase{"TextNegative", Stored::kValue, REG_SZ, Bytes(" -12"), SETTING_OK,
                       static_cast<DWORD>(-12)},
        NumberReadCase{"TextTrailingLetters", Stored::kValue, REG_SZ, Bytes("7abc"), SETTING_OK, 7},
        NumberReadCase{"Text15Characters", Stored::kValue, REG_SZ, Bytes("000000000000042"),
                       SETTING_OK, 42},
        NumberReadCase{"Text16Characters", Stored::kValue, REG_SZ, Bytes("0000000000000042"),
                       SETTING_ERR_REGISTRY, 0},
        NumberReadCase{"Text16CharactersUnterminated", Stored::kValue, REG_SZ, "0000000000000042",
                       SETTING_OK, 42},
        NumberReadCase{"TextAbove32Bits", Stored::kValue, REG_SZ, Bytes("99999999999"), SETTING_OK,
                       0x7FFFFFFF},
        NumberReadCase{"TextBelow32Bits", Stored::kValue, REG_SZ, Bytes("-99999999999"), SETTING_OK,
                       0x80000000},
        // Other types: wrong at 4 bytes or fewer, a registry error beyond.
        NumberReadCase{"BinaryOf4Bytes", Stored::kValue, REG_BINARY, Raw("\x05\x00\x00\x00"),
                       SETTING_ERR_WRONG_TYPE, 0},
        NumberReadCase{"BinaryOf5Bytes", Stored::kValue, REG_BINARY, Raw("\x05\x00\x00\x00\x00"),
                       SETTING_ERR_REGISTRY, 0},
        NumberReadCase{"ExpandableShort", Stored::kValue, REG_EXPAND_SZ, Bytes("12"),
                       SETTING_ERR_WRONG_TYPE, 0},
        NumberReadCase{"ExpandableLong", Stored::kValue, REG_EXPAND_SZ, Bytes("1234"),
                       SETTING_ERR_REGISTRY, 0},
        // Missing: the default.
        NumberReadCase{"MissingValue", Stored::kNoValue, REG_NONE, "", SETTING_OK, kDefault},
        NumberReadCase{"MissingKey", Stored::kNoKey, REG_NONE, "", SETTING_OK, kDefault}),
    [](const testing::TestParamInfo<NumberReadCase>& param) {
      return std::string(param.param.name);
    });

// A null result pointer fails only where a number would be delivered; a wrong type or a registry
// error is reported as such.
using NumberReadWithoutPointer = CleanSettings;

TEST_F(NumberReadWithoutPointer, FailsOnlyWhereANumberWouldBeDelivered) {
  EXPECT_EQ(ReadSettingNumber(kSection, "Value", nullptr, 1), SETTING_ERR_NULL_ARG) << "no key";
  test_registry::PutKey(kKey);
  EXPECT_EQ(ReadSettingNumber(kSection, "Value", nullptr, 1), SETTING_ERR_NULL_ARG) << "no value";
  test_registry::PutNumber(kKey, "Value", 5);
  EXPECT_EQ(ReadSettingNumber(kSection, "Value", nullptr, 1), SETTING_ERR_NULL_ARG) << "number";
  test_registry::PutText(kKey, "Value", " -12");
  EXPECT_EQ(ReadSettingNumber(kSection, "Value", nullptr, 1), SETTING_ERR_NULL_ARG) << "text";
  test_registry::PutValue(kKey, "Value", REG_BINARY, "\x01");
  EXPECT_EQ(ReadSettingNumber(kSection, "Value", nullptr, 1), SETTING_ERR_WRONG_TYPE);
  test_registry::PutText(kKey, "Value", "0000000000000042");
  EXPECT_EQ(ReadSettingNumber(kSection, "Value", nullptr, 1), SETTING_ERR_REGISTRY);
}

// ---- WriteSettingNumber ----

using NumberWrite = CleanSettings;

TEST_F(NumberWrite, CreatesTheKeyAndAFourByteNumber) {
  EXPECT_EQ(WriteSettingNumber(kSection, "Value", 0x12345678), SETTING_OK);
  std::optional<StoredValue> stored = test_registry::GetValue(kKey, "Value");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(stored->data, std::string("\x78\x56\x34\x12"));
}

TEST_F(NumberWrite, OverwritesANumberAndLeavesOtherValues) {
  test_registry::PutNumber(kKey, "Value", 5);
  test_registry::PutText(kKey, "Other", "kept");
  EXPECT_EQ(WriteSettingNumber(kSection, "Value", 0xFFFFFFFF), SETTING_OK);
  EXPECT_EQ(test_registry::GetValue(kKey, "Value")->data, test_registry::NumberBytes(0xFFFFFFFF));
  EXPECT_EQ(test_registry::GetValue(kKey, "Other")->data, Bytes("kept"));
}

TEST_F(NumberWrite, AddsAValueToAnExistingKey) {
  test_registry::PutKey(kKey);
  EXPECT_EQ(WriteSettingNumber(kSection, "Value", 0), SETTING_OK);
  EXPECT_EQ(test_registry::GetValue(kKey, "Value")->data, test_registry::NumberBytes(0));
}

// The write never changes a value's type: a value of another type stays as it was.
TEST_F(NumberWrite, RefusesAValueOfAnotherType) {
  const std::pair<DWORD, std::string> others[] = {
      {REG_SZ, Bytes("0")}, {REG_SZ, ""}, {REG_BINARY, kFive}, {REG_EXPAND_SZ, Bytes("%X%")}};
  for (const auto& other : others) {
    test_registry::PutValue(kKey, "Value", other.first, other.second);
    EXPECT_EQ(WriteSettingNumber(kSection, "Value", 1), SETTING_ERR_WRONG_TYPE) << other.first;
    std::optional<StoredValue> stored = test_registry::GetValue(kKey, "Value");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, other.first);
    EXPECT_EQ(stored->data, other.second);
  }
}

// The section is appended to the base path as it is: a backslash in it reaches a deeper key.
TEST_F(NumberWrite, SectionWithBackslashIsADeeperKey) {
  EXPECT_EQ(WriteSettingNumber("Outer\\Inner", "Value", 3), SETTING_OK);
  EXPECT_TRUE(test_registry::GetValue(SectionKey("Outer\\Inner"), "Value").has_value());
  DWORD number = 0;
  EXPECT_EQ(ReadSettingNumber("Outer\\Inner", "Value", &number, 0), SETTING_OK);
  EXPECT_EQ(number, 3u);
}

TEST_F(NumberWrite, IsReadBackByBothReads) {
  ASSERT_EQ(WriteSettingNumber(kSection, "Value", 41), SETTING_OK);
  DWORD number = 0;
  EXPECT_EQ(ReadSettingNumber(kSection, "Value", &number, 0), SETTING_OK);
  EXPECT_EQ(number, 41u);
  char buffer[16];
  int size = sizeof buffer;
  EXPECT_EQ(ReadSettingString(kSection, "Value", buffer, &size, "d"), SETTING_ERR_WRONG_TYPE);
}

}  // namespace
