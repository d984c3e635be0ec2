#include "kit_report.h"

#include "ansi_text.h"
#include "kit_output.h"
#include "system_error.h"

#include <file_writer.h>
#include <paths.h>

#include <cstdio>

namespace run_cases {
namespace {

std::string LastLines(const std::string& text, size_t count) {
  size_t at = text.size();
  if (at > 0 && text[at - 1] == '\n') {
    --at;
  }
  for (size_t lines = 0; at > 0; --at) {
    if (text[at - 1] == '\n' && ++lines == count) {
      break;
    }
  }
  return text.substr(at);
}

}  // namespace

int BadUse(const std::string& message) {
  PrintError("run-cases: " + message);
  return kBadUse;
}

void PrintCaseList(const std::vector<Case>& cases, const Options& options) {
  for (const Case& entry : cases) {
    if (Chosen(options, entry.name)) {
      PrintOut(ShownName(entry.name));
    }
  }
}

void ReportCase(const std::string& name, const CaseResult& result) {
  if (result.passed) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " (%.1f s)", result.seconds);
    PrintOut("PASS " + name + seconds);
    return;
  }
  PrintOut(FailureLines(name, result.failures));
  for (const ProgramOutput& output : result.outputs) {
    PrintOut(QuotedBlock(output.name.empty() ? "output:" : "output of " + output.name + ":",
                         output.text));
  }
  PrintOut(IndentedBlock("manager log (end):", LastLines(result.log, 15)));
}

int CloseReport(const Options& options, const std::wstring& caseFile, const RunTotals& totals,
                bool stopped, int status) {
  if (!totals.refusal.empty()) {
    PrintError("run-cases: " + totals.refusal);
    status = kBadUse;
  }
  if (stopped) {
    PrintOut("run-cases: stopped; the settings are as they were before the run");
    status = kSomeFailed;
  }
  if (!options.junitFile.empty()) {
    std::string suite = ShownAnsi(tool_shared::FileNameOf(caseFile));
    DWORD written =
        tool_shared::WriteWholeFile(tool_shared::FullPath(options.junitFile),
                                    JunitDocument(suite, totals.reported, totals.notRun));
    if (written != 0) {
      PrintError("run-cases: " +
                 SystemError("cannot write " + ShownAnsi(options.junitFile), written));
      status = kSomeFailed;
    }
  }
  if (!totals.notRun.empty()) {
    PrintOut(NotRunLine(totals.notRun));
  }
  size_t failed = static_cast<size_t>(totals.failed);
  PrintOut(SummaryLine(totals.reported.size() - failed, failed, totals.notRun.size()));
  return status;
}

}  // namespace run_cases
