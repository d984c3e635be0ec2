// The settings store's registry calls as the host's stand-in sees them: failures injected where
// the real registry cannot be made to fail, the order of closing and deleting, the access asked
// for, and every key closed again on every path.
#include "settings/settings_store.h"

#include "registry_control.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform_test::Fail;
using P = platform_test::FaultPoint;
using platform_test::Call;
using platform_test::RegistryCall;
using platform_test::RegistryCalls;
using test_registry::SectionKey;

const char kSection[] = "Store";
const std::string kKey = SectionKey(kSection);

std::vector<Call> CalledFunctions() {
  std::vector<Call> functions;
  for (const RegistryCall& call : RegistryCalls()) {
    functions.push_back(call.function);
  }
  return functions;
}

// ---- every path ----

struct PathCase {
  const char* name;
  std::function<void()> prepare;  // values stored and failures injected before the call
  std::function<int()> call;
  int expected;
};

std::ostream& operator<<(std::ostream& out, const PathCase& c) { return out << c.name; }

int ReadText() {
  char buffer[16];
  int size = sizeof buffer;
  return ReadSettingString(kSection, "Value", buffer, &size, "abc");
}

int ReadTextWithoutBuffer() {
  int size = 16;
  return ReadSettingString(kSection, "Value", nullptr, &size, "abc");
}

int ReadTextWithoutSize() {
  char buffer[16];
  return ReadSettingString(kSection, "Value", buffer, nullptr, "abc");
}

int ReadNumber() {
  DWORD number = 0;
  return ReadSettingNumber(kSection, "Value", &number, 0);
}

int ReadNumberWithoutPointer() { return ReadSettingNumber(kSection, "Value", nullptr, 0); }

int WriteNumber() { return WriteSettingNumber(kSection, "Value", 1); }

std::function<void()> Text(const char* text) {
  return [text] { test_registry::PutText(kKey, "Value", text); };
}
std::function<void()> Number() {
  return [] { test_registry::PutNumber(kKey, "Value", 5); };
}
std::function<void()> KeyOnly() {
  return [] { test_registry::PutKey(kKey); };
}
std::function<void()> Nothing() {
  return [] {};
}
std::function<void()> Then(std::function<void()> first, P point, LONG error, unsigned nth = 1) {
  return [first, point, error, nth] {
    first();
    Fail(point, nth, false, error);
  };
}

class EveryPath : public testing::TestWithParam<PathCase> {};

// Whatever the outcome: no handle is left open, a call never holds two keys at once, and every
// key is opened or created with KEY_ALL_ACCESS.
TEST_P(EveryPath, ClosesEveryKeyItOpens) {
  const PathCase& c = GetParam();
  c.prepare();
  EXPECT_EQ(c.call(), c.expected);
  EXPECT_EQ(platform_test::OpenRegistryKeyCount(), 0u);
  for (const RegistryCall& call : RegistryCalls()) {
    EXPECT_LE(call.openKeysBefore, 1u);
    if (call.function == Call::RegOpenKeyExA || call.function == Call::RegCreateKeyExA) {
      EXPECT_EQ(call.access, static_cast<REGSAM>(KEY_ALL_ACCESS));
      EXPECT_EQ(call.key, kKey);
    }
  }
}

constexpr LONG kDenied = ERROR_ACCESS_DENIED;
using F = Call;

