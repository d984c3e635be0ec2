// The files and folders of a run: the case file read and its chosen cases checked, the reference
// manager beside run-cases.exe, the work folder (--keep, or a temporary folder of the run's own,
// made new and marked) and each case's folder in it, checked before anything changes.
#pragma once

#include "case_file.h"
#include "case_run.h"
#include "kit_options.h"
#include "run_record.h"

#include <string>
#include <vector>

namespace run_cases {

// The case file as a full path, and its cases; false with the message when it names a device, it
// cannot be read or --only names a case it lacks.
bool ReadChosenCases(const Options& options, std::wstring* caseFile, std::vector<Case>* cases,
                     std::string* error);

// The kit's reference manager, reference-manager.exe beside run-cases.exe, in the ANSI code page
// in which the library reads it; false with the message when it does not convert or is not there.
bool FindKitManager(KitPaths* paths, std::string* error);

// The work folder and each case's folder in it, in the case file's order.
struct WorkFolder {
  std::wstring path;
  bool temporary = true;  // made by the run (no --keep), and removed at its end
  bool made = false;      // there for the cases: until then none runs
  std::string error;      // why it could not be made
  std::vector<std::wstring> caseFolders;
};

// The folder the run will use (--keep, or <temp>\run-cases-<pid>) and each chosen case's folder,
// checked for their length; false with the message.
bool PlanWorkFolder(const Options& options, const std::vector<Case>& cases,
                    const std::wstring& caseFile, WorkFolder* work, std::string* error);

// A temporary work folder made new and marked (another name when today's is there already), put
// in the record and its cases' folders checked again for their length (false with the message,
// the folder removed again); a folder that cannot be made leaves `work->made` false with its
// error, and the run goes on to say so. A --keep folder is the user's, made later (MakeKeptFolder).
bool MakeWorkFolder(const Options& options, const std::vector<Case>& cases,
                    const std::wstring& caseFile, RunRecord* record, WorkFolder* work,
                    std::string* error);

// A --keep folder made unless it is there (it is reused).
void MakeKeptFolder(WorkFolder* work);

// Removes the temporary work folder when the run made it (with its mark).
void RemoveMadeWorkFolder(const WorkFolder& work, const RunRecord& record);

// The case's folder made and given as ANSI text for the programs that read its paths so
// (`paths->caseFolder`); false with the message.
bool ReadyCaseFolder(const std::wstring& folder, KitPaths* paths, std::string* error);

// The files a case leaves in its folder of the temporary work folder (the outputs of its one
// program or of its `runs`), and the folder.
void RemoveCaseFiles(const std::wstring& folder, size_t runs);

}  // namespace run_cases
