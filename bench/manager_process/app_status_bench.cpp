// How long BlSetAppStatus waits beyond the manager's own time. The library polls the manager's
// window every 100 ms; the reference manager stamps its log with QueryPerformanceCounter as soon
// as its window has been created and as soon as it has been destroyed. The lag of a call is the
// counter at its return minus the manager's stamp: by the polling it lies between 0 and about
// 100 ms plus one look-up (a little below 0 is possible, since FindWindowA may see the window
// just before CreateWindowExA returns and the stamp is taken).
//
//   bench_app_status [--warmup CYCLES] [--pairs CYCLES]
//
// Each cycle is APP_START with no manager running, APP_RESTART of the manager it started, and
// APP_STOP of the restarted one, all with flags 0. The manager is the reference manager, started
// by the library from "BrimletPath" in section "Core", quiet and with its log on.
#include "support/alternating.h"
#include "support/blapi_dll.h"
#include "support/headline.h"
#include "support/manager_session.h"
#include "support/test_registry.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::chrono::seconds kLogWait(5);

struct CallTimes {
  std::vector<double> total;  // from the call to its return
  std::vector<double> lag;    // from the manager's stamp to the return
};

struct Span {
  unsigned long long begin = 0;
  unsigned long long end = 0;
};

class AppStatusBench {
 public:
  AppStatusBench(decltype(&BlSetAppStatus) setAppStatus, std::string logPath)
      : setAppStatus_(setAppStatus), logPath_(std::move(logPath)) {}

  // One cycle: start, restart, stop. Recorded only when `record` is set.
  bool RunCycle(bool record);
  void Report(std::FILE* out, int cycles) const;

 private:
  bool Call(DWORD action, const char* name, Span* span);
  // The window-created line of a process stamped within the call; its pid and stamp.
  bool CreatedWithin(const Span& span, DWORD* pid, unsigned long long* stamp) const;
  bool DestroyedWithin(const Span& span, DWORD pid, unsigned long long* stamp) const;
  static void Record(CallTimes* times, const Span& span, unsigned long long stamp);

  decltype(&BlSetAppStatus) setAppStatus_;
  std::string logPath_;
  double secondsPerTick_ = bench::SecondsPerCounterTick();
  CallTimes start_, restart_, stop_;
};

bool AppStatusBench::Call(DWORD action, const char* name, Span* span) {
  span->begin = bench::CounterNow();
  DWORD result = setAppStatus_(action, 0);
  span->end = bench::CounterNow();
  if (result != BL_OK) {
    std::fprintf(stderr, "BlSetAppStatus(%s, 0) returned 0x%08lx\n", name,
                 static_cast<unsigned long>(result));
    return false;
  }
  return true;
}

bool AppStatusBench::CreatedWithin(const Span& span, DWORD* pid, unsigned long long* stamp) const {
  for (const ManagerLogLine& line : LogLinesOf(ReadManagerLog(logPath_), "window-created")) {
    if (line.Qpc() >= span.begin && line.Qpc() <= span.end) {
      *pid = line.Pid();
      *stamp = line.Qpc();
      return true;
    }
  }
  std::fprintf(stderr, "no manager window created during the call in %s\n", logPath_.c_str());
  return false;
}

// The manager writes the line after its window is gone, so the library may return first.
bool AppStatusBench::DestroyedWithin(const Span& span, DWORD pid, unsigned long long* stamp) const {
  if (WaitForLogLine(logPath_, "window-destroyed", pid, kLogWait)) {
    for (const ManagerLogLine& line :
         LogLinesOf(ReadManagerLog(logPath_), "window-destroyed", pid)) {
      if (line.Qpc() >= span.begin && line.Qpc() <= span.end) {
        *stamp = line.Qpc();
        return true;
      }
    }
  }
  std::fprintf(stderr, "manager %lu destroyed no window during the call\n",
               static_cast<unsigned long>(pid));
  return false;
}

void AppStatusBench::Record(CallTimes* times, const Span& span, unsigned long long stamp) {
  // The stamp may come a little after what FindWindowA saw, so the lag may be a little negative.
  times->total.push_back(static_cast<double>(span.end - span.begin));
  times->lag.push_back(static_cast<double>(static_cast<long long>(span.end - stamp)));
}

bool AppStatusBench::RunCycle(bool record) {
  Span started;
  DWORD first = 0;
  unsigned long long createdFirst = 0;
  if (!Call(APP_START, "APP_START", &started) || !CreatedWithin(started, &first, &createdFirst)) {
    return false;
  }

  Span restarted;
  DWORD second = 0;
  unsigned long long createdSecond = 0;
  unsigned long long destroyedFirst = 0;
  if (!Call(APP_RESTART, "APP_RESTART", &restarted) ||
      !DestroyedWithin(restarted, first, &destroyedFirst) ||
      !CreatedWithin(restarted, &second, &createdSecond) || second == first) {
    return false;
  }

  Span stopped;
  unsigned long long destroyedSecond = 0;
  if (!Call(APP_STOP, "APP_STOP", &stopped) ||
      !DestroyedWithin(stopped, second, &destroyedSecond)) {
    return false;
  }
  if (record) {
    Record(&start_, started, createdFirst);
    Record(&restart_, restarted, createdSecond);
    Record(&stop_, stopped, destroyedSecond);
  }
  return true;
}

