// BLAPI.dll loaded by blctl itself (see library.h): LoadLibraryA in the system's usual search
// order, then each export by ordinal and by name, which must give the same address.
#include "library.h"

#include "system.h"

#include <string>

namespace blctl {
namespace {

LibraryFunctions g_functions;

constexpr int kOwnBits = static_cast<int>(sizeof(void*) * 8);

std::string Bits(int bits) { return std::to_string(bits) + "-bit"; }

// The folder of the distribution whose BLAPI.dll a blctl of `bits` takes.
std::string FolderFor(int bits) { return bits == 64 ? "x64" : "x86"; }

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH * 2];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return length == 0 || length >= sizeof path ? std::string("BLAPI.dll")
                                              : std::string(path, length);
}

// The BLAPI.dll that the search path leads to, or "" when there is none.
std::string FoundFile() {
  char path[MAX_PATH * 2];
  DWORD length = SearchPathA(nullptr, "BLAPI.dll", nullptr, sizeof path, path, nullptr);
  return length == 0 || length >= sizeof path ? std::string() : std::string(path, length);
}

std::string UseTheRightOne() {
  return "use the BLAPI.dll that came with this blctl (the " + FolderFor(kOwnBits) +
         " folder's bin, beside blctl.exe)";
}

// Why LoadLibraryA failed, with the fix. A DLL of the other architecture is told by the file the
// search finds, whatever number the loader gave: Windows says 193, but a loader that passes over
// such a file and finds nothing else says 126.
std::string LoadProblem(DWORD error) {
  std::string found = FoundFile();
  sys::ProgramFile file = found.empty() ? sys::ProgramFile{sys::ProgramFile::kMissing, 0, 0}
                                        : sys::ExamineProgram(found);
  std::string number = " (system error " + std::to_string(error) + ")";
  if (file.kind == sys::ProgramFile::kProgram && file.bits != kOwnBits) {
    return found + " is a " + Bits(file.bits) + " DLL" + number + ", and this blctl is " +
           Bits(kOwnBits) + ": it needs the " + Bits(kOwnBits) + " BLAPI.dll; " + UseTheRightOne();
  }
  if (error == ERROR_MOD_NOT_FOUND) {
    return "BLAPI.dll was not found" + number +
           ": it is neither beside blctl.exe nor on the search path; it ships in the same bin "
           "folder as blctl.exe: put it beside blctl.exe";
  }
  if (error == ERROR_BAD_EXE_FORMAT) {
    return (found.empty() ? std::string("BLAPI.dll") : found) + " is no " + Bits(kOwnBits) +
           " Windows DLL" + number + "; " + UseTheRightOne();
  }
  return "BLAPI.dll could not be loaded" + number + "; " + UseTheRightOne();
}

// Finds one export by ordinal and by name; both must be there and be the same function.
template <typename Function>
bool Find(HMODULE module, const char* name, WORD ordinal, Function* function,
          std::string* problem) {
  FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  FARPROC byName = GetProcAddress(module, name);
  std::string which = std::string(name) + " (ordinal " + std::to_string(ordinal) + ")";
  if (byOrdinal == nullptr || byName == nullptr) {
    *problem = ModulePath(module) + " lacks the export " + which + (byName ? " by ordinal" : "") +
               (byOrdinal ? " by name" : "") + ": an older or foreign BLAPI.dll; " +
               UseTheRightOne();
    return false;
  }
  if (byOrdinal != byName) {
    *problem = ModulePath(module) + " exports " + which +
               " by name and by ordinal as two different functions: it is no BLAPI.dll; " +
               UseTheRightOne();
    return false;
  }
  // FARPROC to the export's own type: both are plain function pointers of the same size.
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(byName));
  return true;
}

}  // namespace

bool LoadLibraryFunctions(std::string* problem, unsigned long* systemError) {
  *systemError = 0;
  // Loaded for the life of the process: the table points into it until blctl exits.
  HMODULE module = LoadLibraryA("BLAPI.dll");
  if (module == nullptr) {
    DWORD error = GetLastError();
    *systemError = error;
    *problem = LoadProblem(error);
    return false;
  }
  LibraryFunctions& f = g_functions;
  // The ordinals of src/api/BLAPI.exports, which never change.
  return Find(module, "BlGetApiVersion", 2, &f.GetApiVersion, problem) &&
         Find(module, "BlGetSyncStatus", 100, &f.GetSyncStatus, problem) &&
         Find(module, "BlCheckApiStatus", 101, &f.CheckApiStatus, problem) &&
         Find(module, "BlDisplayCustomDlg", 102, &f.DisplayCustomDlg, problem) &&
         Find(module, "BlDisplaySetupDlg", 103, &f.DisplaySetupDlg, problem) &&
         Find(module, "BlDisplayLog", 104, &f.DisplayLog, problem) &&
         Find(module, "BlResetComm", 105, &f.ResetComm, problem) &&
         Find(module, "BlSetCommStatus", 106, &f.SetCommStatus, problem) &&
         Find(module, "BlGetCommStatus", 107, &f.GetCommStatus, problem) &&
         Find(module, "BlRefreshConduitInfo", 108, &f.RefreshConduitInfo, problem) &&
         Find(module, "BlSetAppStatus", 109, &f.SetAppStatus, problem) &&
         Find(module, "BlDisplayFileLink", 1110, &f.DisplayFileLink, problem);
}

const LibraryFunctions& Blapi() { return g_functions; }

}  // namespace blctl
