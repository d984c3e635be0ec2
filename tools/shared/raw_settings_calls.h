// The reading of raw_settings.h through the registry calls of one view (raw_settings*.cpp only):
// the ANSI calls here, which the native build's stand-in has too, the wide ones in
// raw_settings_win32.cpp. The names are the tools' own, in plain ASCII.
#pragma once

#include "raw_settings.h"

#include <owned_handle.h>

namespace tool_shared {

struct AnsiCalls {
  using Name = std::string;
  static Name Of(const std::string& text) { return text; }
  static LONG Open(const Name& key, REGSAM access, HKEY* opened) {
    return RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, access, opened);
  }
  static LONG Query(HKEY key, const Name& name, DWORD* type, BYTE* data, DWORD* size) {
    return RegQueryValueExA(key, name.c_str(), nullptr, type, data, size);
  }
};

template <typename Calls>
RawValue ReadThrough(const char* section, const char* name, REGSAM access) {
  RegistryKey key;
  LONG status = Calls::Open(Calls::Of(SectionKey(section)), access, key.Receive());
  if (status != ERROR_SUCCESS) {
    RawValue value;
    value.status = status;
    return value;
  }
  const typename Calls::Name valueName = Calls::Of(name);
  return QueryRawValue([&](BYTE* data, DWORD* size, DWORD* type) {
    return Calls::Query(key.Get(), valueName, type, data, size);
  });
}

}  // namespace tool_shared
