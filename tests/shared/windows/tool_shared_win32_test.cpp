// The rooms of tools/shared that only the Windows build has: the settings in the registry's own
// view and the raw writes, a process's creation time and the started process's owner, the DLL
// search restricted, and the one rule for text shown in the ANSI code page.
#include "support/settings_fixture.h"
#include "support/test_registry.h"

#include <code_page_text.h>
#include <dll_search.h>
#include <process_times.h>
#include <raw_settings.h>
#include <started_process.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using tool_shared::SettingsView;

class RawSettingsWrite : public CleanSettings {};

// Each view stores the bytes exactly and reads them back so, a text without its terminator and a
// wide text of an odd number of bytes included; a delete of what is not there is no failure.
TEST_F(RawSettingsWrite, EachViewKeepsTheBytesExactly) {
  struct Case {
    SettingsView view;
    DWORD type;
    std::string bytes;
  };
  const Case cases[] = {
      {SettingsView::kLibrary, REG_SZ, std::string("C:\\m.exe\0", 9)},
      {SettingsView::kLibrary, REG_SZ, "unterminated"},
      {SettingsView::kLibrary, REG_DWORD, std::string("\1\0\0\0", 4)},
      {SettingsView::kHeld, REG_SZ, std::string("C\0:\0\\\0\xFF\xFF\0\0", 10)},
      {SettingsView::kHeld, REG_SZ, std::string("a\0b", 3)},
      {SettingsView::kHeld, REG_BINARY, std::string(70000, '\x81')},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tool_shared::WriteRawValue(c.view, "Core", "Path", c.type, c.bytes), ERROR_SUCCESS);
    tool_shared::RawValue value =
        tool_shared::ReadRawValue(c.view, "Core", "Path", KEY_QUERY_VALUE);
    EXPECT_EQ(value.status, ERROR_SUCCESS) << c.bytes.size();
    EXPECT_EQ(value.type, c.type) << c.bytes.size();
    EXPECT_EQ(value.bytes, c.bytes) << c.bytes.size();
    std::optional<test_registry::StoredValue> stored =
        test_registry::GetValue(test_registry::SectionKey("Core"), "Path");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(c.view == SettingsView::kHeld ? stored->held : stored->data, c.bytes);
  }
  EXPECT_EQ(tool_shared::DeleteRawValue(SettingsView::kHeld, "Core", "Path"), ERROR_SUCCESS);
  EXPECT_FALSE(test_registry::GetValue(test_registry::SectionKey("Core"), "Path").has_value());
  EXPECT_EQ(tool_shared::DeleteRawValue(SettingsView::kHeld, "Core", "Path"), ERROR_SUCCESS);
  EXPECT_EQ(tool_shared::DeleteRawValue(SettingsView::kLibrary, "Missing", "Path"), ERROR_SUCCESS);
}

TEST(ProcessTimes, CreationTimeIsTheSystemsAndZeroWhenItCannotBeAsked) {
  FILETIME created, unused[3];
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &unused[0], &unused[1], &unused[2]));
  unsigned long long own = tool_shared::CreationTime(GetCurrentProcess());
  EXPECT_NE(own, 0u);
  EXPECT_EQ(own, tool_shared::FileTimeNumber(created));
  FILETIME back = tool_shared::FileTimeOf(own);
  EXPECT_EQ(back.dwLowDateTime, created.dwLowDateTime);
  EXPECT_EQ(back.dwHighDateTime, created.dwHighDateTime);
  EXPECT_EQ(tool_shared::FileTimeNumber(tool_shared::FileTimeOf(0x0123456789ABCDEFull)),
            0x0123456789ABCDEFull);
  EXPECT_EQ(tool_shared::CreationTime(nullptr), 0u);
}

TEST(StartedProcess, ClosesBothHandlesAtTheEndOfItsScope) {
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  {
    tool_shared::StartedProcess started;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring line = L"cmd.exe /c exit 3";
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, started.Receive()));
    process = started.Process();
    thread = started.Thread();
    EXPECT_NE(started.Id(), 0u);
    ASSERT_EQ(WaitForSingleObject(started.Process(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(started.Process(), &code));
    EXPECT_EQ(code, 3u);
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(process, &flags));
    EXPECT_TRUE(GetHandleInformation(thread, &flags));
  }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(process, &flags));
  EXPECT_FALSE(GetHandleInformation(thread, &flags));
}

TEST(DllSearch, IsRestrictedWhereTheSystemHasTheCall) {
  bool hasCall =
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories") != nullptr;
  EXPECT_EQ(tool_shared::RestrictDllSearch(), hasCall);
}

// One rule for text shown in the ANSI code page (here a single-byte one): a character the code
// page lacks is '?', never its look-alike, whether the text comes as wide characters or as UTF-8.
TEST(ShownAnsiText, ACharacterTheCodePageLacksIsAQuestionMark) {
  struct Case {
    std::wstring wide;
    std::string shown;
  };
  const Case cases[] = {
      {L"C:\\plain\\m.exe", "C:\\plain\\m.exe"},
      {L"\xFF58"
       L"bin",
       "?bin"},  // a fullwidth x, never the plain one
      {L"a\xD83D\xDE00"
       L"b",
       "a??b"},  // outside the Basic Multilingual Plane
      {std::wstring(L"tab\tline\nend\0", 13), std::string("tab\tline\nend\0", 13)},  // kept
      {L"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_shared::AnsiNameFromWide(c.wide), c.shown);
    std::string utf8 = tool_shared::CodePageFromWide(CP_UTF8, c.wide);
    EXPECT_EQ(tool_shared::AnsiNameFromUtf8(utf8), c.shown);
  }
  EXPECT_EQ(tool_shared::AnsiNameFromUtf8("\xEF\xBD\x98"
                                          "bin"),
            "?bin");
  EXPECT_EQ(tool_shared::AnsiNameFromUtf8("\xFF"), "?");  // no UTF-8: its replacement, shown so
  std::string exact = "unchanged";
  EXPECT_FALSE(tool_shared::AnsiFromWide(L"\xFF58", &exact));
  EXPECT_EQ(exact, "unchanged");
  EXPECT_TRUE(tool_shared::AnsiFromWide(L"plain", &exact));
  EXPECT_EQ(exact, "plain");
}

}  // namespace
