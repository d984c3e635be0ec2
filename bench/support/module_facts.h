// What a DLL carries: its size on disk and the functions it imports, read from the module's own
// headers once the loader has mapped it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct ImportedDll {
  std::string name;
  std::vector<std::string> functions;  // by name, or "#ordinal"
};

// The file's size in bytes, or -1 when it cannot be read.
long long FileSize(const std::string& path);

// The import table of a loaded module, in the table's order.
std::vector<ImportedDll> ImportsOf(HMODULE module);

// The directory of the running program, with a trailing backslash.
std::string ProgramDirectory();

// "<size> bytes (<KiB> KiB)" and one line per imported DLL with its functions.
void ReportModule(std::FILE* out, const std::string& label, const std::string& path,
                  HMODULE module);

}  // namespace bench
