/*
 * Reads a mapped module's import table by walking its headers, and prints it with the file's size.
 * ImportsOf goes from the DOS header to the NT headers, then through one descriptor per DLL, with
 * FunctionName turning each lookup entry into text. The header types are the 32-bit ones, so the
 * module must be a 32-bit image.
 */
#include "support/module_facts.h"

namespace bench {
namespace {

template <typename T>
const T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

// The top bit marks an import by ordinal, kept in the low 16 bits: 0x80000011 gives "#17".
std::string FunctionName(HMODULE module, const IMAGE_THUNK_DATA32& entry) {
  if (IMAGE_SNAP_BY_ORDINAL32(entry.u1.Ordinal)) {
    return "#" + std::to_string(IMAGE_ORDINAL32(entry.u1.Ordinal));
  }
  const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, entry.u1.AddressOfData);
  return reinterpret_cast<const char*>(byName->Name);
}

}  // namespace

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    return -1;
  }
  // Widened before the shift, since a DWORD cannot be shifted by 32; a high part of 1 and a low
  // part of 0 give 4294967296.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<ImportedDll> ImportsOf(HMODULE module) {
  std::vector<ImportedDll> imports;
  const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
  const auto* nt = At<IMAGE_NT_HEADERS32>(module, static_cast<DWORD>(dos->e_lfanew));
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) {
    return imports;
  }
  for (const auto* descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    ImportedDll dll{At<char>(module, descriptor->Name), {}};
    // The lookup table keeps the names; the address table beside it now holds addresses.
    DWORD lookup = descriptor->OriginalFirstThunk;
    // Without a lookup table no names are left to read, so the DLL is listed with no functions.
    if (lookup != 0) {
      for (const auto* entry = At<IMAGE_THUNK_DATA32>(module, lookup); entry->u1.AddressOfData != 0;
           ++entry) {
        dll.functions.push_back(FunctionName(module, *entry));
      }
    }
    imports.push_back(dll);
  }
  return imports;
}

std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string directory(path, length);
  std::size_t slash = directory.find_last_of("\\/");
  // The separator is kept so that a file name can be appended directly: "C:\tools\bench.exe" gives
  // "C:\tools\". With no separator the result is empty.
  return slash == std::string::npos ? std::string() : directory.substr(0, slash + 1);
}

// The size comes from `path` and the imports from `module`; nothing checks that both are the same
// DLL.
void ReportModule(std::FILE* out, const std::string& label, const std::string& path,
                  HMODULE module) {
  long long size = FileSize(path);
  std::fprintf(out, "%s: %lld bytes (%.1f KiB)\n", label.c_str(), size,
               static_cast<double>(size) / 1024.0);
  std::vector<ImportedDll> imports = ImportsOf(module);
  std::size_t count = 0;
  for (const ImportedDll& dll : imports) {
    count += dll.functions.size();
  }
  std::fprintf(out, "%s imports %zu functions from %zu DLLs:\n", label.c_str(), count,
               imports.size());
  for (const ImportedDll& dll : imports) {
    std::fprintf(out, "  %s:", dll.name.c_str());
    for (const std::string& function : dll.functions) {
      std::fprintf(out, " %s", function.c_str());
    }
    std::fprintf(out, "\n");
  }
}

}  // namespace bench
