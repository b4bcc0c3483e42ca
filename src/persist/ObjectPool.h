#pragma once

#include <cstddef>

// Memory for the many small, long-lived objects of the persistent lists (a
// million scans and bookings are loaded at every start). Pieces are cut
// from blocks of 2 MiB that are advised as huge pages: touching fresh memory
// page by page cost more than reading the file. Freed pieces are kept per
// size for the next object of that size and are never given back to the
// system. Sizes above PoolLargestPiece go to the global heap.
//
// Thread-safe. Under AddressSanitizer every request goes to the global heap,
// so that the sanitizer keeps watching these objects.
inline constexpr size_t PoolLargestPiece = 512;

void* PoolAllocate(size_t size);
// size must be the size given to PoolAllocate.
void PoolFree(void* piece, size_t size) noexcept;
