/*
 * Turns a result code into its sentence and into blctl's exit status. One table drives both: a
 * code counts as the library's own only if it has a row there, and any other value is taken as the
 * manager's reply.
 */
#include "results.h"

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

}  // namespace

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
