// blctl wait: until a manager answers or no manager window is left, bounded by --timeout or its
// own limit; it sends only the bounded status query, never a call of the library.
#include "commands.h"
#include "output.h"
#include "results.h"
#include "system.h"
#include "time_limit.h"
#include "words.h"

#include <blapi.h>
#include <manager_processes.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace blctl {
namespace {

constexpr DWORD kWaitProbeMilliseconds = 1000;  // one bounded status query, at most
constexpr auto kWaitPoll = std::chrono::milliseconds(100);

// The process of a manager window that acknowledges the status query within the time left, or 0.
DWORD AnsweringManager(std::chrono::steady_clock::time_point deadline) {
  // The windows are listed afresh on each call and asked in turn, all against the same deadline;
  // the first to acknowledge wins.
  for (const manager_processes::ManagerWindow& window : manager_processes::ManagerWindows()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return 0;
    }
    // With 300 ms left the query may take 300 ms; with 5 s left it is cut at 1000 ms, so one hung
    // window can't use up the whole wait.
    DWORD bound = static_cast<DWORD>(left.count()) < kWaitProbeMilliseconds
                      ? static_cast<DWORD>(left.count())
                      : kWaitProbeMilliseconds;
    sys::SendResult result =
        sys::BoundedSend(window.window, MANAGER_API_MESSAGE, CMD_STATUS, 0, bound);
    // An answer alone is not enough: a window that replies with something other than MANAGER_ACK
    // counts as not running yet.
    if (result.answered && result.reply == MANAGER_ACK) {
      return window.processId;
    }
  }
  return 0;
}

// Its own bound, which it keeps itself (it needs no watchdog): help names it with the others.
unsigned WaitTimeLimit(const Args&) { return kWaitLimitSeconds; }

int RunWait(const Command& self, const Args& args) {
  bool running = Is(args[0], "running");
  if (!running && !Is(args[0], "stopped")) {
    return UsageError(&self, "needs running or stopped");
  }
  if (!sys::Available()) {
    out::Error("blctl wait: watching the manager's windows is not available on this build\n");
    return kExitProblem;
  }
  // --timeout 0 waits without a bound.
  unsigned limit = TimeLimitGiven() ? TimeLimitSeconds() : kWaitLimitSeconds;
  auto start = std::chrono::steady_clock::now();
  auto deadline = limit != 0 ? start + std::chrono::seconds(limit)
                             : std::chrono::steady_clock::time_point::max();
  DWORD processId = 0;
  bool reached = false;
  for (;;) {
    if (running) {
      processId = AnsweringManager(deadline);
      reached = processId != 0;
    } else {
      reached = manager_processes::ManagerWindows().empty();
    }
    auto now = std::chrono::steady_clock::now();
    if (reached || now >= deadline) {
      break;
    }
    std::this_thread::sleep_for(deadline - now < kWaitPoll ? deadline - now : kWaitPoll);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["call"] = "wait";
    object["state"] = args[0];
    object["reached"] = reached;
    object["seconds"] = seconds;
    object["limit"] = limit;
    object["process_id"] = processId != 0 ? Json(processId) : Json(nullptr);
    out::Object(object);
  } else if (reached) {
    out::Line(std::string("wait ") + args[0] + ": reached after " + elapsed + " s" +
              (processId != 0 ? " (process " + std::to_string(processId) + ")" : ""));
  } else {
    out::Line(std::string("wait ") + args[0] + ": not reached within " + std::to_string(limit) +
              " s");
  }
  return reached ? kExitOk : kExitTimedOut;
}

}  // namespace

const Command kWaitCommand = {
    "wait",
    "wait running | wait stopped",
    [] {
      return "Waits until a manager acknowledges the status query (running) or no manager window\n"
             "is left (stopped), looking every 100 ms; a manager that hangs counts as not running\n"
             "yet. Exits " +
             std::to_string(kExitOk) + " then, or " + std::to_string(kExitTimedOut) +
             " when --timeout, else " + SecondsText(kWaitLimitSeconds) +
             ", has run out (--timeout 0: no\n"
             "limit).";
    },
    1,
    1,
    RunWait,
    WaitTimeLimit,
    true};

}  // namespace blctl
