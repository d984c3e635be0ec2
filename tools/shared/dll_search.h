// Where a tool's later loads of DLLs by bare name may look, restricted once at its start.
#pragma once

namespace tool_shared {

// Restricts where this process's later loads of DLLs by bare name look to the system folder and
// the program's own folder (SetDefaultDllDirectories), so that a DLL in the working folder or on
// PATH is never loaded; for each tool at its start. False when the system has no such call
// (before Windows 8 without its update KB2533623; it is looked up, not imported) or refused it;
// the native build has no DLLs to search for and answers false.
bool RestrictDllSearch();

}  // namespace tool_shared
