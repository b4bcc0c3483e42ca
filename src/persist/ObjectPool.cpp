#include "persist/ObjectPool.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UsePool = false;
#else
constexpr bool UsePool = true;
#endif

constexpr size_t Granule = 16;
constexpr size_t BlockSize = size_t{2} << 20; // one huge page on x86-64

struct TFreePiece
{
    TFreePiece* Next;
};

class TPool
{
public:
    void* Allocate(size_t size)
    {
        const size_t kind = KindOf(size);
        std::lock_guard<std::mutex> lock(FMutex);
        if (TFreePiece* piece = FFree[kind]) {
            FFree[kind] = piece->Next;
            return piece;
        }
        const size_t bytes = kind * Granule;
        if (static_cast<size_t>(FEnd - FNext) < bytes)
            NewBlock();
        void* piece = FNext;
        FNext += bytes;
        return piece;
    }

    void Free(void* piece, size_t size) noexcept
    {
        const size_t kind = KindOf(size);
        std::lock_guard<std::mutex> lock(FMutex);
        FFree[kind] = new (piece) TFreePiece{FFree[kind]};
    }

private:
    static size_t KindOf(size_t size) { return (size + Granule - 1) / Granule; }

    // A block aligned to its size, so that it can be one huge page. The rest
    // of the previous block (less than the largest piece) is left unused.
    void NewBlock()
    {
        void* mapped = ::mmap(nullptr, 2 * BlockSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        auto* raw = static_cast<char*>(mapped);
        auto address = reinterpret_cast<uintptr_t>(raw);
        char* block = raw + (BlockSize - address % BlockSize) % BlockSize;
        if (block > raw)
            ::munmap(raw, static_cast<size_t>(block - raw));
        if (char* tail = block + BlockSize; tail < raw + 2 * BlockSize)
            ::munmap(tail, static_cast<size_t>(raw + 2 * BlockSize - tail));
        // Only advice: without transparent huge pages the block works with
        // normal pages.
        ::madvise(block, BlockSize, MADV_HUGEPAGE);
        FNext = block;
        FEnd = block + BlockSize;
    }

    std::mutex FMutex;
    std::array<TFreePiece*, PoolLargestPiece / Granule + 1> FFree{};
    char* FNext = nullptr;
    char* FEnd = nullptr;
};

TPool& Pool()
{
    // Never destroyed: objects of global lists may be freed after the
    // static objects of this file are gone.
    static TPool* pool = new TPool;
    return *pool;
}

} // namespace

void* PoolAllocate(size_t size)
{
    if (!UsePool || size > PoolLargestPiece)
        return ::operator new(size);
    return Pool().Allocate(size);
}

void PoolFree(void* piece, size_t size) noexcept
{
    if (!piece)
        return;
    if (!UsePool || size > PoolLargestPiece)
        ::operator delete(piece, size);
    else
        Pool().Free(piece, size);
}
