// The settings store's base key: every section it reads or writes is a key below this one. Plain
// constants (no code runs to set them up), usable from any C++ translation unit.
#pragma once

// The base key under HKEY_CURRENT_USER, without a trailing backslash. The settings store joins
// it, a backslash and a section name into the key it opens.
constexpr char kSettingsBaseKey[] = "Software\\Calvora\\Tevra Revurez";
// The same key as a user types it for reg.exe or regedit.
constexpr char kSettingsBaseKeyForUsers[] = "HKEY_CURRENT_USER\\Software\\Calvora\\Tevra Revurez";
