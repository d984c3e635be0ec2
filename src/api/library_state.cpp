#include "api/library_state.h"

#include "manager/manager_link.h"

#include <new>

namespace {

HINSTANCE g_module = nullptr;
ManagerLink* g_link = nullptr;
LONG g_attachCount = 0;

}  // namespace

void RecordProcessAttach(HINSTANCE module) {
  if (g_attachCount == 0) {
    // A failed allocation leaves the pointer null; the exports do not depend on it (see Link).
    g_link = new (std::nothrow) ManagerLink;
    g_module = module;
  }
  ++g_attachCount;
}

void RecordProcessDetach() {
  LONG before = g_attachCount--;
  if (before == 1 && g_link != nullptr) {
    delete g_link;
    g_link = nullptr;
  }
}

HINSTANCE LibraryModule() { return g_module; }

ManagerLink* LibraryManagerLink() { return g_link; }

LONG LibraryAttachCount() { return g_attachCount; }

const ManagerLink& Link() {
  // Constant-initialised and without state, so it needs no guard and is safe from any thread.
  static const ManagerLink fallback{};
  return g_link != nullptr ? *g_link : fallback;
}
