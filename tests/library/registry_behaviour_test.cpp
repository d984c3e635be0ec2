// The registry behaviour the settings store relies on, called directly: the same expectations
// hold for the host's stand-in and for the real registry under Wine, which keeps the stand-in
// honest.
#include <windows.h>

#include "owned_handle.h"
#include "support/settings_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kScratch = std::string(kSettingsBaseKey) + "\\Scratch";

using RegistryBehaviour = CleanSettings;

TEST_F(RegistryBehaviour, MissingKeyAndValueAreNotFound) {
  RegistryKey missing;
  EXPECT_EQ(
      RegOpenKeyExA(HKEY_CURRENT_USER, kScratch.c_str(), 0, KEY_ALL_ACCESS, missing.Receive()),
      ERROR_FILE_NOT_FOUND);

  test_registry::PutKey(kScratch);
  RegistryKey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScratch.c_str(), 0, KEY_ALL_ACCESS, key.Receive()),
            ERROR_SUCCESS);
  DWORD type = 77;
  DWORD size = 77;
  EXPECT_EQ(RegQueryValueExA(key.Get(), "Missing", nullptr, &type, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(type, static_cast<DWORD>(REG_NONE));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(RegQueryValueExA(key.Get(), "Missing", nullptr, &type, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryBehaviour, QueryReportsTypeAndSizeWhenTheDataDoesNotFit) {
  test_registry::PutText(kScratch, "Text", "hello");
  RegistryKey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScratch.c_str(), 0, KEY_ALL_ACCESS, key.Receive()),
            ERROR_SUCCESS);

  BYTE buffer[8];
  std::memset(buffer, 0xCC, sizeof buffer);
  DWORD type = REG_NONE;
  DWORD size = 5;
  EXPECT_EQ(RegQueryValueExA(key.Get(), "TEXT", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 6u);
  for (BYTE b : buffer) {
    EXPECT_EQ(b, 0xCC) << "no byte is written when the data does not fit";
  }

  type = REG_NONE;
  size = 0;
  EXPECT_EQ(RegQueryValueExA(key.Get(), "Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 6u);

  type = REG_NONE;
  EXPECT_EQ(RegQueryValueExA(key.Get(), "Text", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExA(key.Get(), "Text", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "hello");
}

TEST_F(RegistryBehaviour, TextWithoutTerminatorIsHandedBackAsStored) {
  test_registry::PutValue(kScratch, "Bare", REG_SZ, "abcde");
  RegistryKey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScratch.c_str(), 0, KEY_ALL_ACCESS, key.Receive()),
            ERROR_SUCCESS);
  char buffer[5];
  DWORD type = REG_NONE;
  DWORD size = sizeof buffer;
  EXPECT_EQ(
      RegQueryValueExA(key.Get(), "Bare", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
}

TEST_F(RegistryBehaviour, CreateMakesParentsAndTellsNewFromExisting) {
  const std::string deep = kScratch + "\\p1\\p2";
  RegistryKey created;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, deep.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, created.Receive(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_TRUE(test_registry::KeyExists(kScratch + "\\p1"));

  RegistryKey again;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kScratch + "\\P1\\p2").c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, again.Receive(),
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

  RegistryKey parent;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kScratch + "\\p1").c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, parent.Receive(),
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY)) << "made as a parent";
}

TEST_F(RegistryBehaviour, DeleteRefusesAKeyWithSubkeys) {
  test_registry::PutKey(kScratch + "\\child");
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kScratch.c_str()), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(test_registry::KeyExists(kScratch + "\\child"));

  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, (kScratch + "\\child").c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(test_registry::KeyExists(kScratch + "\\child"));
  EXPECT_TRUE(test_registry::KeyExists(kScratch));
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, (kScratch + "\\child").c_str()), ERROR_FILE_NOT_FOUND);
}

}  // namespace
