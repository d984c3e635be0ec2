// BLAPI.dll as a client sees it: loaded by name, its functions found by name and by ordinal and
// called through those addresses, and its resources.
#include "blapi.h"

#include "support/scripted_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Takes a reference to BLAPI.dll before each test and gives it back afterwards, so the tests reach
// the library only through addresses looked up at run time. Those addresses hold only while the
// module stays loaded. One table of names and ordinals drives the export check; the other tests
// call the functions against a scripted manager, reload the module or read its resources.
struct ExportEntry {
  const char* name;
  WORD ordinal;
};

// The gaps at 106, 107 and 109 are checked as well, by HasNothingElseInItsOrdinalRange; an export
// added there changes both places.
const ExportEntry kExports[] = {
    {"BlGetApiVersion", 2},      {"BlGetSyncStatus", 100},      {"BlCheckApiStatus", 101},
    {"BlDisplayCustomDlg", 102}, {"BlDisplaySetupDlg", 103},    {"BlDisplayLog", 104},
    {"BlResetComm", 105},        {"BlRefreshConduitInfo", 108}, {"BlDisplayFileLink", 1110},
};

FARPROC ByOrdinal(HMODULE module, WORD ordinal) {
  // The ordinal travels in the low word of the name pointer with the rest zero, which is how
  // GetProcAddress tells it from a name.
  return GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
}

class LoadedLibrary : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("BLAPI.dll");
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  }
  void TearDown() override {
    // Null after a failed load: TearDown runs even when SetUp's assertion has failed.
    if (module_ != nullptr) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
  }

  template <typename Function>
  Function Get(const char* name) {
    // Nothing checks `Function` against the export, so the caller must name the exact signature. A
    // missing export comes back as null.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  HMODULE module_ = nullptr;
};

TEST_F(LoadedLibrary, ExportsEachFunctionByNameAndOrdinal) {
  for (const ExportEntry& entry : kExports) {
    FARPROC byName = GetProcAddress(module_, entry.name);
    // Without this check, a function missing both by name and by ordinal would pass the comparison
    // below as null equal to null.
    EXPECT_NE(byName, nullptr) << entry.name;
    EXPECT_EQ(ByOrdinal(module_, entry.ordinal), byName) << entry.name;
  }
}

TEST_F(LoadedLibrary, HasNothingElseInItsOrdinalRange) {
  for (const char* absent : {"BlSetCommStatus", "BlGetCommStatus", "BlSetAppStatus", "DllMain"}) {
    EXPECT_EQ(GetProcAddress(module_, absent), nullptr) << absent;
  }
  // The unused ordinals inside 100 to 108, and the direct neighbours of 2 and 1110.
  for (WORD ordinal : {1, 106, 107, 109, 1109, 1111}) {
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
  // The reply 3 must reach the caller as 1, not as the manager's raw number.
  manager.SetReply(CMD_SYNC_STATUS, 3);
  DWORD sync = 0;
  EXPECT_EQ(Get<WithoutArguments>("BlCheckApiStatus")(), BL_OK);
  EXPECT_EQ(Get<WithOutput>("BlGetSyncStatus")(&sync), BL_OK);
  EXPECT_EQ(sync, 1u);
  // The top bit is set and no byte is zero, so a value cut short on its way to the manager shows
  // in the list below.
  EXPECT_EQ(Get<WithValue>("BlDisplayFileLink")(0xA5A5A5A5u), BL_OK);

  std::vector<ManagerMessage> expected = {
      {MANAGER_API_MESSAGE, CMD_STATUS, 0},
      {MANAGER_API_MESSAGE, CMD_SYNC_STATUS, 0},
      {MANAGER_API_MESSAGE, CMD_FILE_LINK, static_cast<LPARAM>(0xA5A5A5A5u)},
  };
  // Comparing the whole list also fixes the order and allows one message per call.
  EXPECT_EQ(manager.Received(), expected);
}

// The DLL's entry point is the library's own: it must take thread notifications, a full unload
// and a second load in the same process, and the exports must work after each.
TEST_F(LoadedLibrary, WorksAcrossThreadsAndASecondLoad) {
  using WithOutput = DWORD(WINAPI*)(DWORD*);
  auto getVersion = Get<WithOutput>("BlGetApiVersion");
  ASSERT_NE(getVersion, nullptr);

  DWORD versionInThread = 0;
  std::thread caller([&] { EXPECT_EQ(getVersion(&versionInThread), BL_OK); });
  caller.join();
  EXPECT_EQ(versionInThread, BL_API_VERSION);

  ASSERT_TRUE(FreeLibrary(module_));
  // Cleared at once, so that TearDown does not free the module again if a later assertion ends the
  // test.
  module_ = nullptr;
  // GetModuleHandleA takes no reference of its own. Null here needs the fixture's reference to
  // have been the last one in the process.
  EXPECT_EQ(GetModuleHandleA("BLAPI.dll"), nullptr) << "still loaded after its last FreeLibrary";

  module_ = LoadLibraryA("BLAPI.dll");
  ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  DWORD version = 0;
  // Looked up anew: `getVersion` belongs to the unloaded copy, and the second load may lie at
  // another address.
  EXPECT_EQ(Get<WithOutput>("BlGetApiVersion")(&version), BL_OK);
  EXPECT_EQ(version, BL_API_VERSION);
}

BOOL CALLBACK CollectType(HMODULE, LPSTR type, LONG_PTR collected) {
  auto* types = reinterpret_cast<std::vector<ULONG_PTR>*>(collected);
  // Keeps the pointer's value, not a text: a predefined type such as RT_VERSION is a small integer
  // in pointer form.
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
  // The high word is the major and the low word the minor version: 0x00010001 is 1.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);

  for (const auto& field :
       {std::make_pair("FileVersion", "1.1"), std::make_pair("ProductVersion", "1.1"),
        std::make_pair("ProductName", "Tevra Revurez")}) {
    // The block's name is a language followed by a code page, both in hexadecimal: 0409 is US
    // English, 04E4 is 1252.
    std::string key = std::string("\\StringFileInfo\\040904E4\\") + field.first;
    char* text = nullptr;
    UINT length = 0;
    // `text` points into `info`, which must outlive it.
    ASSERT_TRUE(VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length))
        << key;
    EXPECT_STREQ(text, field.second) << key;
  }
}

}  // namespace
