// How long a user waits for the self-test: blapi-selftest.exe (beside this program) run without
// --slow against the BLAPI.dll beside it, from its start to its exit, --runs times (usual 1).
// Prints each run's seconds and the self-test's closing line; its headline is the slowest run,
// against the target of at most 60 s. Fails only when the self-test cannot run (exit 2).
#include "support/headline.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string OwnFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path, length);
  return program.substr(0, program.find_last_of('\\'));
}

// One run, its output to `output`; the exit status, or -1 when it did not start.
long RunSelfTest(const std::string& folder, const std::string& output, double* seconds) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return -1;
  }
  std::string program = folder + "\\blapi-selftest.exe";
  std::string commandLine = "\"" + program + "\" --dll \"" + folder + "\\BLAPI.dll\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = file;
  startup.hStdError = file;
  PROCESS_INFORMATION process = {};
  LARGE_INTEGER start, end, frequency;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  BOOL created = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &startup, &process);
  CloseHandle(file);
  if (!created) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  QueryPerformanceCounter(&end);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  *seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
  return static_cast<long>(code);
}

std::string LastLineStartingWithDigit(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  std::string found;
  char line[4096];
  while (file != nullptr && std::fgets(line, sizeof line, file) != nullptr) {
    if (line[0] >= '0' && line[0] <= '9') {
      found = line;
      found.erase(found.find_last_not_of("\r\n") + 1);
    }
  }
  if (file != nullptr) {
    std::fclose(file);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      runs = 0;
    }
  }
  if (runs < 1 || runs > 100) {
    std::fprintf(stderr, "usage: bench_selftest [--runs N]   (1 to 100, usual 1)\n");
    return 2;
  }
  std::string folder = OwnFolder();
  std::string output = folder + "\\bench_selftest.txt";
  double slowest = 0;
  std::printf("bench_selftest: blapi-selftest.exe without --slow, %d run(s)\n", runs);
  for (int i = 0; i < runs; ++i) {
    double seconds = 0;
    long status = RunSelfTest(folder, output, &seconds);
    if (status != 0 && status != 1) {
      std::fprintf(stderr, "bench_selftest: the self-test could not run (exit %ld); see %s\n",
                   status, output.c_str());
      return 1;
    }
    std::printf("  run %d: %.1f s, exit %ld: %s\n", i + 1, seconds, status,
                LastLineStartingWithDigit(output).c_str());
    if (seconds > slowest) {
      slowest = seconds;
    }
  }
  DeleteFileA(output.c_str());
  char value[32];
  std::snprintf(value, sizeof value, "%.1f s", slowest);
  std::string arch = sizeof(void*) == 8 ? "x64" : "x86";
  bench::AddHeadline({"the self-test's run without --slow (" + arch + ")", value, "at most 60 s",
                      bench::Verdict(slowest <= 60.0), ""});
  return 0;
}
