/*
 * Host stand-in: movable global memory. Handles are tokens, not addresses: only GlobalLock turns
 * one into the block's address. Valid C, because the public header includes it in native builds.
 */
#ifndef BLAPI_STAND_IN_WIN32_MEMORY_H
#define BLAPI_STAND_IN_WIN32_MEMORY_H

#include <stddef.h>

#include "win32_types.h"

typedef HANDLE HGLOBAL;
typedef size_t SIZE_T;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A movable block of `bytes` bytes, zero-filled with GMEM_ZEROINIT; null when the system refuses.
 * Only movable blocks are modelled: a request without GMEM_MOVEABLE is refused. A block of 0
 * bytes is a discarded block, which exists but cannot be locked.
 */
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);

/*
 * Gives the block `bytes` bytes under the same handle, keeping the bytes both sizes share. With
 * GMEM_MOVEABLE the block always moves, locked or not, so every address from an earlier
 * GlobalLock is stale; bytes added are zero with GMEM_ZEROINIT and not cleared otherwise. Without
 * GMEM_MOVEABLE it may only shrink. A size of 0 discards an unlocked block and fails on a locked
 * one. Null on failure, leaving the block as it was.
 */
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);

/* The block's address, counting one more lock; null for a discarded block or a bad handle. */
LPVOID WINAPI GlobalLock(HGLOBAL memory);

/* Counts one lock less: nonzero while the block stays locked, 0 once unlocked or if it was not. */
BOOL WINAPI GlobalUnlock(HGLOBAL memory);

/* Frees the block, locked or not: null on success, the handle back for a handle not in use. */
HGLOBAL WINAPI GlobalFree(HGLOBAL memory);

#ifdef __cplusplus
}
#endif

#endif /* BLAPI_STAND_IN_WIN32_MEMORY_H */
