// blctl's own system calls on Windows (see system.h).
#include "system.h"

#include <blapi.h>
#include <code_page_text.h>
#include <owned_handle.h>
#include <paths.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace blctl::sys {
namespace {

// Reads `size` bytes at `offset`; false when the file is shorter.
bool ReadAt(std::FILE* file, long offset, void* data, size_t size) {
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(data, 1, size, file) == size;
}

unsigned ReadWord(const unsigned char* bytes) {
  return static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8;
}

// The bitness of a Windows program from its headers: the DOS header's "MZ" and the offset of the
// "PE\0\0" signature, then the optional header's magic (0x10B for 32-bit, 0x20B for 64-bit).
// 0 when the file is no Windows program.
int ProgramBits(std::FILE* file) {
  unsigned char dos[64];
  if (!ReadAt(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') {
    return 0;
  }
  long peOffset = static_cast<long>(ReadWord(dos + 0x3C) | ReadWord(dos + 0x3E) << 16);
  unsigned char pe[4 + 20 + 2];  // signature, file header, optional header's magic
  if (peOffset <= 0 || !ReadAt(file, peOffset, pe, sizeof pe) ||
      std::memcmp(pe, "PE\0\0", 4) != 0) {
    return 0;
  }
  unsigned magic = ReadWord(pe + 24);
  return magic == 0x10B ? 32 : magic == 0x20B ? 64 : 0;
}

}  // namespace

bool Available() { return true; }

DWORD LastError() { return GetLastError(); }

std::string AnsiToUtf8(const std::string& ansi) {
  return tool_shared::CodePageFromWide(CP_UTF8, tool_shared::WideFromCodePage(CP_ACP, ansi));
}

SendResult BoundedSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       DWORD timeoutMilliseconds) {
  DWORD_PTR result = 0;
  ULONGLONG start = GetTickCount64();
  SetLastError(0);
  LRESULT sent = SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                     timeoutMilliseconds, &result);
  DWORD error = GetLastError();
  DWORD took = static_cast<DWORD>(GetTickCount64() - start);
  if (sent == 0) {
    return {false, 0, error, took};
  }
  return {true, static_cast<DWORD>(result), 0, took};
}

bool WindowHung(HWND window) { return IsHungAppWindow(window) != FALSE; }

bool StandardErrorIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

LoadedLibrary LoadedBlapi() {
  HMODULE module = GetModuleHandleW(L"BLAPI.dll");
  if (module == nullptr) {
    return {false, "", "", ""};
  }
  // Wide, as the system holds the path: its ANSI form is a "best fit" that may name another file.
  std::wstring path = tool_shared::ModulePath(module);
  if (path.empty()) {
    return {true, "", "", ""};
  }
  LoadedLibrary library{true, tool_shared::AnsiNameFromWide(path), "",
                        tool_shared::CodePageFromWide(CP_UTF8, path)};
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) {
    return library;
  }
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (GetFileVersionInfoW(path.c_str(), 0, size, data.data()) &&
      VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) &&
      infoSize >= sizeof *info) {
    char version[64];
    std::snprintf(version, sizeof version, "%lu.%lu.%lu.%lu",
                  static_cast<unsigned long>(HIWORD(info->dwFileVersionMS)),
                  static_cast<unsigned long>(LOWORD(info->dwFileVersionMS)),
                  static_cast<unsigned long>(HIWORD(info->dwFileVersionLS)),
                  static_cast<unsigned long>(LOWORD(info->dwFileVersionLS)));
    library.fileVersion = version;
  }
  return library;
}

// A path the library would use, in its ANSI view, is the same file in wide characters: the
// conversion that way is exact.
ProgramFile ExamineProgram(const std::string& path) {
  return ExamineProgram(tool_shared::WideFromCodePage(CP_ACP, path));
}

ProgramFile ExamineProgram(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
    return {missing ? ProgramFile::kMissing : ProgramFile::kUnknown, 0, error};
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return {ProgramFile::kFolder, 0, 0};
  }
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) {
    return {ProgramFile::kUnknown, 0, GetLastError()};
  }
  int bits = ProgramBits(file);
  std::fclose(file);
  return {bits != 0 ? ProgramFile::kProgram : ProgramFile::kNotProgram, bits, 0};
}

void ExitNow(int status) {
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));  // not reached: TerminateProcess does not return
}

// --- doctor: what this process can see of the desktop, and the texts its hints carry ---------

SessionAnswer CurrentSession() {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
    return {false, 0, GetLastError()};
  }
  return {true, session, 0};
}

StationAnswer WindowStation() {
  HWINSTA station = GetProcessWindowStation();  // not to be closed: the process's own
  if (station == nullptr) {
    return {false, "", GetLastError()};
  }
  char name[256] = {};
  DWORD needed = 0;
  // One byte short of the buffer, so that the name always ends inside it.
  if (!GetUserObjectInformationA(station, UOI_NAME, name, sizeof name - 1, &needed)) {
    return {false, "", GetLastError()};
  }
  return {true, name, 0};
}

namespace {

// The trial window's class: blctl's own, never the manager's.
constexpr char kTrialWindowClass[] = "blctl doctor trial window";

}  // namespace

// A hidden top-level window (no WS_VISIBLE, no parent; not a message-only window, which Wine
// creates even without a display), destroyed as soon as it exists; the class goes with it.
TrialWindowAnswer TryHiddenWindow() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kTrialWindowClass;
  if (RegisterClassA(&windowClass) == 0) {
    return {true, false, GetLastError()};
  }
  SetLastError(0);
  HWND window = CreateWindowExA(0, kTrialWindowClass, "", WS_OVERLAPPED, 0, 0, 16, 16, nullptr,
                                nullptr, instance, nullptr);
  DWORD error = window == nullptr ? GetLastError() : 0;
  if (window != nullptr) {
    DestroyWindow(window);
  }
  UnregisterClassA(kTrialWindowClass, instance);
  return {true, window != nullptr, error};
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::optional<std::string> ExpandedText(const std::string& text) {
  // A text longer than the system's strings hold is expanded wrongly without a failure: an empty
  // text, a few stray bytes, or the expansion of its length wrapped at 64 K.
  if (tool_shared::WideFromCodePage(CP_ACP, text).size() > kLongestExpansion) {
    return std::nullopt;
  }
  DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
  if (needed == 0) {
    return std::nullopt;
  }
  // The count includes the terminating zero; one byte more, as the ANSI form may ask for it.
  std::vector<char> expanded(needed + 1);
  DWORD written =
      ExpandEnvironmentStringsA(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
  // An expansion longer than the system's strings hold is cut there, with the whole count
  // returned: a text that ends before the count (one byte of slack for the ANSI form) is cut.
  size_t length = std::strlen(expanded.data());
  if (written == 0 || written > expanded.size() || length + 2 < written) {
    return std::nullopt;
  }
  return std::string(expanded.data(), length);
}

}  // namespace blctl::sys
