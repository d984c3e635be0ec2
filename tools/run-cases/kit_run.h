// The run of the chosen cases, from the moment the run is claimed (left_run.h) to the user's
// settings put back: the record written, the job made, the console's stop handled, each case run
// in its folder and reported, then the settings restored and the record removed.
#pragma once

#include "case_job.h"
#include "case_run.h"
#include "kit_files.h"
#include "kit_options.h"
#include "kit_report.h"
#include "run_record.h"

#include <string>
#include <vector>

namespace run_cases {

// Writes the record, makes the job and takes over the console's Ctrl+C, Ctrl+Break and close
// (which stop the run, the settings put back); then a --keep folder is made. False with the
// message when the record or the job cannot be had: what the run made is removed then.
bool StartRun(RunRecord* record, CaseJob* job, WorkFolder* work, std::string* error);

// Runs each chosen case in its folder and reports it; a case is not run once the run is asked to
// stop, the work folder is not there or a manager of the user's has started meanwhile (the run
// stops then, and leaves it running).
RunTotals RunCases(const Options& options, const std::vector<Case>& cases, const WorkFolder& work,
                   KitPaths paths, CaseJob& job);

// Puts the user's settings back, in their turn, and then the record goes; false with the message.
// The console's handler no longer touches the job or the record afterwards.
bool EndRun(const RunRecord& record, std::string* error);

// Lets the console's handler return (the process may end then).
void FinishRun();

}  // namespace run_cases
