#include "support/blctl_run.h"

#include "support/reference_manager_process.h"
#include "support/test_process.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  // Adding 1 keeps the backslash; with none in the path, npos + 1 wraps to 0 and the folder is
  // empty.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string BlctlPath() { return ProgramFolder() + "blctl.exe"; }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

json BlctlRun::ParseLine(const std::string& text, size_t index) {
  size_t start = 0;
  // Steps past `index` line ends. In "a\nb\n", index 1 starts at 2 and reads "b"; index 2 starts
  // at the text's end and parses an empty line, which comes back discarded; index 3 runs out of
  // line ends and gives a null value.
  for (size_t i = 0; i < index && start != std::string::npos; ++i) {
    start = text.find('\n', start);
    start = start == std::string::npos ? start : start + 1;
  }
  if (start == std::string::npos) {
    return json();
  }
  std::string line = text.substr(start, text.find('\n', start) - start);
  return json::parse(line, nullptr, false);  // discarded (is_discarded) when not valid JSON
}

StartedProgram StartProgram(const std::string& program, const std::string& commandLine,
                            bool oneStream, DWORD flags) {
  StartedProgram started;
  started.outPath = UniqueTemporaryPath("blctl-out");
  if (!oneStream) {
    started.errPath = UniqueTemporaryPath("blctl-err");
  }
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  auto open = [&](const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = open(started.outPath);
  HANDLE err = oneStream ? out : open(started.errPath);
  EXPECT_NE(out, INVALID_HANDLE_VALUE);
  EXPECT_NE(err, INVALID_HANDLE_VALUE);
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  started.start = steady_clock::now();
  BOOL created = StartTestProcess(program.empty() ? nullptr : program.c_str(), line.data(), TRUE,
                                  flags, nullptr, &startup, &started.info);
  CloseHandle(out);
  if (!oneStream) {
    CloseHandle(err);
  }
  EXPECT_TRUE(created) << commandLine << ": error " << GetLastError();
  if (!created) {
    started.info = {};
  }
  return started;
}

BlctlRun FinishProgram(StartedProgram& started, milliseconds bound) {
  BlctlRun run;
  if (started.info.hProcess != nullptr) {
    run.processId = started.info.dwProcessId;
    run.finished = WaitForSingleObject(started.info.hProcess, static_cast<DWORD>(bound.count())) ==
                   WAIT_OBJECT_0;
    run.seconds = std::chrono::duration<double>(steady_clock::now() - started.start).count();
    if (!run.finished) {
      TerminateProcess(started.info.hProcess, 255);
      // Termination is not immediate. Waiting here lets the exit code settle at 255 and the
      // child's file handles close before the files are read.
      WaitForSingleObject(started.info.hProcess, 5000);
    }
    GetExitCodeProcess(started.info.hProcess, &run.exitCode);
    CloseHandle(started.info.hProcess);
    CloseHandle(started.info.hThread);
    started.info = {};
  }
  // The C run-time's text mode ends each line with a carriage return: one line end for the tests.
  auto lines = [](std::string text) {
    // The search resumes where the carriage return was: "a\r\nb" matches at 1 and becomes "a\nb".
    // A carriage return without a line feed after it stays.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
      text.erase(at, 1);
    }
    return text;
  };
  run.out = lines(ReadTextFile(started.outPath));
  DeleteFileA(started.outPath.c_str());
  if (!started.errPath.empty()) {
    run.err = lines(ReadTextFile(started.errPath));
    DeleteFileA(started.errPath.c_str());
  }
  return run;
}

BlctlRun RunProgram(const std::string& program, const std::string& commandLine, milliseconds bound,
                    bool oneStream) {
  StartedProgram started = StartProgram(program, commandLine, oneStream);
  return FinishProgram(started, bound);
}

BlctlRun RunBlctl(const std::vector<std::string>& args, milliseconds bound,
                  const std::string& program) {
  std::string line = "\"" + program + "\"";
  for (const std::string& arg : args) {
    // An argument with a space is quoted so that it arrives as one: "a b" is added with quotes,
    // "ab" without.
    line += arg.find(' ') == std::string::npos ? " " + arg : " \"" + arg + "\"";
  }
  return RunProgram(program, line, bound, false);
}

bool BlctlProcessRuns() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return false;
  }
  PROCESSENTRY32 entry;
  // Process32First fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32First(snapshot, &entry); more && !found;
       more = Process32Next(snapshot, &entry)) {
    found = lstrcmpiA(entry.szExeFile, "blctl.exe") == 0;
  }
  CloseHandle(snapshot);
  return found;
}