INSTANTIATE_TEST_SUITE_P(
    Store, EveryPath,
    testing::Values(
        // Text reads.
        PathCase{"TextFound", Text("hello"), ReadText, SETTING_OK},
        PathCase{"TextTooLong", Text("a long text, longer than 16"), ReadText,
                 SETTING_ERR_BUFFER_TOO_SMALL},
        PathCase{"TextWrongType", Number(), ReadText, SETTING_ERR_WRONG_TYPE},
        PathCase{"TextNoBuffer", Text("hello"), ReadTextWithoutBuffer,
                 SETTING_ERR_BUFFER_TOO_SMALL},
        PathCase{"TextNoSize", Text("hello"), ReadTextWithoutSize, SETTING_ERR_NULL_ARG},
        PathCase{"TextMissingValue", KeyOnly(), ReadText, SETTING_OK},
        PathCase{"TextMissingKey", Nothing(), ReadText, SETTING_OK},
        PathCase{"TextOpenDenied", Then(Text("hello"), P::RegOpenKeyExA, kDenied), ReadText,
                 SETTING_ERR_REGISTRY},
        PathCase{"TextQueryDenied", Then(Text("hello"), P::RegQueryValueExA, kDenied), ReadText,
                 SETTING_ERR_REGISTRY},
        // Number reads.
        PathCase{"NumberFound", Number(), ReadNumber, SETTING_OK},
        PathCase{"NumberNoPointer", Number(), ReadNumberWithoutPointer, SETTING_ERR_NULL_ARG},
        PathCase{"NumberShortText", Text("7"), ReadNumber, SETTING_OK},
        PathCase{"NumberLongText", Text(" -12"), ReadNumber, SETTING_OK},
        PathCase{"NumberLongTextNoPointer", Text(" -12"), ReadNumberWithoutPointer,
                 SETTING_ERR_NULL_ARG},
        PathCase{"NumberTooLongText", Text("0000000000000042"), ReadNumber, SETTING_ERR_REGISTRY},
        PathCase{"NumberWrongType", [] { test_registry::PutValue(kKey, "Value", REG_BINARY, "x"); },
                 ReadNumber, SETTING_ERR_WRONG_TYPE},
        PathCase{"NumberMissingValue", KeyOnly(), ReadNumber, SETTING_OK},
        PathCase{"NumberMissingKey", Nothing(), ReadNumber, SETTING_OK},
        PathCase{"NumberOpenDenied", Then(Number(), P::RegOpenKeyExA, kDenied), ReadNumber,
                 SETTING_ERR_REGISTRY},
        PathCase{"NumberQueryDenied", Then(Number(), P::RegQueryValueExA, kDenied), ReadNumber,
                 SETTING_ERR_REGISTRY},
        PathCase{"NumberSecondQueryDenied", Then(Text(" -12"), P::RegQueryValueExA, kDenied, 2),
                 ReadNumber, SETTING_ERR_REGISTRY},
        // Writes.
        PathCase{"WriteNew", Nothing(), WriteNumber, SETTING_OK},
        PathCase{"WriteOver", Number(), WriteNumber, SETTING_OK},
        PathCase{"WriteWrongType", Text("0"), WriteNumber, SETTING_ERR_WRONG_TYPE},
        PathCase{"WriteCreateDenied", Then(Nothing(), P::RegCreateKeyExA, kDenied), WriteNumber,
                 SETTING_ERR_REGISTRY},
        PathCase{"WriteTypeQueryDenied", Then(Nothing(), P::RegQueryValueExA, kDenied), WriteNumber,
                 SETTING_ERR_REGISTRY},
        PathCase{"WriteSetDenied", Then(Nothing(), P::RegSetValueExA, kDenied), WriteNumber,
                 SETTING_ERR_REGISTRY},
        PathCase{"WriteSetDeniedExistingKey", Then(KeyOnly(), P::RegSetValueExA, kDenied),
                 WriteNumber, SETTING_ERR_REGISTRY}),
    [](const testing::TestParamInfo<PathCase>& param) { return std::string(param.param.name); });

// ---- order of the calls ----

TEST(SettingsCalls, TextReadClosesTheKeyRightAfterTheQuery) {
  test_registry::PutKey(kKey);
  EXPECT_EQ(ReadText(), SETTING_OK);  // the default, delivered after the key was closed
  std::vector<F> expected = {F::RegOpenKeyExA, F::RegQueryValueExA, F::RegCloseKey};
  EXPECT_EQ(CalledFunctions(), expected);
}

TEST(SettingsCalls, NumberReadQueriesALongTextTwiceThenCloses) {
  test_registry::PutText(kKey, "Value", " -12");
  EXPECT_EQ(ReadNumber(), SETTING_OK);
  std::vector<F> expected = {F::RegOpenKeyExA, F::RegQueryValueExA, F::RegQueryValueExA,
                             F::RegCloseKey};
  EXPECT_EQ(CalledFunctions(), expected);
}

TEST(SettingsCalls, MissingKeyIsNotCreatedByAWrite) {
  EXPECT_EQ(ReadNumber(), SETTING_OK);
  std::vector<F> expected = {F::RegOpenKeyExA};
  EXPECT_EQ(CalledFunctions(), expected);
}

