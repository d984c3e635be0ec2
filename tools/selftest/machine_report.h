// The first lines of the self-test's report: the machine as the system describes it, and the DLL
// under test. Each fact is asked of the system at run time (the Windows version from ntdll's
// RtlGetVersion, which a program without a manifest is not lied to by; the calls of newer systems
// looked up, so that the self-test still starts without them) and printed through the one printer.
#pragma once

#include <string>

namespace selftest {

// The DLL's facts; `loaded` false when it could not be loaded (`loadError` the system's error).
struct DllFacts {
  bool found = false;
  unsigned long long size = 0;
  std::string fileVersion;     // "1.1.0.0", empty when the file has no version resource
  std::string productVersion;  // likewise
  bool loaded = false;
  unsigned long loadError = 0;
  bool hasVersionExport = false;
  unsigned long interfaceVersion = 0;
  unsigned long versionResult = 0;  // what BlGetApiVersion returned
};

DllFacts ExamineDll(const std::wstring& path);

// Prints the report's first lines: the machine, then the DLL at `dllPath`, then the self-test's
// own version.
void PrintMachineReport(const std::wstring& dllPath, const DllFacts& dll);

// The architecture this self-test was built for: "x86" or "x64".
const char* OwnArchitecture();
const wchar_t* OtherArchitecture();

// Whether the system is 64-bit Windows (a 32-bit process under WOW64 included).
bool SystemIs64Bit();

}  // namespace selftest
