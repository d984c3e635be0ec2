#include "kit_runner.h"

#include "support/reference_manager_process.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

std::string KitPath() { return ProgramFolder() + "run-cases.exe"; }
std::string ClientPath() { return ProgramFolder() + "blapi_case_client.exe"; }

void WriteFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

std::string KitCommandLine(const std::vector<std::string>& args) {
  std::string line = "\"" + KitPath() + "\"";
  for (const std::string& arg : args) {
    line += " \"" + arg + "\"";
  }
  return line;
}

}  // namespace

StartedProgram StartKit(const std::vector<std::string>& args, DWORD flags) {
  return StartProgram(KitPath(), KitCommandLine(args), true, flags);
}

KitRun Finish(StartedProgram& kit, DWORD boundMs) {
  bool started = kit.info.hProcess != nullptr;
  BlctlRun finished = FinishProgram(kit, std::chrono::milliseconds(boundMs));
  if (started && !finished.finished) {
    ADD_FAILURE() << "run-cases.exe did not end in time";
  }
  KitRun run;
  run.exitCode = finished.exitCode;
  // Every carriage return goes, also the lone ones of a program's output that the kit passes on.
  for (char c : finished.out) {
    if (c != '\r') {
      run.output += c;
    }
  }
  return run;
}

KitRun RunKit(const std::vector<std::string>& args) {
  StartedProgram kit = StartKit(args);
  return Finish(kit);
}

// Wine gives a process the same small id run after run, and the folders of an earlier run stay:
// one that exists is passed over.
std::string CaseFolder() {
  std::string folder;
  do {
    folder = UniqueTemporaryPath("run-cases-test");
  } while (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
  return folder;
}

void KitTest::SetUp() {
  EndManagerProcesses();
  test_registry::DeleteSettings();
  folder_ = CaseFolder();
}

void KitTest::TearDown() {
  EndManagerProcesses();
  test_registry::DeleteSettings();
}

std::string KitTest::Cases(const std::string& text) {
  std::string path = folder_ + "\\cases.ini";
  WriteFile(path, text);
  return path;
}
