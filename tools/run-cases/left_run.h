// A run's claim on the user's settings, and what an earlier run left: one run at a time for each
// user (the lock, and the text that names the run holding it), and a record left by a run that
// did not finish put right (its processes ended, its settings put back, its temporary folders
// removed) before anything of this run changes.
#pragma once

#include "case_job.h"
#include "run_record.h"

#include <run_lock.h>

#include <string>

namespace run_cases {

// The order matters: the lock first, so that no other run changes anything meanwhile; then what a
// killed run left; only then the look for managers that are not the kit's, which a killed run's
// processes would be; then the record of this run, read again (the recovery may have put the
// user's settings back just now), before anything changes. False with the message.
bool ClaimRun(const std::wstring& caseFile, const std::string& kitsManager, RunRecord* record,
              run_lock::Lock* lock, const CaseJob& job, std::string* error);

}  // namespace run_cases
