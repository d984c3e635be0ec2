// The kit's own folders on disk: the temporary work folder of a run, made new and marked as the
// kit's, and removed only while it carries that run's mark, so that nothing the kit did not make
// is ever removed (a folder a run record names, a folder of the same name that was there first).
// A `--keep` folder is the user's and is never removed.
#pragma once

#include "run_record.h"

#include <paths.h>

#include <string>
#include <vector>

namespace run_cases {

// The mark of the run `kit`, as the file kMarkFile in its folder holds it.
std::string FolderMark(const RecordedProcess& kit);

// Makes a new folder for the run `kit`: `*folder` itself, or when a folder or file of that name is
// already there, the first of `*folder`-2, -3, ... that is not; then marks it. `*folder` becomes
// the folder made. False with a message when none could be made or marked.
bool MakeKitFolder(const RecordedProcess& kit, std::wstring* folder, std::string* error);

// Removes `folder` with everything in it when it carries `mark` (tools/shared/paths.h: never
// through a link, the mark last, so that a folder only partly removed can still be told for the
// kit's).
tool_shared::FolderRemoval RemoveKitFolder(const std::wstring& folder, const std::string& mark);

// At the end of the run that made `folder`: removed when it carries `mark`; else a line on standard
// error names it and what to do.
void RemoveOwnFolder(const std::wstring& folder, const std::string& mark);

// For each folder a record left by an earlier run names: removed when that run made it (the
// record is of a version that marks its folders, and the folder carries that run's mark), else
// kept; one line for each that was there, saying which and, for what is kept, what to do.
std::vector<std::string> RemoveLeftFolders(const RunRecord& left);

}  // namespace run_cases
