// What the kit, blctl and the project's tests agree on with the reference manager, stated once:
// the environment variables that choose its behaviour and its log, the variable in which the case
// runner tells a case's program the log's path, and the mark every running copy holds.
// tools/reference-manager/README.md describes them for users.
#pragma once

namespace reference_manager {

// Every variable of the reference manager's begins so (BLAPI_REFMGR_QUIT, ...), compared without
// regard to case; the case file's refmgr.NAME sets BLAPI_REFMGR_NAME.
constexpr char kVariablePrefix[] = "BLAPI_REFMGR_";
// The one the case runner sets itself for every case: the file the manager appends its log to.
constexpr char kLogVariable[] = "BLAPI_REFMGR_LOG";
// Set by the case runner for a case's program: the path of the case's manager log. Its presence
// also tells a program (blctl) that it runs inside a case.
constexpr char kCaseLogVariable[] = "BLAPI_CASE_LOG";
// Set to kStartedByKit by the case runner in the environment of the manager it starts itself
// (manager = running), and in no other process's: the manager's start line then says by=kit, and
// by=program otherwise, so that a case tells the kit's own start from the program's.
constexpr char kStartedByVariable[] = "BLAPI_CASE_STARTED_BY";
constexpr char kStartedByKit[] = "kit";

// The mark of a running manager, a named mutex in the session's own namespace that every copy
// holds from its start until its window closes (one manager per user session, as with a desktop
// program). The case runner looks for it too, to find a copy that has no window.
constexpr char kInstanceMarkName[] = "Local\\BrimletManagerReference.Running";

}  // namespace reference_manager
