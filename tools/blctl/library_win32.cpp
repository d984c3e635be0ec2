// BLAPI.dll loaded by blctl itself (see library.h): by the full path of blctl's own folder, never
// by the system's search (which looks in the working folder too: any folder blctl is run from
// could run code in it), then each export by ordinal and by name, which must give the same
// address.
#include "library.h"

#include "system.h"

#include <code_page_text.h>
#include <paths.h>
#include <system_error_text.h>

#include <string>

namespace blctl {
namespace {

LibraryFunctions g_functions;

constexpr int kOwnBits = static_cast<int>(sizeof(void*) * 8);

std::string Bits(int bits) { return std::to_string(bits) + "-bit"; }

// The folder of the distribution whose BLAPI.dll a blctl of `bits` takes.
std::string FolderFor(int bits) { return bits == 64 ? "x64" : "x86"; }

// A module's path as ANSI text to print, never a look-alike of it.
std::string ModulePath(HMODULE module) {
  std::wstring path = tool_shared::ModulePath(module);
  return path.empty() ? std::string("BLAPI.dll") : tool_shared::AnsiNameFromWide(path);
}

// The folder of blctl.exe without its trailing backslash; false with the system's error when it
// cannot be read whole.
bool OwnFolder(std::wstring* folder, DWORD* error) {
  *error = 0;
  std::wstring program = tool_shared::OwnPath(error);
  if (program.find_last_of(L"\\/") == std::wstring::npos) {
    return false;
  }
  *folder = tool_shared::FolderOf(program);
  return true;
}

std::string UseTheRightOne() {
  return "use the BLAPI.dll that came with this blctl (the " + FolderFor(kOwnBits) +
         " folder's bin, beside blctl.exe)";
}

// Why LoadLibraryW failed on `dll`, in `folder`, with the fix. A DLL of the other architecture is
// told by the file itself, whatever number the loader gave: Windows says 193, but a loader that
// passes over such a file and finds nothing else says 126.
std::string LoadProblem(const std::wstring& folderPath, const std::wstring& dllPath, DWORD error) {
  sys::ProgramFile file = sys::ExamineProgram(dllPath);
  std::string folder = tool_shared::AnsiNameFromWide(folderPath);
  std::string dll = tool_shared::AnsiNameFromWide(dllPath);
  std::string number = " " + tool_shared::SystemErrorNote(error);
  if (file.kind == sys::ProgramFile::kProgram && file.bits != kOwnBits) {
    return dll + " is a " + Bits(file.bits) + " DLL" + number + ", and this blctl is " +
           Bits(kOwnBits) + ": it needs the " + Bits(kOwnBits) + " BLAPI.dll; " + UseTheRightOne();
  }
  if (file.kind == sys::ProgramFile::kMissing || error == ERROR_MOD_NOT_FOUND) {
    return "BLAPI.dll was not found in " + folder + number +
           ": blctl loads it only from its own folder; it ships in the same bin folder as "
           "blctl.exe: put it beside blctl.exe";
  }
  if (error == ERROR_BAD_EXE_FORMAT) {
    return dll + " is no " + Bits(kOwnBits) + " Windows DLL" + number + "; " + UseTheRightOne();
  }
  return dll + " could not be loaded" + number + "; " + UseTheRightOne();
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
  std::wstring folder;
  DWORD folderError = 0;
  if (!OwnFolder(&folder, &folderError)) {
    *systemError = folderError;
    *problem =
        "the folder of blctl.exe could not be read, so BLAPI.dll beside it cannot be "
        "loaded: run blctl.exe from a shorter path";
    return false;
  }
  std::wstring dll = folder + L"\\BLAPI.dll";
  // Loaded for the life of the process: the table points into it until blctl exits. By the wide
  // path, as the system gave the folder: never a look-alike folder's DLL.
  HMODULE module = LoadLibraryW(dll.c_str());
  if (module == nullptr) {
    DWORD error = GetLastError();
    *systemError = error;
    *problem = LoadProblem(folder, dll, error);
    return false;
  }
  LibraryFunctions& f = g_functions;
  bool found = true;
#define BLCTL_FIND(name, unprefixed, ordinal) \
  found = found && Find(module, #name, ordinal, &f.unprefixed, problem);
  BLAPI_EXPORTS(BLCTL_FIND)
#undef BLCTL_FIND
  return found;
}

const LibraryFunctions& Blapi() { return g_functions; }

}  // namespace blctl
