/* A client that imports BLAPI.dll's functions by ordinal only, as older callers do: it is linked
 * against an import library made from a .def whose entries are marked NONAME, so its import
 * table holds ordinals and no names. It first reads its own import table to be sure of that
 * (and of the ordinals), then calls through the entries the loader filled in. Exits 0 when every
 * check holds. */
#include "blapi.h"

#include <stdio.h>
#include <string.h>

#define CHECK(condition)                                 \
  do {                                                   \
    if (!(condition)) {                                  \
      fprintf(stderr, "check failed: %s\n", #condition); \
      return 1;                                          \
    }                                                    \
  } while (0)

/* The ordinals of the functions this program calls, in no particular order. */
static const WORD kCalledOrdinals[] = {2, 100, 106, 107};

static int IsCalledOrdinal(WORD ordinal) {
  size_t i;
  for (i = 0; i < sizeof kCalledOrdinals / sizeof kCalledOrdinals[0]; ++i) {
    if (kCalledOrdinals[i] == ordinal) {
      return 1;
    }
  }
  return 0;
}

/* The number of BLAPI.dll imports, all by one of kCalledOrdinals; -1 when one is by name or by
 * another ordinal, or BLAPI.dll is not imported at all. */
static int CountOrdinalImportsOfBlapi(void) {
  const BYTE* base = (const BYTE*)GetModuleHandleA(NULL);
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY* directory =
      &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const IMAGE_IMPORT_DESCRIPTOR* descriptor =
      (const IMAGE_IMPORT_DESCRIPTOR*)(base + directory->VirtualAddress);
  for (; descriptor->Name != 0; ++descriptor) {
    const IMAGE_THUNK_DATA* thunk;
    int count = 0;
    if (_stricmp((const char*)(base + descriptor->Name), "BLAPI.dll") != 0) {
      continue;
    }
    /* The loader overwrites the first thunks with addresses; the original ones keep the import. */
    thunk = (const IMAGE_THUNK_DATA*)(base + descriptor->OriginalFirstThunk);
    for (; thunk->u1.AddressOfData != 0; ++thunk) {
      if (!IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal) ||
          !IsCalledOrdinal((WORD)IMAGE_ORDINAL(thunk->u1.Ordinal))) {
        return -1;
      }
      ++count;
    }
    return count;
  }
  return -1;
}

int main(void) {
  DWORD version = 0;
  DWORD state = 0xCCCCCCCC;
  CHECK(CountOrdinalImportsOfBlapi() == (int)(sizeof kCalledOrdinals / sizeof kCalledOrdinals[0]));
  CHECK(BlGetApiVersion(&version) == BL_OK);
  CHECK(version == BL_API_VERSION);
  CHECK(BlGetSyncStatus(NULL) == BL_ERR_NULL_ARG);
  CHECK(BlGetCommStatus(3, &state) == BL_ERR_BAD_CONN_TYPE);
  CHECK(BlSetCommStatus(5, 2) == BL_ERR_BAD_CONN_STATE);
  printf("imported %u functions of BLAPI.dll by ordinal alone\n",
         (unsigned)(sizeof kCalledOrdinals / sizeof kCalledOrdinals[0]));
  return 0;
}