// A failed write removes the section's key only when the call created it, and only after
// closing it. Keys above it that were created with it stay.
TEST(SettingsCalls, FailedWriteDeletesTheKeyItCreatedAfterClosingIt) {
  for (P failing : {P::RegQueryValueExA, P::RegSetValueExA}) {
    platform_test::Reset();
    test_registry::PutKey(kSettingsBaseKey);
    Fail(failing, 1, false, kDenied);

    EXPECT_EQ(WriteSettingNumber("Outer\\Inner", "Value", 1), SETTING_ERR_REGISTRY);

    std::vector<RegistryCall> calls = RegistryCalls();
    ASSERT_FALSE(calls.empty());
    const RegistryCall& last = calls.back();
    EXPECT_EQ(last.function, F::RegDeleteKeyA);
    EXPECT_EQ(last.key, SectionKey("Outer\\Inner"));
    EXPECT_EQ(last.openKeysBefore, 0u) << "deleted while still open";
    EXPECT_EQ(calls[calls.size() - 2].function, F::RegCloseKey);
    EXPECT_FALSE(test_registry::KeyExists(SectionKey("Outer\\Inner")));
    EXPECT_TRUE(test_registry::KeyExists(SectionKey("Outer")));
  }
}

TEST(SettingsCalls, FailedWriteKeepsAKeyThatExisted) {
  for (P failing : {P::RegQueryValueExA, P::RegSetValueExA}) {
    platform_test::Reset();
    test_registry::PutText(kKey, "Other", "kept");
    Fail(failing, 1, false, kDenied);

    EXPECT_EQ(WriteNumber(), SETTING_ERR_REGISTRY);
    for (F called : CalledFunctions()) {
      EXPECT_NE(called, F::RegDeleteKeyA);
    }
    EXPECT_TRUE(test_registry::GetValue(kKey, "Other").has_value());
  }
}

TEST(SettingsCalls, FailedCreateDeletesNothing) {
  Fail(P::RegCreateKeyExA, 1, false, kDenied);
  EXPECT_EQ(WriteNumber(), SETTING_ERR_REGISTRY);
  std::vector<F> expected = {F::RegCreateKeyExA};
  EXPECT_EQ(CalledFunctions(), expected);
}

// A failed query without a buffer hands back the count the query left, here the caller's own.
TEST(SettingsCalls, TextReadWithoutBufferPassesTheQueryCountOn) {
  test_registry::PutText(kKey, "Value", "hello");
  Fail(P::RegQueryValueExA, 1, false, kDenied);
  int size = 16;
  EXPECT_EQ(ReadSettingString(kSection, "Value", nullptr, &size, "abc"),
            SETTING_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 16);

  Fail(P::RegQueryValueExA, 1, false, kDenied);
  char buffer[16];
  EXPECT_EQ(ReadSettingString(kSection, "Value", buffer, &size, "abc"), SETTING_ERR_REGISTRY);
  EXPECT_EQ(size, 16) << "unchanged";
}

// ---- names ----

TEST(SettingsCalls, BadNamesReachNoRegistryCall) {
  EXPECT_EQ(ReadSettingNumber(nullptr, "Value", nullptr, 0), SETTING_ERR_BAD_SECTION);
  EXPECT_EQ(WriteSettingNumber(kSection, "", 0), SETTING_ERR_BAD_VALUE_NAME);
  int size = 4;
  EXPECT_EQ(ReadSettingString("", nullptr, nullptr, &size, nullptr), SETTING_ERR_BAD_SECTION);
  EXPECT_TRUE(RegistryCalls().empty());
}

// The check reads at most 261 bytes of a name: a longer one need not be terminated anywhere
// near (the sanitizers catch a read past the 261 bytes here).
TEST(SettingsCalls, NameCheckReadsNoFurtherThanTheLimit) {
  std::unique_ptr<char[]> unterminated(new char[261]);
  std::fill(unterminated.get(), unterminated.get() + 261, 'n');
  EXPECT_EQ(WriteSettingNumber(unterminated.get(), "Value", 0), SETTING_ERR_BAD_SECTION);
  EXPECT_EQ(WriteSettingNumber(kSection, unterminated.get(), 0), SETTING_ERR_BAD_VALUE_NAME);
}

// The full path of the longest section reaches the registry: base path and 260 bytes.
TEST(SettingsCalls, LongestSectionReachesTheRegistryInFull) {
  const std::string section(260, 's');
  EXPECT_EQ(WriteSettingNumber(section.c_str(), "Value", 2), SETTING_OK);
  std::vector<RegistryCall> calls = RegistryCalls();
  ASSERT_FALSE(calls.empty());
  // Spelt out once here, apart from the schema, so that a slip in the schema's key shows.
  EXPECT_EQ(calls[0].key, "Software\\Calvora\\Tevra Revurez\\" + section);
  DWORD number = 0;
  EXPECT_EQ(ReadSettingNumber(section.c_str(), "Value", &number, 0), SETTING_OK);
  EXPECT_EQ(number, 2u);
}

}  // namespace