void ReportOne(std::FILE* out, const char* name, const CallTimes& times, double msPerTick) {
  auto ms = [msPerTick](const std::vector<double>& values, double percent) {
    return bench::Percentile(values, percent) * msPerTick;
  };
  std::fprintf(out,
               "  %-11s total median %7.1f ms (p10 %.1f, p90 %.1f)   lag median %6.1f ms "
               "(p10 %.1f, p90 %.1f)\n",
               name, ms(times.total, 50), ms(times.total, 10), ms(times.total, 90),
               ms(times.lag, 50), ms(times.lag, 10), ms(times.lag, 90));
}

// The lag's band in a caller's words: from no wait at all to one poll of the window, 100 ms, and
// the look-up after it; a little below 0 is the stamp coming just after FindWindowA saw the window.
constexpr double kBandLowMs = -1.0;
constexpr double kBandHighMs = 101.0;

void AddLagHeadline(const char* figure, const CallTimes& times, double msPerTick) {
  double lowest = 0;
  double highest = 0;
  for (std::size_t i = 0; i < times.lag.size(); ++i) {
    double ms = times.lag[i] * msPerTick;
    lowest = i == 0 ? ms : std::min(lowest, ms);
    highest = i == 0 ? ms : std::max(highest, ms);
  }
  char value[96];
  std::snprintf(value, sizeof value, "%.1f ms (p10 %.1f, p90 %.1f)",
                bench::Percentile(times.lag, 50) * msPerTick,
                bench::Percentile(times.lag, 10) * msPerTick,
                bench::Percentile(times.lag, 90) * msPerTick);
  bench::AddHeadline({figure, value, "0 to 100 ms, every call",
                      bench::Verdict(lowest >= kBandLowMs && highest <= kBandHighMs),
                      "the library looks for the window every 100 ms, by design"});
}

void AppStatusBench::Report(std::FILE* out, int cycles) const {
  double msPerTick = secondsPerTick_ * 1000.0;
  std::fprintf(out, "%d cycles of APP_START, APP_RESTART, APP_STOP\n", cycles);
  ReportOne(out, "APP_START", start_, msPerTick);
  ReportOne(out, "APP_RESTART", restart_, msPerTick);
  ReportOne(out, "APP_STOP", stop_, msPerTick);
  std::fprintf(out, "  expected: every lag from 0 to about 100 ms (the poll) plus one look-up\n");
  std::fprintf(out,
               "  lag of APP_START and APP_RESTART from window-created, of APP_STOP from "
               "window-destroyed\n");
  AddLagHeadline("starting the manager waits beyond its window appearing", start_, msPerTick);
  AddLagHeadline("restarting it waits beyond the new window appearing", restart_, msPerTick);
  AddLagHeadline("stopping it waits beyond its window going", stop_, msPerTick);
}

int Usage() {
  std::fprintf(stderr, "usage: bench_app_status [--warmup CYCLES] [--pairs CYCLES]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bench::RunOptions options;
  options.warmupPairs = 2;
  options.pairs = 40;
  for (int i = 1; i < argc;) {
    if (!bench::ParseRunOption(argc, argv, &i, &options)) {
      return Usage();
    }
  }

  std::string problem;
  HMODULE dll = bench::LoadBlapiDll(bench::BlapiDllPath(), &problem);
  decltype(&BlSetAppStatus) setAppStatus;
  if (dll == nullptr || !bench::FindExport(dll, "BlSetAppStatus", &setAppStatus, &problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  bench::ManagerBenchScope scope;
  if (!scope.Ready()) {
    return 1;
  }
  test_registry::PutText(test_registry::SectionKey(manager_settings::kCoreSection),
                         manager_settings::kPathValue, ReferenceManagerPath());
  // The library's launches inherit this process's environment.
  std::string logPath = UniqueTemporaryPath("bench-app-status-log");
  EnvironmentVariables chosen = bench::QuietManagerVariables(logPath);
  ScopedEnvironmentVariable quiet(chosen[0].first, chosen[0].second);
  ScopedEnvironmentVariable log(chosen[1].first, chosen[1].second);

  std::printf("BlSetAppStatus against the reference manager's own stamps\n");
  AppStatusBench measured(setAppStatus, logPath);
  for (int cycle = 0; cycle < options.warmupPairs + options.pairs; ++cycle) {
    if (!measured.RunCycle(cycle >= options.warmupPairs)) {
      DeleteFileA(logPath.c_str());
      return 1;
    }
  }
  measured.Report(stdout, options.pairs);
  DeleteFileA(logPath.c_str());
  return 0;
}
