// run-cases.exe run by a test as a client author runs it, with blapi_case_client.exe as the
// program, and the test's case files in folders of their own.
#pragma once

#include "support/blctl_run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

// The kit, its client and the reference manager are built into the folder of the test program
// (ProgramFolder()).
std::string KitPath();
std::string ClientPath();

void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

struct KitRun {
  DWORD exitCode = 0;
  std::string output;  // standard output and error, carriage returns removed
};

// A kit started and not yet waited for, its standard output and error into one file.
StartedProgram StartKit(const std::vector<std::string>& args, DWORD flags = 0);
KitRun Finish(StartedProgram& kit, DWORD boundMs = 120000);
KitRun RunKit(const std::vector<std::string>& args);

// A fresh folder for a test's case file (and the saved settings beside it).
std::string CaseFolder();

// Each test from a clean start: no manager process, no settings, a folder of its own for its case
// file; and no manager or settings left after it.
class KitTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The case file of the test, in its own folder.
  std::string Cases(const std::string& text);

  std::string folder_;
};
