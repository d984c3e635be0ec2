// The installer's side of the custom actions (installer_session.h).
#include "installer_session.h"

#include <stdarg.h>

namespace {

void Send(MSIHANDLE install, INSTALLMESSAGE kind, const wchar_t* format, va_list arguments) {
  wchar_t text[kLineCapacity + 8];
  lstrcpyW(text, L"BLAPI: ");
  wvsprintfW(text + 7, format, arguments);
  MsiRecord record(1);
  MsiRecordSetStringW(record.Get(), 0, L"[1]");
  MsiRecordSetStringW(record.Get(), 1, text);
  MsiProcessMessage(install, kind, record.Get());
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Where the value of `name` begins in data, or null.
const wchar_t* FindField(const wchar_t* data, const wchar_t* name) {
  int length = lstrlenW(name);
  const wchar_t* field = data;
  while (*field != L'\0') {
    bool same = true;
    for (int i = 0; i < length && same; ++i) {
      same = field[i] == name[i];
    }
    if (same && field[length] == L'=') {
      return field + length + 1;
    }
    while (*field != L'\0' && *field != L';') {
      ++field;
    }
    if (*field == L';') {
      ++field;
    }
  }
  return nullptr;
}

}  // namespace

void LogLine(MSIHANDLE install, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Send(install, INSTALLMESSAGE_INFO, format, arguments);
  va_end(arguments);
}

void ShowError(MSIHANDLE install, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Send(install, static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), format,
       arguments);
  va_end(arguments);
}

void ShowWarning(MSIHANDLE install, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Send(install, static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_WARNING | MB_OK | MB_ICONWARNING),
       format, arguments);
  va_end(arguments);
}

bool ReadProperty(MSIHANDLE install, const wchar_t* name, wchar_t* value, DWORD capacity) {
  DWORD size = capacity;
  value[0] = L'\0';
  return MsiGetPropertyW(install, name, value, &size) == ERROR_SUCCESS;
}

bool ReadNumberProperty(MSIHANDLE install, const wchar_t* name, DWORD fallback, DWORD low,
                        DWORD high, DWORD* number) {
  wchar_t value[32];
  bool read = ReadProperty(install, name, value, 32);
  if (read && value[0] == L'\0') {
    *number = fallback;
    return true;
  }
  DWORD parsed = 0;
  bool valid = read;
  for (const wchar_t* c = value; valid && *c != L'\0'; ++c) {
    valid = IsDigit(*c) && parsed <= high;
    parsed = parsed * 10 + static_cast<DWORD>(*c - L'0');
  }
  if (!valid || parsed < low || parsed > high) {
    if (read) {
      ShowError(install, L"%s is \"%s\", not a number from %lu to %lu.", name, value, low, high);
    } else {
      ShowError(install, L"%s is not a number from %lu to %lu.", name, low, high);
    }
    return false;
  }
  *number = parsed;
  return true;
}

DWORD DataNumber(const wchar_t* data, const wchar_t* name) {
  const wchar_t* value = FindField(data, name);
  DWORD number = 0;
  for (; value != nullptr && IsDigit(*value); ++value) {
    number = number * 10 + static_cast<DWORD>(*value - L'0');
  }
  return number;
}

void DataText(const wchar_t* data, const wchar_t* name, wchar_t* value, int capacity) {
  const wchar_t* field = FindField(data, name);
  int length = 0;
  for (; field != nullptr && *field != L'\0' && *field != L';' && length + 1 < capacity; ++field) {
    value[length++] = *field;
  }
  value[length] = L'\0';
}
