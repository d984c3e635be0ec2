// The native build links the library in (its stand-in's system calls under it): the table holds
// the linked-in exports, and there is nothing to load that could fail.
#include "library.h"

namespace blctl {
namespace {

LibraryFunctions g_functions;

}  // namespace

bool LoadLibraryFunctions(std::string*, unsigned long*) {
#define BLCTL_LINKED_IN(name, unprefixed, ordinal) g_functions.unprefixed = &::name;
  BLAPI_EXPORTS(BLCTL_LINKED_IN)
#undef BLCTL_LINKED_IN
  return true;
}

const LibraryFunctions& Blapi() { return g_functions; }

}  // namespace blctl
