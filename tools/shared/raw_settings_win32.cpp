#include "raw_settings_calls.h"

namespace tool_shared {
namespace {

// The writes of the ANSI view, beside raw_settings_calls.h's reads.
struct AnsiWrites : AnsiCalls {
  static LONG Create(const Name& key, HKEY* opened) {
    return RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                           opened, nullptr);
  }
  static LONG Set(HKEY key, const Name& name, DWORD type, const BYTE* data, DWORD size) {
    return RegSetValueExA(key, name.c_str(), 0, type, data, size);
  }
  static LONG Delete(HKEY key, const Name& name) { return RegDeleteValueA(key, name.c_str()); }
};

struct WideCalls {
  using Name = std::wstring;
  static Name Of(const std::string& text) { return Name(text.begin(), text.end()); }
  static LONG Open(const Name& key, REGSAM access, HKEY* opened) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, access, opened);
  }
  static LONG Query(HKEY key, const Name& name, DWORD* type, BYTE* data, DWORD* size) {
    return RegQueryValueExW(key, name.c_str(), nullptr, type, data, size);
  }
  static LONG Create(const Name& key, HKEY* opened) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                           opened, nullptr);
  }
  static LONG Set(HKEY key, const Name& name, DWORD type, const BYTE* data, DWORD size) {
    return RegSetValueExW(key, name.c_str(), 0, type, data, size);
  }
  static LONG Delete(HKEY key, const Name& name) { return RegDeleteValueW(key, name.c_str()); }
};

template <typename Calls>
LONG WriteThrough(const char* section, const char* name, DWORD type, const std::string& bytes) {
  RegistryKey key;
  LONG status = Calls::Create(Calls::Of(SectionKey(section)), key.Receive());
  if (status != ERROR_SUCCESS) {
    return status;
  }
  // Both views add a terminator to a text stored without one when the character after the data is
  // zero, as it is after a std::string's: the ANSI call looks at the next byte, the wide one at the
  // next whole UTF-16 unit (at an odd size, the unit the data's last byte begins). Two bytes that
  // are not zero follow, so the bytes stay as they were in either.
  std::string data = bytes + "xx";
  return Calls::Set(key.Get(), Calls::Of(name), type, reinterpret_cast<const BYTE*>(data.data()),
                    static_cast<DWORD>(bytes.size()));
}

template <typename Calls>
LONG DeleteThrough(const char* section, const char* name) {
  RegistryKey key;
  LONG status = Calls::Open(Calls::Of(SectionKey(section)), KEY_SET_VALUE, key.Receive());
  if (status == ERROR_FILE_NOT_FOUND) {
    return ERROR_SUCCESS;
  }
  if (status != ERROR_SUCCESS) {
    return status;
  }
  status = Calls::Delete(key.Get(), Calls::Of(name));
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

RawValue ReadRawValue(SettingsView view, const char* section, const char* name, REGSAM access) {
  return view == SettingsView::kLibrary ? ReadThrough<AnsiCalls>(section, name, access)
                                        : ReadThrough<WideCalls>(section, name, access);
}

LONG WriteRawValue(SettingsView view, const char* section, const char* name, DWORD type,
                   const std::string& bytes) {
  return view == SettingsView::kLibrary ? WriteThrough<AnsiWrites>(section, name, type, bytes)
                                        : WriteThrough<WideCalls>(section, name, type, bytes);
}

LONG DeleteRawValue(SettingsView view, const char* section, const char* name) {
  return view == SettingsView::kLibrary ? DeleteThrough<AnsiWrites>(section, name)
                                        : DeleteThrough<WideCalls>(section, name);
}

}  // namespace tool_shared
