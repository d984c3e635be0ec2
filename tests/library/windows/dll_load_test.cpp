// BLAPI.dll as a client sees it: loaded by name, its functions found by name and by ordinal and
// called through those addresses, and its resources.
#include "blapi.h"
#include "blapi_exports.h"

#include "support/scripted_manager.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct ExportEntry {
  const char* name;
  WORD ordinal;
};

const ExportEntry kExports[] = {
    {"BlGetApiVersion", 2},        {"BlGetSyncStatus", 100},   {"BlCheckApiStatus", 101},
    {"BlDisplayCustomDlg", 102},   {"BlDisplaySetupDlg", 103}, {"BlDisplayLog", 104},
    {"BlResetComm", 105},          {"BlSetCommStatus", 106},   {"BlGetCommStatus", 107},
    {"BlRefreshConduitInfo", 108}, {"BlSetAppStatus", 109},    {"BlDisplayFileLink", 1110},
};

// The list the programs that load BLAPI.dll find its exports by (blapi_exports.h: blctl, the
// tests' BlapiModule), written from src/api/BLAPI.exports as the .def files are, is the table
// above: a slip in either shows here.
TEST(ExportList, IsTheTableWrittenByHand) {
  std::vector<std::pair<std::string, int>> listed;
#define BLAPI_LISTED(name, unprefixed, ordinal) \
  listed.emplace_back(#name, ordinal);          \
  EXPECT_EQ(std::string("Bl") + #unprefixed, #name);
  BLAPI_EXPORTS(BLAPI_LISTED)
#undef BLAPI_LISTED
  std::vector<std::pair<std::string, int>> written;
  for (const ExportEntry& entry : kExports) {
    written.emplace_back(entry.name, entry.ordinal);
  }
  std::sort(listed.begin(), listed.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(listed, written);
}

FARPROC ByOrdinal(HMODULE module, WORD ordinal) {
  return GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
}

class LoadedLibrary : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("BLAPI.dll");
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
  }

  template <typename Function>
  Function Get(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  HMODULE module_ = nullptr;
};

TEST_F(LoadedLibrary, ExportsEachFunctionByNameAndOrdinal) {
  for (const ExportEntry& entry : kExports) {
    FARPROC byName = GetProcAddress(module_, entry.name);
    EXPECT_NE(byName, nullptr) << entry.name;
    EXPECT_EQ(ByOrdinal(module_, entry.ordinal), byName) << entry.name;
  }
}

TEST_F(LoadedLibrary, HasNothingElseInItsOrdinalRange) {
  for (const char* absent : {"DllMain", "BlGetAppStatus", "blgetapiversion"}) {
    EXPECT_EQ(GetProcAddress(module_, absent), nullptr) << absent;
  }
  for (WORD ordinal : {1, 3, 99, 110, 1109, 1111}) {
    EXPECT_EQ(ByOrdinal(module_, static_cast<WORD>(ordinal)), nullptr) << ordinal;
  }
}

// Called through the exported addresses with the Windows calling convention: a mismatch in the
// convention or the argument size would corrupt the caller's stack here.
TEST_F(LoadedLibrary, CallsThroughExportedAddresses) {
  using WithOutput = DWORD(WINAPI*)(DWORD*);
  using WithValue = DWORD(WINAPI*)(DWORD);
  using WithoutArguments = DWORD(WINAPI*)();

  DWORD version = 0;
  auto getVersion = reinterpret_cast<WithOutput>(reinterpret_cast<void*>(ByOrdinal(module_, 2)));
  ASSERT_NE(getVersion, nullptr);
  EXPECT_EQ(getVersion(&version), BL_OK);
  EXPECT_EQ(version, BL_API_VERSION);

  ScriptedManager manager;
  manager.SetReply(CMD_STATUS, static_cast<LRESULT>(MANAGER_ACK));
  manager.SetReply(CMD_SYNC_STATUS, 3);
  DWORD sync = 0;
  EXPECT_EQ(Get<WithoutArguments>("BlCheckApiStatus")(), BL_OK);
  EXPECT_EQ(Get<WithOutput>("BlGetSyncStatus")(&sync), BL_OK);
  EXPECT_EQ(sync, 1u);
  EXPECT_EQ(Get<WithValue>("BlDisplayFileLink")(0xA5A5A5A5u), BL_OK);

  std::vector<ManagerMessage> expected = {
      {MANAGER_API_MESSAGE, CMD_STATUS, 0},
      {MANAGER_API_MESSAGE, CMD_SYNC_STATUS, 0},
      {MANAGER_API_MESSAGE, CMD_FILE_LINK, static_cast<LPARAM>(0xA5A5A5A5u)},
  };
  EXPECT_EQ(manager.Received(), expected);
}

// The listener exports take two 32-bit arguments each; called by ordinal, against the prefix's
// real registry, which is cleaned before and after.
class LoadedLibraryWithCleanSettings : public LoadedLibrary {
 protected:
  void SetUp() override {
    test_registry::DeleteTree(kSettingsBaseKey);
    LoadedLibrary::SetUp();
  }
  void TearDown() override {
    LoadedLibrary::TearDown();
    test_registry::DeleteTree(kSettingsBaseKey);
  }
};

TEST_F(LoadedLibraryWithCleanSettings, CallsTheListenerExportsByOrdinal) {
  using SetStatus = DWORD(WINAPI*)(DWORD, DWORD);
  using GetStatus = DWORD(WINAPI*)(DWORD, DWORD*);
  auto setStatus = reinterpret_cast<SetStatus>(reinterpret_cast<void*>(ByOrdinal(module_, 106)));
  auto getStatus = reinterpret_cast<GetStatus>(reinterpret_cast<void*>(ByOrdinal(module_, 107)));
  ASSERT_NE(setStatus, nullptr);
  ASSERT_NE(getStatus, nullptr);

  DWORD flag = 0xA5A5A5A5;
  EXPECT_EQ(getStatus(CONN_LOCAL, &flag), BL_OK);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(setStatus(CONN_MODEM, 1), BL_OK);
  EXPECT_EQ(getStatus(CONN_MODEM, &flag), BL_OK);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(test_registry::GetValue(test_registry::SectionKey(manager_settings::kListenerSection), "Modem")->data,
            test_registry::NumberBytes(1));
  EXPECT_EQ(setStatus(5, 2), BL_ERR_BAD_CONN_STATE);
  EXPECT_EQ(getStatus(3, &flag), BL_ERR_BAD_CONN_TYPE);
}

// The functions the DLL imports by name, per DLL (lower case), read from its loaded image.
std::map<std::string, std::set<std::string>> ImportsOf(HMODULE module) {
  auto base = reinterpret_cast<const BYTE*>(module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::map<std::string, std::set<std::string>> imports;
  auto descriptor =
      reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
  for (; descriptor->Name != 0; ++descriptor) {
    std::string dll = reinterpret_cast<const char*>(base + descriptor->Name);
    std::transform(dll.begin(), dll.end(), dll.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The loader overwrites the first thunks with addresses; the original ones keep the names.
    auto thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    for (; thunk->u1.AddressOfData != 0; ++thunk) {
      if (!IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
        auto byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData);
        imports[dll].insert(reinterpret_cast<const char*>(byName->Name));
      }
    }
  }
  return imports;
}

// The settings store reaches the registry through exactly these ANSI calls of ADVAPI32.
TEST_F(LoadedLibrary, ImportsTheRegistryCallsFromAdvapi32) {
  std::map<std::string, std::set<std::string>> imports = ImportsOf(module_);
  std::set<std::string> expected = {"RegCloseKey",   "RegCreateKeyExA",  "RegDeleteKeyA",
                                    "RegOpenKeyExA", "RegQueryValueExA", "RegSetValueExA"};
  EXPECT_EQ(imports["advapi32.dll"], expected);
}

// The DLL's entry point is the library's own: it must take thread notifications, a full unload
// and a second load in the same process, and the exports must work after each.
// Two 32-bit arguments, by ordinal; neither call needs a manager or starts anything.
TEST_F(LoadedLibrary, CallsTheProcessExportByOrdinal) {
  using SetAppStatus = DWORD(WINAPI*)(DWORD, DWORD);
  auto setAppStatus =
      reinterpret_cast<SetAppStatus>(reinterpret_cast<void*>(ByOrdinal(module_, 109)));
  ASSERT_NE(setAppStatus, nullptr);
  ASSERT_EQ(FindWindowA(MANAGER_WINDOW_CLASS, nullptr), nullptr);
  EXPECT_EQ(setAppStatus(APP_STOP, 0xFFFFFFFF), BL_OK);
  EXPECT_EQ(setAppStatus(0xFFFFFFFF, 0), BL_ERR_BAD_APP_ACTION);
}

TEST_F(LoadedLibrary, WorksAcrossThreadsAndASecondLoad) {
  using WithOutput = DWORD(WINAPI*)(DWORD*);
  auto getVersion = Get<WithOutput>("BlGetApiVersion");
  ASSERT_NE(getVersion, nullptr);

  DWORD versionInThread = 0;
  std::thread caller([&] { EXPECT_EQ(getVersion(&versionInThread), BL_OK); });
  caller.join();
  EXPECT_EQ(versionInThread, BL_API_VERSION);

  ASSERT_TRUE(FreeLibrary(module_));
  module_ = nullptr;
  EXPECT_EQ(GetModuleHandleA("BLAPI.dll"), nullptr) << "still loaded after its last FreeLibrary";

  module_ = LoadLibraryA("BLAPI.dll");
  ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  DWORD version = 0;
  EXPECT_EQ(Get<WithOutput>("BlGetApiVersion")(&version), BL_OK);
  EXPECT_EQ(version, BL_API_VERSION);
}

BOOL CALLBACK CollectType(HMODULE, LPSTR type, LONG_PTR collected) {
  auto* types = reinterpret_cast<std::vector<ULONG_PTR>*>(collected);
  types->push_back(reinterpret_cast<ULONG_PTR>(type));
  return TRUE;
}

TEST_F(LoadedLibrary, CarriesOnlyAVersionResource) {
  std::vector<ULONG_PTR> types;
  EnumResourceTypesA(module_, CollectType, reinterpret_cast<LONG_PTR>(&types));
  std::vector<ULONG_PTR> expected = {reinterpret_cast<ULONG_PTR>(RT_VERSION)};
  EXPECT_EQ(types, expected);
}

TEST_F(LoadedLibrary, VersionResourceSaysVersion1Point1) {
  char path[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameA(module_, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  ASSERT_NE(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);

  for (const auto& field :
       {std::make_pair("FileVersion", "1.1"), std::make_pair("ProductVersion", "1.1"),
        std::make_pair("ProductName", "Tevra Revurez")}) {
    std::string key = std::string("\\StringFileInfo\\040904E4\\") + field.first;
    char* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length))
        << key;
    EXPECT_STREQ(text, field.second) << key;
  }
}

}  // namespace
