// What a custom action says to the installer and reads from it: one line in the MSI log per step,
// an error the user sees (and the log holds), properties and the deferred actions' data.
#pragma once

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

// Lines of at most this many characters (wsprintfW's own bound is 1024 with the terminator).
constexpr int kLineCapacity = 1024;

// The installer's records, closed at scope end.
class MsiRecord {
 public:
  explicit MsiRecord(UINT fields) : record_(MsiCreateRecord(fields)) {}
  ~MsiRecord() {
    if (record_ != 0) {
      MsiCloseHandle(record_);
    }
  }
  MsiRecord(const MsiRecord&) = delete;
  MsiRecord& operator=(const MsiRecord&) = delete;
  MSIHANDLE Get() const { return record_; }

 private:
  MSIHANDLE record_;
};

// One line in the MSI log, "BLAPI: " and the text formatted as wsprintfW does. The text goes in
// field 1 under the template "[1]", so that brackets in it (a path, a property's value) reach the
// log as they are instead of being read as the installer's formatting.
void LogLine(MSIHANDLE install, const wchar_t* format, ...);

// The same text as an error the user sees (with OK), also written to the log.
void ShowError(MSIHANDLE install, const wchar_t* format, ...);

// The same as a warning: the installation goes on.
void ShowWarning(MSIHANDLE install, const wchar_t* format, ...);

// A property's value into value (capacity characters); false when it does not fit.
bool ReadProperty(MSIHANDLE install, const wchar_t* name, wchar_t* value, DWORD capacity);

// A decimal number of the property `name`, or its default when the property is empty. False
// (with the error shown) when it is not a number from low to high.
bool ReadNumberProperty(MSIHANDLE install, const wchar_t* name, DWORD fallback, DWORD low,
                        DWORD high, DWORD* number);

// In a deferred action's data ("name=value;name=value"), the value of name as a number (0 when
// absent) or as text (empty when absent).
DWORD DataNumber(const wchar_t* data, const wchar_t* name);
void DataText(const wchar_t* data, const wchar_t* name, wchar_t* value, int capacity);
