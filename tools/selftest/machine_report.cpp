#include "machine_report.h"

#include <code_page_text.h>
#include <owned_handle.h>
#include <system_error_text.h>
#include <untrusted_text.h>

#include <windows.h>

#include <cstdio>
#include <vector>

#ifndef BLAPI_SELFTEST_VERSION
#error "the build gives the self-test's version"
#endif

namespace selftest {

namespace {

std::string Shown(const std::wstring& text) {
  return tool_shared::UntrustedText(tool_shared::CodePageFromWide(CP_ACP, text));
}

// A function of a system DLL looked up by name: null where the system lacks it.
template <typename Function>
Function SystemCall(const char* dll, const char* name) {
  HMODULE module = GetModuleHandleA(dll);
  FARPROC found = module != nullptr ? GetProcAddress(module, name) : nullptr;
  // FARPROC to the call's own type: both are plain function pointers of the same size.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

// The version as the system reports it, whatever the program's manifest says.
std::string WindowsVersion() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  auto getVersion = SystemCall<RtlGetVersionFn>("ntdll.dll", "RtlGetVersion");
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (getVersion == nullptr || getVersion(&info) != 0) {
    return "unknown (RtlGetVersion not answered)";
  }
  std::string text = std::to_string(info.dwMajorVersion) + "." +
                     std::to_string(info.dwMinorVersion) + "." + std::to_string(info.dwBuildNumber);
  if (info.szCSDVersion[0] != L'\0') {
    text += " " + Shown(info.szCSDVersion);
  }
  text += info.wProductType == VER_NT_WORKSTATION ? ", workstation" : ", server";
  return text;
}

// A text value of the system's version key, from the 64-bit view on 64-bit Windows.
bool VersionKeyText(const wchar_t* name, std::wstring* text) {
  RegistryKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ || size == 0) {
    return false;
  }
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                       &size) != ERROR_SUCCESS) {
    return false;
  }
  *text = buffer.data();
  return !text->empty();
}

std::string Edition() {
  std::wstring edition;
  return VersionKeyText(L"EditionID", &edition) ? Shown(edition) : "none reported";
}

// The Wine version where the system is Wine (which the report then says), else empty.
std::string WineVersion() {
  using WineVersionFn = const char*(CDECL*)(void);
  auto wine = SystemCall<WineVersionFn>("ntdll.dll", "wine_get_version");
  return wine != nullptr ? tool_shared::UntrustedText(wine()) : "";
}

bool IsWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);
  auto isWow64 = SystemCall<IsWow64ProcessFn>("kernel32.dll", "IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64 != nullptr && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

const char* SystemArchitecture() {
  SYSTEM_INFO info = {};
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return "x64";
    case PROCESSOR_ARCHITECTURE_INTEL:
      return "x86";
    case PROCESSOR_ARCHITECTURE_ARM64:
      return "arm64";
    default:
      return "other";
  }
}

std::string Elevated() {
  KernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) {
    return "unknown " + tool_shared::SystemErrorNote(GetLastError());
  }
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size)) {
    return "unknown " + tool_shared::SystemErrorNote(GetLastError());
  }
  return elevation.TokenIsElevated ? "yes" : "no";
}

std::string Session() {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
    return "unknown " + tool_shared::SystemErrorNote(GetLastError());
  }
  return std::to_string(session);
}

std::string FourPart(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

void ReadVersionResource(const std::wstring& path, DllFacts* facts) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) {
    return;
  }
  std::vector<BYTE> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
      fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
    return;
  }
  facts->fileVersion = FourPart(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  facts->productVersion = FourPart(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
}

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

}  // namespace

const char* OwnArchitecture() { return sizeof(void*) == 8 ? "x64" : "x86"; }
const wchar_t* OtherArchitecture() { return sizeof(void*) == 8 ? L"x86" : L"x64"; }

bool SystemIs64Bit() { return sizeof(void*) == 8 || IsWow64(); }

DllFacts ExamineDll(const std::wstring& path) {
  DllFacts facts;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return facts;
  }
  facts.found = true;
  facts.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  ReadVersionResource(path, &facts);
  // By its full path; the search for its own imports is the restricted one of this process.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, 0);
  if (module == nullptr) {
    facts.loadError = GetLastError();
    return facts;
  }
  facts.loaded = true;
  using GetApiVersionFn = DWORD(WINAPI*)(DWORD*);
  FARPROC found = GetProcAddress(module, "BlGetApiVersion");
  if (found != nullptr) {
    facts.hasVersionExport = true;
    DWORD version = 0;
    facts.versionResult =
        reinterpret_cast<GetApiVersionFn>(reinterpret_cast<void*>(found))(&version);
    facts.interfaceVersion = version;
  }
  FreeLibrary(module);
  return facts;
}

void PrintMachineReport(const std::wstring& dllPath, const DllFacts& dll) {
  std::printf("Windows: %s\n", WindowsVersion().c_str());
  std::printf("edition: %s\n", Edition().c_str());
  std::string wine = WineVersion();
  if (!wine.empty()) {
    std::printf("Wine: %s\n", wine.c_str());
  }
  bool wow64 = IsWow64();
  std::printf("architecture: process %s, system %s, %s\n", OwnArchitecture(), SystemArchitecture(),
              wow64 ? "WOW64" : "not WOW64");
  std::printf("code pages: ANSI %u, OEM %u\n", GetACP(), GetOEMCP());
  std::printf("elevated: %s\n", Elevated().c_str());
  std::printf("session: %s\n", Session().c_str());
  std::printf("DLL: %s\n", Shown(dllPath).c_str());
  if (!dll.found) {
    std::printf("DLL size: no such file\n");
  } else {
    std::printf("DLL size: %llu bytes\n", dll.size);
    if (dll.fileVersion.empty()) {
      std::printf("DLL version resource: none\n");
    } else {
      std::printf("DLL version resource: file %s, product %s\n", dll.fileVersion.c_str(),
                  dll.productVersion.c_str());
    }
    if (!dll.loaded) {
      std::printf("DLL interface version: not loaded %s\n",
                  tool_shared::SystemErrorNote(dll.loadError).c_str());
    } else if (!dll.hasVersionExport) {
      std::printf("DLL interface version: no BlGetApiVersion export\n");
    } else if (dll.versionResult != 0) {
      std::printf("DLL interface version: BlGetApiVersion returned %s\n",
                  Hex(dll.versionResult).c_str());
    } else {
      std::printf("DLL interface version: %s\n", Hex(dll.interfaceVersion).c_str());
    }
  }
  std::printf("self-test: %s (%s)\n", BLAPI_SELFTEST_VERSION, OwnArchitecture());
  std::fflush(stdout);
}

}  // namespace selftest
