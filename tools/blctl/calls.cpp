/*
 * Sends value-carrying requests to the manager, writes notes about conditions that can mislead a
 * user, and turns outcomes into exit statuses. Calls go through CallManager, which fills an
 * Outcome; Finish prints it and maps it to a status, and FirstFailure folds several statuses into
 * one. The notes gather their facts afresh on each call, share no state and all leave through
 * Note, which picks text or JSON.
 */
#include "calls.h"

#include "output.h"
#include "results.h"
#include "stored_settings.h"
#include "words.h"

#include <code_page_text.h>
#include <reference_manager_contract.h>
#include <run_lock.h>

#include <cstdlib>
#include <vector>

namespace blctl {

using manager_processes::ManagerWindow;

Outcome CallWithValue(const char* call, DWORD (*function)(DWORD), DWORD value) {
  Outcome outcome = CallManager(call, [&] { return function(value); });
  // Set whatever the call returned, so a failed outcome still shows which value was sent.
  outcome.fields["value"] = value;
  return outcome;
}

void Note(const std::string& kind, const std::string& text, Json details) {
  if (out::JsonWanted()) {
    Json object = Json::object();
    object["note"] = kind;
    for (const auto& field : details.items()) {
      object[field.key()] = field.value();
    }
    // Only the message is converted here, so callers must pass details that are already UTF-8.
    // Being set last, it replaces a detail named "message".
    object["message"] = out::Utf8(text);
    out::ErrorObject(object);
  } else {
    out::Error("note: " + text + "\n");
  }
}

void NoteSeveralManagers() {
  std::vector<ManagerWindow> windows = manager_processes::ManagerWindows();
  if (windows.size() < 2) {
    return;
  }
  // A separate lookup from the list above: if windows change in between, talks_to may name a
  // process that is not in pids.
  ManagerWindow found = manager_processes::FoundManagerWindow();
  std::string pids;
  Json list = Json::array();
  for (const ManagerWindow& window : windows) {
    pids += (pids.empty() ? "" : ", ") + std::to_string(window.processId);
    list.push_back(window.processId);
  }
  Note("several managers",
       std::to_string(windows.size()) + " manager windows are open (pids " + pids +
           "); the library talks to " + PidText(found.processId) +
           ", the one FindWindowA finds: blctl doctor",
       {{"pids", list}, {"talks_to", found.processId}});
}

void NoteCopiesWithoutWindow() {
  std::string program = ConfiguredProgram();
  if (program.empty()) {
    return;
  }
  // Each copy gets its own note, so two copies give two notes, each with its own end command.
  for (const manager_processes::ProgramProcess& copy :
       manager_processes::CopiesWithoutWindow(program, manager_processes::ManagerWindows())) {
    std::string end = EndCommand(copy.processId) + " /F";
    Note("copy without window",
         "process " + std::to_string(copy.processId) + " of " + QuotedShown(copy.program) +
             " runs without a manager window; end it: " + end,
         {{"pid", copy.processId}, {"program", out::Utf8(copy.program)}, {"end", end}});
  }
}

namespace {

// The case file's path as the run wrote it down, in the ANSI code page for the text line: text
// from outside, which the line shows through the printer of outside text. JSON takes the lock's
// UTF-8 as it is.
std::string CaseFileText(const std::string& caseFileUtf8) {
  return tool_shared::AnsiNameFromUtf8(caseFileUtf8);
}

}  // namespace

bool TestRunNote(std::string* text, Json* details) {
  // Inside a case the kit sets BLAPI_CASE_LOG: a program that runs blctl there keeps the output
  // its cases expect.
  const char* inCase = std::getenv(reference_manager::kCaseLogVariable);
  run_lock::Holder holder;
  // An empty variable counts as unset. Inside a case the lock is not even looked up, and on false
  // both outputs stay untouched.
  if ((inCase != nullptr && *inCase != '\0') || !run_lock::FindHolder(&holder)) {
    return false;
  }
  std::string caseFile = CaseFileText(holder.caseFile);
  *text = "a test run (run-cases, pid " + std::to_string(holder.processId) + ", " +
          Shown(caseFile) +
          ") owns the manager and its settings until it ends; what is changed meanwhile is undone "
          "then";
  *details = {
      {"pid", holder.processId}, {"case_file", holder.caseFile}, {"started", holder.started}};
  return true;
}

void NoteTestRun() {
  std::string text;
  Json details;
  if (TestRunNote(&text, &details)) {
    Note("test run", text, details);
  }
}

int ExitStatusOf(const Outcome& outcome) {
  // The flag is tested first, so a reply of the manager's own gives kExitManagerValue whatever its
  // number; other codes go to the overload that takes a code.
  return outcome.managerValue ? kExitManagerValue : ExitStatusOf(outcome.code);
}

int Finish(const Outcome& outcome) {
  Print(outcome);
  return ExitStatusOf(outcome);
}

// Folding 0, 11, 13 gives 11: the first nonzero status replaces kExitOk and later ones are
// dropped. It stops nothing, since `next` is already computed when it gets here.
int FirstFailure(int status, int next) { return status == kExitOk ? next : status; }

}  // namespace blctl
