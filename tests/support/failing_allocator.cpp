/*
 * Swaps in an allocator that returns null, and restores the previous one on destruction.
 */
#include "support/failing_allocator.h"

namespace {

void* NoMemory(size_t /*size*/) { return nullptr; }

}  // namespace

LinkAllocationFailure::LinkAllocationFailure() : previous_(ReplaceLinkAllocator(NoMemory)) {}

LinkAllocationFailure::~LinkAllocationFailure() { ReplaceLinkAllocator(previous_); }
