// What loading BLAPI.dll costs a program: LoadLibraryA and FreeLibrary of it (A), against the
// same of bench_floor.dll (B), a DLL with one export, no C runtime and no imports, built beside
// it. Also prints the DLL's size and every function it imports.
//
//   bench_load_library [--dll PATH] [--warmup PAIRS] [--pairs PAIRS]
//
// The system DLLs the library may import (KERNEL32, USER32, ADVAPI32, msvcrt) are loaded once
// before the first pair and stay loaded, as they are in the programs that use the library, so
// that each pair measures the two DLLs themselves.
#include "support/alternating.h"
#include "support/headline.h"
#include "support/module_facts.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kSystemDlls[] = {"kernel32.dll", "user32.dll", "advapi32.dll", "msvcrt.dll"};

bool LoadAndFree(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    return false;
  }
  return FreeLibrary(module) != FALSE;
}

bench::Contender LoadOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  return {name, [path] { return LoadAndFree(path); }};
}

int Usage() {
  std::fprintf(stderr, "usage: bench_load_library [--dll PATH] %s\n", bench::RunOptionsUsage());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = bench::ProgramDirectory();
  std::string library = directory + "BLAPI.dll";
  const std::string floor = directory + "bench_floor.dll";
  bench::RunOptions options;
  for (int i = 1; i < argc;) {
    if (bench::ParseRunOption(argc, argv, &i, &options)) {
      continue;
    }
    if (std::strcmp(argv[i], "--dll") == 0 && i + 1 < argc) {
      library = argv[i + 1];
      i += 2;
      continue;
    }
    return Usage();
  }

  for (const char* system : kSystemDlls) {
    if (LoadLibraryA(system) == nullptr) {  // kept loaded until the process ends
      std::fprintf(stderr, "cannot load %s: error %lu\n", system, GetLastError());
      return 1;
    }
  }

  bench::Contender a = LoadOf(library);
  bench::Contender b = LoadOf(floor);
  std::printf("LoadLibraryA + FreeLibrary: A %s against B %s\n", a.name.c_str(), b.name.c_str());
  bench::PairTimes times;
  std::string failed;
  if (!bench::RunAlternating(a, b, options, &times, &failed)) {
    std::fprintf(stderr, "cannot load or unload %s: error %lu\n", failed.c_str(), GetLastError());
    return 1;
  }
  bench::ReportAlternating(stdout, a, b, options, times);
  bench::AddHeadline({"loading and unloading BLAPI.dll, against a DLL that does nothing",
                      bench::Times(bench::Percentile(bench::PairRatios(times), 50)), "none", "",
                      ""});

  HMODULE module = LoadLibraryA(library.c_str());
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s: error %lu\n", library.c_str(), GetLastError());
    return 1;
  }
  bench::ReportModule(stdout, a.name, library, module);
  FreeLibrary(module);
  return 0;
}
