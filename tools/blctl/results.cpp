#include "results.h"

#include "words.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace blctl {
namespace {

struct ResultInfo {
  DWORD code;
  const char* sentence;
};

// A result code without a row here would exit with kExitManagerValue, so a new code needs its
// sentence added.
const ResultInfo kResults[] = {
    {BL_OK, "done"},
    {BL_ERR_NOT_RUNNING, "the manager is not running"},
    {BL_ERR_BAD_CONN_TYPE, "the connection type is not known"},
    {BL_ERR_NOT_CONFIRMED,
     "the manager did not confirm: not acknowledged, or the setting is not as wanted"},
    {BL_ERR_SETTING_WRITE, "the listener setting could not be written"},
    {BL_ERR_BAD_APP_ACTION, "the application action is not known"},
    {BL_ERR_STOP_FAILED, "the manager refused to quit, or its window did not go away in time"},
    {BL_ERR_NO_PATH, "the manager's program path could not be read"},
    {BL_ERR_LAUNCH_FAILED,
     "the manager could not be started, or its window did not appear in time"},
    {BL_ERR_BAD_CONN_STATE, "the listener state is not on or off"},
    {BL_ERR_NULL_ARG, "a required output pointer was null"},
};

// The status valgrind's memcheck gives on an error (cmake/BlapiOptions.cmake): no status of
// blctl's may be taken for it. (The failure codes' statuses are 11 to 20.)
constexpr int kMemcheckErrorStatus = 99;
#define BLCTL_NOT_MEMCHECKS(constant, status, meaning) \
  static_assert(status != kMemcheckErrorStatus, #constant " is memcheck's error status");
BLCTL_EXIT_STATUSES(BLCTL_NOT_MEMCHECKS)
#undef BLCTL_NOT_MEMCHECKS

// The width help's exit statuses are filled to, as they were written.
constexpr std::size_t kExitStatusHelpWidth = 90;

// An exit status as help lists it: the status (the first of a range) and its text.
struct ExitStatusEntry {
  int status;
  std::string text;
};

// "11 to 20 for BL_ERR_NOT_RUNNING (0x10000001) to BL_ERR_NULL_ARG (0x1000000A)": the statuses of
// the library's failure codes, from the lowest code of the table to the highest.
ExitStatusEntry FailureStatuses() {
  DWORD first = 0;
  DWORD last = 0;
  for (const ResultInfo& info : kResults) {
    if (info.code != BL_OK) {
      first = first == 0 || info.code < first ? info.code : first;
      last = info.code > last ? info.code : last;
    }
  }
  return {ExitStatusOf(first), std::to_string(ExitStatusOf(first)) + " to " +
                                   std::to_string(ExitStatusOf(last)) + " for " +
                                   BlResultName(first) + " (" + Hex(first) + ") to " +
                                   BlResultName(last) + " (" + Hex(last) + ")"};
}

}  // namespace

std::string ExitStatusHelp() {
  std::vector<ExitStatusEntry> entries = {
#define BLCTL_EXIT_ENTRY(constant, status, meaning) \
  {status, std::to_string(status) + " " + meaning},
      BLCTL_EXIT_STATUSES(BLCTL_EXIT_ENTRY)
#undef BLCTL_EXIT_ENTRY
  };
  entries.push_back(FailureStatuses());
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const ExitStatusEntry& a, const ExitStatusEntry& b) { return a.status < b.status; });
  std::string text = "Exit status:";
  for (size_t i = 0; i < entries.size(); ++i) {
    text += (i == 0 ? " " : "; ") + entries[i].text;
  }
  return Filled(text + ".", kExitStatusHelpWidth) + "\n";
}

const char* ResultSentence(DWORD code) {
  for (const ResultInfo& info : kResults) {
    if (info.code == code) {
      return info.sentence;
    }
  }
  return nullptr;
}

bool IsResultCode(DWORD code) { return ResultSentence(code) != nullptr; }

int ExitStatusOf(DWORD code) {
  if (code == BL_OK) {
    return kExitOk;
  }
  if (IsResultCode(code)) {
    // For BL_ERR_NULL_ARG, 0x1000000A less the base is 10, which gives exit status 20.
    return kExitFailureBase + static_cast<int>(code - kResultCodeBase);
  }
  return kExitManagerValue;
}

}  // namespace blctl
