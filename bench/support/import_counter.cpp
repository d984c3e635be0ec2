/*
 * Finds the address-table slot of each counted function, saves the pointer it holds and puts a
 * wrapper in its place. A wrapper adds one to its count and passes the call on through the saved
 * pointer. The constructor patches and the destructor puts the saved pointers back. Counts, saved
 * pointers and slots are file-wide arrays, since the wrappers have no object to reach them
 * through; this is why two counters cannot overlap.
 */
#include "support/import_counter.h"

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace bench {
namespace {

// Plain increments without locking, so the counts hold only while a single thread makes these
// calls.
long g_calls[kCountedFunctions];

using GlobalAllocFunction = HGLOBAL(WINAPI*)(UINT, SIZE_T);
using GlobalReAllocFunction = HGLOBAL(WINAPI*)(HGLOBAL, SIZE_T, UINT);
using GlobalLockFunction = LPVOID(WINAPI*)(HGLOBAL);
using GlobalUnlockFunction = BOOL(WINAPI*)(HGLOBAL);
using GlobalFreeFunction = HGLOBAL(WINAPI*)(HGLOBAL);
using FormatFunction = int(__cdecl*)(char*, std::size_t, const char*, va_list);
using MeasureFunction = int(__cdecl*)(const char*, va_list);
using MallocFunction = void*(__cdecl*)(std::size_t);
using ReallocFunction = void*(__cdecl*)(void*, std::size_t);
using FreeFunction = void(__cdecl*)(void*);

// The functions the table pointed at before, which the wrappers call.
void* g_original[kCountedFunctions];

// Nothing checks that `Function` fits `which`: a wrong pair would call through a pointer of the
// wrong signature.
template <typename Function>
Function Original(CountedFunction which) {
  return reinterpret_cast<Function>(g_original[which]);
}

// Callers reach a wrapper through the slot as if it were the real function, so its parameters,
// result and calling convention must match exactly; under WINAPI on 32-bit x86 the callee clears
// the stack.
HGLOBAL WINAPI CountGlobalAlloc(UINT flags, SIZE_T bytes) {
  ++g_calls[kGlobalAlloc];
  return Original<GlobalAllocFunction>(kGlobalAlloc)(flags, bytes);
}
HGLOBAL WINAPI CountGlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
  ++g_calls[kGlobalReAlloc];
  return Original<GlobalReAllocFunction>(kGlobalReAlloc)(memory, bytes, flags);
}
LPVOID WINAPI CountGlobalLock(HGLOBAL memory) {
  ++g_calls[kGlobalLock];
  return Original<GlobalLockFunction>(kGlobalLock)(memory);
}
BOOL WINAPI CountGlobalUnlock(HGLOBAL memory) {
  ++g_calls[kGlobalUnlock];
  return Original<GlobalUnlockFunction>(kGlobalUnlock)(memory);
}
HGLOBAL WINAPI CountGlobalFree(HGLOBAL memory) {
  ++g_calls[kGlobalFree];
  return Original<GlobalFreeFunction>(kGlobalFree)(memory);
}
int __cdecl CountFormat(char* out, std::size_t size, const char* format, va_list arguments) {
  ++g_calls[kFormatPass];
  return Original<FormatFunction>(kFormatPass)(out, size, format, arguments);
}
int __cdecl CountMeasure(const char* format, va_list arguments) {
  ++g_calls[kMeasurePass];
  return Original<MeasureFunction>(kMeasurePass)(format, arguments);
}
void* __cdecl CountMalloc(std::size_t bytes) {
  ++g_calls[kMalloc];
  return Original<MallocFunction>(kMalloc)(bytes);
}
void* __cdecl CountRealloc(void* block, std::size_t bytes) {
  ++g_calls[kRealloc];
  return Original<ReallocFunction>(kRealloc)(block, bytes);
}
// A free of a null pointer counts too: the wrapper does not look at its argument.
void __cdecl CountFree(void* block) {
  ++g_calls[kFree];
  Original<FreeFunction>(kFree)(block);
}

struct Hook {
  const char* dll;
  const char* name;
  void* wrapper;
};

// Indexed by CountedFunction, so the rows must keep the enum's order: kFormatPass is 5, and row 5
// is _vsnprintf. A row out of place would send calls to a function of another signature.
const Hook kHooks[kCountedFunctions] = {
    {"kernel32.dll", "GlobalAlloc", reinterpret_cast<void*>(CountGlobalAlloc)},
    {"kernel32.dll", "GlobalReAlloc", reinterpret_cast<void*>(CountGlobalReAlloc)},
    {"kernel32.dll", "GlobalLock", reinterpret_cast<void*>(CountGlobalLock)},
    {"kernel32.dll", "GlobalUnlock", reinterpret_cast<void*>(CountGlobalUnlock)},
    {"kernel32.dll", "GlobalFree", reinterpret_cast<void*>(CountGlobalFree)},
    {"msvcrt.dll", "_vsnprintf", reinterpret_cast<void*>(CountFormat)},
    {"msvcrt.dll", "_vscprintf", reinterpret_cast<void*>(CountMeasure)},
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(CountMalloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(CountRealloc)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(CountFree)},
};

// Same order as the enum again; ReportCounts pairs name and count by index alone.
const char* const kCountedNames[kCountedFunctions] = {
    "GlobalAlloc", "GlobalReAlloc", "GlobalLock", "GlobalUnlock", "GlobalFree",
    "_vsnprintf",  "_vscprintf",    "malloc",     "realloc",      "free",
};

// An RVA is an offset from where the module is mapped: base 0x400000 and RVA 0x2000 give 0x402000.
template <typename T>
T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

// The program's address-table slot of `dll`!`name`, or null.
void** ImportSlot(const char* dll, const char* name) {
  // Null asks for the program itself. A DLL calls through its own import table, so calls made from
  // inside other DLLs are not seen.
  HMODULE module = GetModuleHandleA(nullptr);
  const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
  const auto* nt = At<IMAGE_NT_HEADERS32>(module, static_cast<DWORD>(dos->e_lfanew));
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) {
    return nullptr;
  }
  for (auto* descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    // DLL names are compared without regard to case, function names exactly. A descriptor without
    // a lookup table is passed over, because the loader has written addresses over the only other
    // copy of its entries.
    if (_stricmp(At<char>(module, descriptor->Name), dll) != 0 ||
        descriptor->OriginalFirstThunk == 0) {
      continue;
    }
    // The lookup table keeps the names; the address table beside it holds the addresses.
    auto* lookup = At<IMAGE_THUNK_DATA32>(module, descriptor->OriginalFirstThunk);
    auto* address = At<IMAGE_THUNK_DATA32>(module, descriptor->FirstThunk);
    // The two tables run in step: entry 3 of the lookup table names the function whose address is
    // entry 3 of the address table. A zero entry ends the list.
    for (; lookup->u1.AddressOfData != 0; ++lookup, ++address) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL32(lookup->u1.Ordinal)) {
        continue;
      }
      const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, lookup->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0) {
        // The entry's own address, not the function's, so that the caller can both read and
        // replace it.
        return reinterpret_cast<void**>(&address->u1.Function);
      }
    }
  }
  return nullptr;
}

