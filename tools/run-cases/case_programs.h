// The programs of a case, one after another: each started in the case's job with its output in a
// file of its own, waited for within its time limit (with wait = job, until every process it left
// beside the managers has ended too), and its exit status and output checked. A failing one ends
// the chain unless it says after-failure = go-on.
#pragma once

#include "case_file.h"
#include "case_run.h"

#include <string>
#include <vector>

namespace run_cases {

class CaseJob;

// Whether a program of the case started, and whether the user stopped the run during one.
struct ProgramsRun {
  bool anyStarted = false;
  bool stopped = false;
};

// The case's programs in order, `commandLine` the program after -- with its arguments: each
// one's output that ran in `*outputs`, each failure, led by the program's name when it has one,
// in `*failures`. The programs after one that failed are named as not run, and their output files
// of an earlier run in a kept folder removed.
ProgramsRun RunPrograms(const Case& entry, const KitPaths& paths, const std::wstring& commandLine,
                        CaseJob& job, std::vector<ProgramOutput>* outputs,
                        std::vector<std::string>* failures);

}  // namespace run_cases
