#include "persist/ObjectPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct TPiece
{
    unsigned char* Bytes;
    size_t Size;
};

// Fills every piece with its own byte; a piece that overlaps another, or
// one handed out twice, shows as a changed byte.
void FillAndCheck(const std::vector<TPiece>& pieces)
{
    for (size_t i = 0; i < pieces.size(); ++i)
        std::memset(pieces[i].Bytes, static_cast<int>(i % 251), pieces[i].Size);
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t b = 0; b < pieces[i].Size; ++b)
            ASSERT_EQ(pieces[i].Bytes[b], i % 251) << "piece " << i << " byte " << b;
}

TEST(ObjectPool, PiecesOfAllSizesAreSeparateAndReusedAfterFree)
{
    std::vector<TPiece> pieces;
    // More than one block of 2 MiB, sizes across the pooled range and above.
    for (int round = 0; round < 40; ++round)
        for (size_t size = 1; size <= PoolLargestPiece + 64; size += 7)
            pieces.push_back({static_cast<unsigned char*>(PoolAllocate(size)), size});
    FillAndCheck(pieces);
    for (const TPiece& p : pieces)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.Bytes) % alignof(std::max_align_t), 0u);

    // Every other piece freed and asked for again: the new ones must not
    // overlap the pieces still held.
    for (size_t i = 0; i < pieces.size(); i += 2)
        PoolFree(pieces[i].Bytes, pieces[i].Size);
    for (size_t i = 0; i < pieces.size(); i += 2)
        pieces[i].Bytes = static_cast<unsigned char*>(PoolAllocate(pieces[i].Size));
    FillAndCheck(pieces);
    for (const TPiece& p : pieces)
        PoolFree(p.Bytes, p.Size);
}

} // namespace
