// blctl.exe (or another program: the case runner, say) run from a Windows test as a user or a
// script runs it: its exit status and what it printed on each stream, each stream to a file of its
// own or both to one, within a bound. Windows only.
#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

// The folder this program was started from, with its trailing backslash: blctl.exe, BLAPI.dll
// and the reference manager are built into it.
std::string ProgramFolder();

std::string BlctlPath();

bool Contains(const std::string& text, const std::string& part);

// One run of blctl.
struct BlctlRun {
  bool finished = false;  // false: still running at the bound, then ended by the test
  DWORD exitCode = 0;
  std::string out;
  std::string err;
  double seconds = 0;
  DWORD processId = 0;

  // The output's lines parsed as JSON, each one object (discarded when not valid JSON).
  nlohmann::json Object(size_t index = 0) const { return ParseLine(out, index); }
  nlohmann::json ErrorObject(size_t index = 0) const { return ParseLine(err, index); }

  static nlohmann::json ParseLine(const std::string& text, size_t index);
};

// Runs blctl (the one beside this program, or `program`) with `args`; ends it after `bound` if
// it has not ended by then. Each line end reads as "\n".
BlctlRun RunBlctl(const std::vector<std::string>& args,
                  std::chrono::milliseconds bound = std::chrono::seconds(60),
                  const std::string& program = BlctlPath());

// Runs `program` (empty: the command line's first word names it, searched for as the system
// does) with `commandLine`, its standard output and error each into a file of its own, or with
// `oneStream` both into one, `out`; ends it after `bound` if it has not ended by then. Each line
// end reads as "\n".
BlctlRun RunProgram(const std::string& program, const std::string& commandLine,
                    std::chrono::milliseconds bound, bool oneStream);

// A program started by StartProgram, its output going to files, not yet waited for.
struct StartedProgram {
  PROCESS_INFORMATION info = {};  // null handles when it could not be started
  std::string outPath;
  std::string errPath;  // empty when both streams go to outPath
  std::chrono::steady_clock::time_point start;
};

// RunProgram in two steps, for a test that acts on the program while it runs: the start, and
// the wait up to `bound` (ending it then) with the reading of what it printed. `flags` are
// CreateProcessA's (CREATE_SUSPENDED, for a test that puts the program in a job or starts two at
// once).
StartedProgram StartProgram(const std::string& program, const std::string& commandLine,
                            bool oneStream, DWORD flags = 0);
BlctlRun FinishProgram(StartedProgram& started, std::chrono::milliseconds bound);

// Whether any process runs blctl.exe.
bool BlctlProcessRuns();
