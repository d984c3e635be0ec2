// Host stand-in for process creation, with the test control of process_control.h.
#include "process_control.h"
#include "stand_in.h"

#include <mutex>
#include <set>

namespace {

// Plays the part of Windows process creation for tests: no process is started, and each launch is
// answered from a scripted outcome and recorded. CreateProcessA copies its arguments into a
// record, lets IsRefused decide under the lock, logs the launch either way, and on success hands
// out two handles and two ids. CloseHandle takes handles back out of the same open set, so a test
// can count those left open. The script, the log and the handles share one mutex-guarded state,
// which ResetProcesses returns to failing launches.
enum class Outcome { Fail, Succeed, SucceedWithWindow };

struct State {
  // Guards the fields below. IsRefused and NewHandle take no lock themselves, so their caller must
  // hold it.
  std::mutex mutex;
  Outcome outcome = Outcome::Fail;
  std::string windowClass;
  DWORD windowDelayMs = 0;
  platform_test::WindowProcedure windowProcedure;
  std::vector<platform_test::ProcessLaunch> launches;
  std::set<std::uintptr_t> openHandles;
  std::uintptr_t nextHandle = 0x1000;
  // Process and thread ids come from this one counter: the first successful launch gets 100 and
  // 101, the next 102 and 103.
  DWORD nextId = 100;
};

State& Processes() {
  static State state;
  return state;
}

// Whether a launch is refused and, when it is, the last error it leaves in `*error`: the one the
// test asked for with its failure; else, as on Windows, ERROR_INVALID_PARAMETER for a missing
// argument and ERROR_PATH_NOT_FOUND for an empty program name (a command line alone never starts
// a process here); else, with launches scripted to fail, that of a program that is not there.
bool IsRefused(const State& state, bool injected, LONG injectedError, LPCSTR applicationName,
               LPPROCESS_INFORMATION processInformation, LPSTARTUPINFOA startupInfo, DWORD* error) {
  // An injected failure is tested first, so its error wins even over a missing argument. The null
  // test has to stay ahead of the read of `*applicationName`.
  if (injected) {
    *error = static_cast<DWORD>(injectedError);
  } else if (applicationName == nullptr || processInformation == nullptr ||
             startupInfo == nullptr) {
    *error = ERROR_INVALID_PARAMETER;
  } else if (*applicationName == '\0') {
    *error = ERROR_PATH_NOT_FOUND;
  } else if (state.outcome == Outcome::Fail) {
    *error = ERROR_FILE_NOT_FOUND;
  } else {
    return false;
  }
  return true;
}

// Values step by 4 and are not reused: a first launch gets 0x1000 for the process and 0x1004 for
// the thread.
HANDLE NewHandle(State& state) {
  std::uintptr_t value = state.nextHandle;
  state.nextHandle += 4;
  state.openHandles.insert(value);
  return reinterpret_cast<HANDLE>(value);
}

platform_test::ProcessLaunch Record(LPCSTR applicationName, LPSTR commandLine,
                                    LPSECURITY_ATTRIBUTES processAttributes,
                                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                    DWORD creationFlags, LPVOID environment,
                                    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo) {
  // Zeroes the whole record, so `startupInfo` stays all zero for a null pointer and `succeeded`
  // stays false until CreateProcessA sets it.
  platform_test::ProcessLaunch launch{};
  launch.applicationNameNull = applicationName == nullptr;
  launch.applicationName = applicationName != nullptr ? applicationName : "(null)";
  launch.commandLineNull = commandLine == nullptr;
  launch.commandLine = commandLine != nullptr ? commandLine : "(null)";
  launch.processAttributesNull = processAttributes == nullptr;
  launch.threadAttributesNull = threadAttributes == nullptr;
  launch.inheritHandles = inheritHandles;
  launch.creationFlags = creationFlags;
  launch.environmentNull = environment == nullptr;
  launch.currentDirectoryNull = currentDirectory == nullptr;
  if (startupInfo != nullptr) {
    launch.startupInfo = *startupInfo;
  }
  launch.startedAt = platform_test::Now();
  return launch;
}

}  // namespace

