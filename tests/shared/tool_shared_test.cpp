// The rooms of tools/shared that blctl, the case runner and the reference manager share, on every
// build: the words of a system error, the settings' keys and type names, and the raw read of a
// setting with its retry, through a query scripted here and through the registry (the stand-in's
// on the host build, the prefix's under Wine).
#include "support/settings_fixture.h"
#include "support/test_registry.h"

#include <raw_settings.h>
#include <system_error_text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty detail leaves out the comma as well, and the number is printed unsigned: 0xFFFFFFFF
// reads 4294967295, not -1. Zero gets no special wording.
TEST(SystemErrorText, NamesTheNumberAsEveryMessageDoes) {
  struct Case {
    DWORD error;
    std::string detail;
    std::string name;
    std::string note;
  };
  const Case cases[] = {
      {5, "", "system error 5", "(system error 5)"},
      {0, "", "system error 0", "(system error 0)"},
      {2, "value Path in HKEY_CURRENT_USER\\X", "system error 2",
       "(system error 2, value Path in HKEY_CURRENT_USER\\X)"},
      {0xFFFFFFFFu, "", "system error 4294967295", "(system error 4294967295)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_shared::SystemErrorName(c.error), c.name);
    EXPECT_EQ(tool_shared::SystemErrorNote(c.error, c.detail), c.note);
  }
  EXPECT_EQ(tool_shared::SystemError("cannot write C:\\x.xml", 32),
            "cannot write C:\\x.xml (system error 32)");
  // The words come from the system and may differ by language or build, so only their presence is
  // checked.
  EXPECT_FALSE(tool_shared::SystemWords(2).empty());
}

TEST(RawSettings, KeysAndTypeNames) {
  EXPECT_EQ(tool_shared::SectionKey("Core"), "Software\\Calvora\\Tevra Revurez\\Core");
  EXPECT_EQ(tool_shared::SectionKeyForUsers("Listeners"),
            "HKEY_CURRENT_USER\\Software\\Calvora\\Tevra Revurez\\Listeners");
  // A type without a name in the table falls back to its number. REG_NONE is treated that way too
  // and reads "type 0".
  const std::pair<DWORD, const char*> types[] = {
      {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
      {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},   {REG_NONE, "type 0"},
      {11, "type 11"},          {0xFFFFFFFFu, "type 4294967295"},
  };
  for (const auto& type : types) {
    EXPECT_EQ(tool_shared::TypeName(type.first), type.second);
  }
}

TEST(RawSettings, TextEndsAtTheFirstZero) {
  tool_shared::RawValue value;
  // The length is given because a plain literal would stop at the zero: 8 characters of path, the
  // zero and 4 of junk make 13.
  value.bytes = std::string("C:\\m.exe\0junk", 13);
  EXPECT_EQ(value.Text(), "C:\\m.exe");
  value.bytes = "no terminator";
  EXPECT_EQ(value.Text(), "no terminator");
}

// A value as another program stores it meanwhile: each query finds the next of `sizes` (the
// value's length at that moment, its bytes 'v'), or fails with `failure` once the sizes run out.
struct ScriptedValue {
  std::vector<size_t> sizes;
  LONG failure = ERROR_ACCESS_DENIED;
  // Counts each call, the failing ones included, so a test can tell how often the reader asked.
  int queries = 0;

  // Follows the registry's convention for a query: *size comes in as the room in data and goes out
  // as the value's length, also when the value did not fit.
  LONG operator()(BYTE* data, DWORD* size, DWORD* type) {
    if (static_cast<size_t>(queries) >= sizes.size()) {
      ++queries;
      return failure;
    }
    // A size is used up even if the value does not fit, so the next query already meets the next
    // one.
    size_t now = sizes[static_cast<size_t>(queries++)];
    *type = REG_BINARY;
    // Must be worked out before *size is overwritten below, since it compares with the caller's
    // room.
    bool fits = data != nullptr && now <= *size;
    if (fits) {
      std::string(now, 'v').copy(reinterpret_cast<char*>(data), now);
    }
    *size = static_cast<DWORD>(now);
    return fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
  }
};

TEST(RawSettings, QueryAsksAgainWhileTheValueGrows) {
  struct Case {
    const char* what;
    std::vector<size_t> sizes;
    LONG failure;
    LONG status;
    size_t bytes;
    int queries;
  };
  // The counts pin down the retry. In "grown twice meanwhile" the queries meet 2000, 3000 and 4000
  // bytes, each too large for the buffer of that moment, and the fourth finds 4000 again and fits.
  // "grows at every query" gives up after four with ERROR_MORE_DATA; its fifth size is there so
  // that one query too many would show in the count.
  const Case cases[] = {
      {"fits at once", {10}, ERROR_ACCESS_DENIED, ERROR_SUCCESS, 10, 1},
      {"empty", {0}, ERROR_ACCESS_DENIED, ERROR_SUCCESS, 0, 1},
      {"larger than the first buffer",
       {70000, 70000},
       ERROR_ACCESS_DENIED,
       ERROR_SUCCESS,
       70000,
       2},
      {"grown twice meanwhile",
       {2000, 3000, 4000, 4000},
       ERROR_ACCESS_DENIED,
       ERROR_SUCCESS,
       4000,
       4},
      {"grows at every query",
       {2000, 3000, 4000, 5000, 6000},
       ERROR_ACCESS_DENIED,
       ERROR_MORE_DATA,
       0,
       4},
      {"refused", {}, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 0, 1},
      {"gone between two queries", {2000}, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, 0, 2},
  };
  for (const Case& c : cases) {
    ScriptedValue script{c.sizes, c.failure};
    // Passed by reference so that the calls are counted in script itself, even if the callable is
    // copied on the way.
    tool_shared::RawValue value = tool_shared::QueryRawValue(std::ref(script));
    EXPECT_EQ(value.status, c.status) << c.what;
    // A failed read must leave no bytes behind: those cases expect 0, an empty string.
    EXPECT_EQ(value.bytes, std::string(c.bytes, 'v')) << c.what;
    EXPECT_EQ(script.queries, c.queries) << c.what;
  }
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share one suite name.
class RawSettingsRead : public CleanSettings {};

TEST_F(RawSettingsRead, GivesTheTypeAndBytesAsStored) {
  const std::string key = test_registry::SectionKey("Core");
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  };
  // Bytes must come back exactly as stored: "Text" keeps its final zero (9 bytes), "Unterminated"
  // gains none (8 bytes). "Long" is the size that needed a second query in the scripted test.
  const Case cases[] = {
      {"Text", REG_SZ, std::string("C:\\m.exe\0", 9)},
      {"Unterminated", REG_SZ, "C:\\m.exe"},
      {"Zeros", REG_BINARY, std::string("\0\1\0", 3)},
      {"Number", REG_DWORD, std::string("\1\0\0\0", 4)},
      {"Long", REG_BINARY, std::string(70000, 'x')},
      {"Empty", REG_EXPAND_SZ, ""},
  };
  for (const Case& c : cases) {
    test_registry::PutValue(key, c.name, c.type, c.data);
  }
  for (const Case& c : cases) {
    tool_shared::RawValue value = tool_shared::ReadRawValue(tool_shared::SettingsView::kLibrary,
                                                            "Core", c.name, KEY_ALL_ACCESS);
    EXPECT_EQ(value.status, ERROR_SUCCESS) << c.name;
    EXPECT_EQ(value.type, c.type) << c.name;
    EXPECT_EQ(value.bytes, c.data) << c.name;
  }
}

TEST_F(RawSettingsRead, AMissingKeyOrValueIsNotFound) {
  EXPECT_EQ(
      tool_shared::ReadRawValue(tool_shared::SettingsView::kLibrary, "Core", "Path", KEY_ALL_ACCESS)
          .status,
      ERROR_FILE_NOT_FOUND);
  // Now the key exists but holds no Path, so the same error has to come from the missing value
  // rather than the missing key.
  test_registry::PutKey(test_registry::SectionKey("Core"));
  tool_shared::RawValue value =
      tool_shared::ReadRawValue(tool_shared::SettingsView::kHeld, "Core", "Path", KEY_ALL_ACCESS);
  EXPECT_EQ(value.status, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(value.bytes.empty());
}

}  // namespace
