#include "api/library_state.h"

#include "manager/manager_link.h"
#include "text/resource_module.h"

#include <new>  // placement new only: the library has no operator new of its own
#include <stdlib.h>

namespace {

ManagerLink* g_link = nullptr;
LONG g_attachCount = 0;
// The ManagerLink, the library's one heap object, lives on the C library's heap (msvcrt.dll on
// Windows), which needs no C++ run-time support. It is a heap object, not plain functions,
// because the load's contract is one link created at attach and freed at detach; the allocator
// can be replaced so that a test can see a failed allocation change nothing.
LinkAllocator g_allocateLink = malloc;

ManagerLink* CreateLink() {
  void* storage = g_allocateLink(sizeof(ManagerLink));
  return storage != nullptr ? new (storage) ManagerLink : nullptr;
}

void DestroyLink(ManagerLink* link) {
  link->~ManagerLink();
  free(link);
}

}  // namespace

void RecordProcessAttach(HINSTANCE module) {
  if (g_attachCount == 0) {
    // A failed allocation leaves the pointer null; the exports do not depend on it (see Link).
    g_link = CreateLink();
    // The text class loads its resource strings from the DLL's own module unless given another.
    SetDefaultResourceModule(module);
  }
  ++g_attachCount;
}

void RecordProcessDetach() {
  LONG before = g_attachCount--;
  if (before == 1 && g_link != nullptr) {
    DestroyLink(g_link);
    g_link = nullptr;
  }
}

HINSTANCE LibraryModule() { return DefaultResourceModule(); }

ManagerLink* LibraryManagerLink() { return g_link; }

LONG LibraryAttachCount() { return g_attachCount; }

LinkAllocator ReplaceLinkAllocator(LinkAllocator replacement) {
  LinkAllocator previous = g_allocateLink;
  g_allocateLink = replacement;
  return previous;
}

const ManagerLink& Link() {
  // Constant-initialised and without state, so it needs no guard and is safe from any thread.
  static const ManagerLink fallback{};
  return g_link != nullptr ? *g_link : fallback;
}