extern "C" BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                                      LPSECURITY_ATTRIBUTES processAttributes,
                                      LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                      DWORD creationFlags, LPVOID environment,
                                      LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                                      LPPROCESS_INFORMATION processInformation) {
  platform_test::ProcessLaunch launch =
      Record(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
             creationFlags, environment, currentDirectory, startupInfo);
  State& state = Processes();
  std::string windowClass;
  DWORD windowDelayMs = 0;
  platform_test::WindowProcedure procedure;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    LONG injectedError = 0;
    // Asked once per call and before the arguments are checked, so a launch refused for a bad
    // argument is counted too.
    bool injected = platform_host::CallFails(platform_test::Call::CreateProcessA, &injectedError);
    DWORD refusal = ERROR_SUCCESS;
    bool refused = IsRefused(state, injected, injectedError, applicationName, processInformation,
                             startupInfo, &refusal);
    launch.succeeded = !refused;
    // Logged before the branch, so refused launches appear as well; `succeeded` must be set by
    // then, because the log keeps a copy.
    state.launches.push_back(launch);
    if (refused) {
      SetLastError(refusal);
      return FALSE;
    }
    // Reached only when IsRefused has ruled out a null `processInformation`; a refused launch
    // leaves the structure untouched.
    processInformation->hProcess = NewHandle(state);
    processInformation->hThread = NewHandle(state);
    processInformation->dwProcessId = state.nextId++;
    processInformation->dwThreadId = state.nextId++;
    if (state.outcome != Outcome::SucceedWithWindow) {
      return TRUE;
    }
    // Copied out under the lock, so the window can be requested after its release without reading
    // shared state.
    windowClass = state.windowClass;
    windowDelayMs = state.windowDelayMs;
    procedure = state.windowProcedure;
  }
  // The delay counts from the present virtual time: with the clock at 500 and a delay of 200, the
  // window is due at 700.
  platform_test::CreateTopLevelWindowAt(platform_test::Now() + windowDelayMs, windowClass.c_str(),
                                        procedure);
  return TRUE;
}

extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
  platform_host::CountCall(platform_test::Call::CloseHandle);
  State& state = Processes();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Erasing finds nothing for a null, unknown or already closed handle, which gives FALSE.
  return state.openHandles.erase(reinterpret_cast<std::uintptr_t>(handle)) == 1 ? TRUE : FALSE;
}

namespace platform_test {

// Leaves any earlier window settings in place; they are read only under SucceedWithWindow.
void SucceedLaunches() {
  State& state = Processes();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.outcome = Outcome::Succeed;
}

// `className` must not be null, as it is copied into a string.
void SucceedLaunchesWithWindow(const char* className, DWORD windowDelayMs,
                               WindowProcedure procedure) {
  State& state = Processes();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.outcome = Outcome::SucceedWithWindow;
  state.windowClass = className;
  state.windowDelayMs = windowDelayMs;
  state.windowProcedure = std::move(procedure);
}

std::vector<ProcessLaunch> Launches() {
  State& state = Processes();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.launches;
}

// Each successful launch adds two, so closing just the process handle leaves one.
unsigned OpenProcessHandles() {
  State& state = Processes();
  std::lock_guard<std::mutex> lock(state.mutex);
  return static_cast<unsigned>(state.openHandles.size());
}

}  // namespace platform_test

// The handle and id counters are left running, so a handle from before the reset cannot match a
// later one, and closing it returns FALSE.
void platform_host::ResetProcesses() {
  State& state = Processes();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.outcome = Outcome::Fail;
  state.windowClass.clear();
  state.windowDelayMs = 0;
  state.windowProcedure = nullptr;
  state.launches.clear();
  state.openHandles.clear();
}