// The table's page may be read-only once the program is loaded, so it is made writable for this
// one store and then given its former protection again.
void WriteSlot(void** slot, void* value) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

// Null where no slot was found; the destructor restores only the others.
void** g_slotsPatched[kCountedFunctions];

// MinGW's import library for msvcrt finds _vscprintf at run time (an old msvcrt.dll lacks it) and
// keeps its address in this pointer, which its own _vscprintf jumps through, instead of in an
// entry of the import table. The first call fills it in.
extern "C" void* _imp___vscprintf;

// Variadic only because _vscprintf takes a va_list, which has to come from a function with
// variable arguments.
int MeasureOnce(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = _vscprintf(format, arguments);
  va_end(arguments);
  return length;
}

void** SlotOf(CountedFunction which) {
  if (which == kMeasurePass) {
    // This must come before patching: a first call made later would fill the pointer in over the
    // wrapper, and the counting would stop.
    MeasureOnce("");  // so that the pointer holds msvcrt's function, not the finder
    return &_imp___vscprintf;
  }
  return ImportSlot(kHooks[which].dll, kHooks[which].name);
}

}  // namespace

ImportCounter::ImportCounter() {
  complete_ = true;
  for (int i = 0; i < kCountedFunctions; ++i) {
    void** slot = SlotOf(static_cast<CountedFunction>(i));
    g_slotsPatched[i] = slot;
    if (slot == nullptr) {
      complete_ = false;
      continue;
    }
    // Saved before the wrapper goes in, since the wrapper calls through g_original from its first
    // call on.
    g_original[i] = *slot;
    WriteSlot(slot, kHooks[i].wrapper);
  }
  // Drops what an earlier counter left, and any call counted while the later slots were still
  // being patched.
  Reset();
}

ImportCounter::~ImportCounter() {
  for (int i = 0; i < kCountedFunctions; ++i) {
    if (g_slotsPatched[i] != nullptr) {
      WriteSlot(g_slotsPatched[i], g_original[i]);
      g_slotsPatched[i] = nullptr;
    }
  }
}

void ImportCounter::Reset() {
  for (long& calls : g_calls) {
    calls = 0;
  }
}

// A copy in a plain array: later calls do not change it, and taking it allocates nothing that
// would itself be counted.
CallCounts ImportCounter::Counts() const {
  CallCounts counts;
  for (int i = 0; i < kCountedFunctions; ++i) {
    counts.calls[i] = g_calls[i];
  }
  return counts;
}

void ReportCounts(std::FILE* out, const char* name, const CallCounts& counts) {
  std::fprintf(out, "  %-34s", name);
  bool any = false;
  for (int i = 0; i < kCountedFunctions; ++i) {
    if (counts.calls[i] != 0) {
      std::fprintf(out, " %s %ld", kCountedNames[i], counts.calls[i]);
      any = true;
    }
  }
  std::fprintf(out, "%s\n", any ? "" : " none");
}

}  // namespace bench
