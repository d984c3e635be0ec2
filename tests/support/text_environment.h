// What the text buffer's tests need from the system, on either build: a module holding a known
// string table, and the double-byte ANSI code page 932.
//
// On Windows the module is the test string DLL built with windres (tests/library/windows/strings),
// loaded with LoadLibraryA, and the code page is the process's own (set by LC_ALL=ja_JP.UTF-8 under
// Wine). On the host both are the stand-in's, set up by these calls.
#pragma once

#include <windows.h>

#include "owned_handle.h"

#include <string>

namespace test_strings {

// The identifiers of the strings and their lengths in bytes.
constexpr UINT kEmpty = 100;
constexpr UINT kLength10 = 101;
constexpr UINT kLength254 = 102;
constexpr UINT kLength255 = 103;
constexpr UINT kLength600 = 104;
constexpr UINT kMissing = 105;  // in the same block of sixteen, without a string

// The text of the string with `length` bytes: the letters a to z over and over.
std::string TextOfLength(std::size_t length);

}  // namespace test_strings

// How a StringModule gives its module back: FreeLibrary on Windows; nothing on the host, whose
// module is a handle the stand-in's string tables are filed under.
struct StringModuleCloser {
  static HINSTANCE Invalid() { return nullptr; }
  static void Close(HINSTANCE module);
};

// A module with the strings above, loaded for the lifetime of the object.
class StringModule {
 public:
  StringModule();

  HINSTANCE Handle() const { return module_.Get(); }

 private:
  OwnedHandle<HINSTANCE, StringModuleCloser> module_;
};

// Whether the ANSI code page is 932 for the rest of the test: on the host the stand-in is switched
// to it; on Windows it is only reported.
bool UseCodePage932();
