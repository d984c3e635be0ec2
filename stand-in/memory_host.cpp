// Host stand-in for the Win32 global-memory calls, with the test control of memory_control.h.
//
// Each block lives in its own malloc'ed area of exactly its size, so that AddressSanitizer sees
// every byte read or written past its end, and every reallocation moves it to a new area and frees
// the old one, so that an address kept across a reallocation is a use after free.
#include "memory_control.h"
#include "stand_in.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// A 32-bit process cannot find room for a block this large; the stand-in refuses it as Windows
// does there, so that tests of a refused allocation behave alike on both builds.
constexpr SIZE_T kLargestBlock = 0x3FFFFFFF;

// Bytes a growth without GMEM_ZEROINIT adds are left as they come; this pattern makes them show.
constexpr unsigned char kUnclearedByte = 0xCD;

struct Block {
  unsigned char* bytes = nullptr;  // null for a block of 0 bytes (discarded)
  SIZE_T size = 0;
  unsigned locks = 0;
};

struct State {
  std::mutex mutex;
  std::map<std::uintptr_t, Block> blocks;
  std::uintptr_t lastToken = 0;
};

State& Host() {
  static State state;
  return state;
}

// Handles are small multiples of 8 above 64 KiB: never a mapped address, never given out twice.
HGLOBAL HandleOf(std::uintptr_t token) { return reinterpret_cast<HGLOBAL>(0x10000 + token * 8); }

// The token behind a handle; 0 for a value that was never a handle.
std::uintptr_t TokenOf(HGLOBAL handle) {
  auto value = reinterpret_cast<std::uintptr_t>(handle);
  return value < 0x10008 || value % 8 != 0 ? 0 : (value - 0x10000) / 8;
}

Block* Lookup(State& state, HGLOBAL handle) {
  auto found = state.blocks.find(TokenOf(handle));
  return found == state.blocks.end() ? nullptr : &found->second;
}

unsigned char* NewArea(SIZE_T size) {
  if (size == 0) {
    return nullptr;
  }
  auto* area = static_cast<unsigned char*>(std::malloc(size));
  if (area == nullptr) {
    std::abort();  // the stand-in refuses large blocks before it asks malloc
  }
  return area;
}

}  // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (platform_host::CallFails(platform_test::Call::GlobalAlloc) || (flags & GMEM_MOVEABLE) == 0 ||
      bytes > kLargestBlock) {
    return nullptr;
  }
  Block block;
  block.size = bytes;
  block.bytes = NewArea(bytes);
  if (block.bytes != nullptr) {
    std::memset(block.bytes, (flags & GMEM_ZEROINIT) != 0 ? 0 : kUnclearedByte, bytes);
  }
  std::uintptr_t token = ++state.lastToken;
  state.blocks[token] = block;
  return HandleOf(token);
}

extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  bool planned = platform_host::CallFails(platform_test::Call::GlobalReAlloc);
  Block* block = Lookup(state, memory);
  if (planned || block == nullptr || bytes > kLargestBlock) {
    return nullptr;
  }
  bool moveable = (flags & GMEM_MOVEABLE) != 0;
  if (bytes == 0) {
    if (block->locks != 0 || !moveable) {
      return nullptr;
    }
    std::free(block->bytes);
    block->bytes = nullptr;
    block->size = 0;
    return memory;
  }
  if (!moveable && bytes > block->size) {
    return nullptr;  // a block that may not move cannot grow here
  }
  unsigned char* area = NewArea(bytes);
  SIZE_T kept = bytes < block->size ? bytes : block->size;
  if (kept != 0) {
    std::memcpy(area, block->bytes, kept);
  }
  std::memset(area + kept, (flags & GMEM_ZEROINIT) != 0 ? 0 : kUnclearedByte, bytes - kept);
  std::free(block->bytes);
  block->bytes = area;
  block->size = bytes;
  return memory;
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL memory) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  bool planned = platform_host::CallFails(platform_test::Call::GlobalLock);
  Block* block = Lookup(state, memory);
  if (planned || block == nullptr || block->bytes == nullptr) {
    return nullptr;
  }
  ++block->locks;
  return block->bytes;
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Lookup(state, memory);
  if (block == nullptr || block->locks == 0) {
    return FALSE;
  }
  --block->locks;
  return block->locks != 0 ? TRUE : FALSE;
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
  if (memory == nullptr) {
    return nullptr;
  }
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Lookup(state, memory);
  if (block == nullptr) {
    return memory;
  }
  std::free(block->bytes);
  state.blocks.erase(TokenOf(memory));
  return nullptr;
}

namespace platform_test {

unsigned LiveBlocks() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  return static_cast<unsigned>(state.blocks.size());
}

SIZE_T BlockSize(HGLOBAL memory) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Lookup(state, memory);
  return block == nullptr ? 0 : block->size;
}

unsigned BlockLockCount(HGLOBAL memory) {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Lookup(state, memory);
  return block == nullptr ? 0 : block->locks;
}

}  // namespace platform_test

void platform_host::ResetMemory() {
  State& state = Host();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (auto& entry : state.blocks) {
    std::free(entry.second.bytes);
  }
  state.blocks.clear();
}
