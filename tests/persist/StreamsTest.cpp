/*
 * Checks the buffered file stream against the in-memory stream, with values written and read
 * through the same TNoxWriteReader. It covers equal bytes on disk, reads that cross buffer
 * boundaries, length checks on texts, reads and writes mixed at one position, and errors on open
 * and on write. Each test works in its own temporary directory. The reader either borrows a stream
 * or is handed one in a unique_ptr to own. Sizes are compared before Close, so Size must already
 * count bytes that are still waiting in the buffer.
 */
#include "persist/Streams.h"
#include "TestSupport.h"
#include "persist/Errors.h"
#include "persist/NoxStreams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string FileBytes(const std::filesystem::path& path)
{
    // Binary mode keeps every byte unchanged, and the two istreambuf iterators copy the whole
    // file; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Primitives of every size, a text longer than the file buffer and many
// small values, so that buffer boundaries fall inside values.
void WriteSample(TNoxWriteReader& w)
{
    // The text has 100003 characters, so it spans several buffer fills.
    w.WriteString(std::string(100000, 'x') + "end");
    for (int i = 0; i < 50000; ++i) {
        w.WriteByte(static_cast<uint8_t>(i));
        // The largest product, 49999 * 7919 = 395942081, still fits a 32-bit int, so the values
        // read back can be compared exactly.
        w.WriteInteger(i * 7919);
        w.WriteDouble(i / 3.0);
        // Every third string (i = 0, 3, 6, ...) is empty, so zero lengths fall between the other
        // values.
        w.WriteString(i % 3 ? "P" + std::to_string(i) : "");
    }
}

void CheckSample(TNoxWriteReader& r)
{
    ASSERT_EQ(r.ReadString(), std::string(100000, 'x') + "end");
    for (int i = 0; i < 50000; ++i) {
        ASSERT_EQ(r.ReadByte(), static_cast<uint8_t>(i));
        ASSERT_EQ(r.ReadInteger(), i * 7919);
        ASSERT_EQ(r.ReadDouble(), i / 3.0);
        ASSERT_EQ(r.ReadString(), i % 3 ? "P" + std::to_string(i) : "");
    }
    // The reader must have consumed exactly what the writer produced, with nothing left over.
    EXPECT_EQ(r.BytesLeft(), 0);
}

TEST(FileStream, WritesTheBytesAMemoryStreamHoldsAndReadsThemBack)
{
    TTempDir dir;
    TMemoryStream memory;
    {
        TNoxWriteReader w(memory);
        WriteSample(w);
    }
    {
        TFileStream file(dir / "sample.bin", TFileStream::TMode::Create);
        TNoxWriteReader w(file);
        WriteSample(w);
        // This is checked before Close, so the file's size must already include the bytes still in
        // its buffer.
        EXPECT_EQ(file.Size(), static_cast<int64_t>(memory.Bytes().size()));
        file.Close();
    }
    EXPECT_EQ(FileBytes(dir / "sample.bin"), memory.Bytes());

    // A fresh stream is opened for reading and handed to the reader to own.
    TNoxWriteReader r(std::make_unique<TFileStream>(dir / "sample.bin", TFileStream::TMode::Read));
    EXPECT_EQ(r.Stream().Size(), static_cast<int64_t>(memory.Bytes().size()));
    CheckSample(r);
    char extra;
    // One byte past the end must raise EReadError rather than return a short read.
    EXPECT_THROW(r.ReadBuf(&extra, 1), EReadError);
}

// A text's length is checked against the bytes left, whether the text lies
// within the bytes already read ahead or reaches beyond them.
TEST(FileStream, TextLengthIsCheckedAgainstTheBytesLeft)
{
    // Declared is the length written before the text, Present is the number of bytes that follow
    // it, and Reads says whether ReadString must succeed. A length of 70000 reaches beyond the
    // bytes read ahead, and -1 is a negative length that must be refused.
    struct TCase
    {
        int32_t Declared;
        size_t Present;
        bool Reads;
    } cases[] = {
        {0, 0, true},         {3, 3, true},          {4, 3, false},  {3, 10, true},
        {70000, 70000, true}, {70000, 69999, false}, {-1, 5, false},
    };
    TTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Declared) + " declared, " + std::to_string(c.Present) +
                     " present");
        const auto path = dir / "text.bin";
        {
            TFileStream file(path, TFileStream::TMode::Create);
            TNoxWriteReader w(file);
            // On the wire a text is this integer length followed by raw bytes. Writing the two
            // apart lets the length disagree with the bytes that are present.
            w.WriteInteger(c.Declared);
            std::string bytes(c.Present, 'a');
            w.WriteBuf(bytes.data(), bytes.size());
            file.Close();
        }
        TNoxWriteReader r(std::make_unique<TFileStream>(path, TFileStream::TMode::Read));
        if (c.Reads)
            EXPECT_EQ(r.ReadString(), std::string(static_cast<size_t>(c.Declared), 'a'));
        else
            EXPECT_THROW(r.ReadString(), EReadError);
    }
}

TEST(FileStream, ReadsWhatItHasWrittenAndWritesAtThePositionReadTo)
{
    TTempDir dir;
    TFileStream file(dir / "mixed.bin", TFileStream::TMode::Create);
    ASSERT_EQ(file.Write("abcdefgh", 8), 8u);
    // Trace: after abcdefgh, reading two bytes leaves the position at 2 and XY overwrites cd. The
    // read of 10 then returns only the 4 bytes efgh. Writing 0123 at 6 replaces gh and grows the
    // file to 10 bytes.
    file.Seek(0);
    char two[3] = {};
    ASSERT_EQ(file.Read(two, 2), 2u);
    EXPECT_STREQ(two, "ab");
    // The read filled the buffer ahead; the write must land at position 2.
    ASSERT_EQ(file.Write("XY", 2), 2u);
    EXPECT_EQ(file.Position(), 4);
    char rest[11] = {};
    EXPECT_EQ(file.Read(rest, 10), 4u); // fewer bytes than asked at the end
    EXPECT_STREQ(rest, "efgh");
    EXPECT_EQ(file.Size(), 8);
    file.Seek(6);
    file.Write("0123", 4);
    EXPECT_EQ(file.Size(), 10);
    file.Close();
    EXPECT_EQ(FileBytes(dir / "mixed.bin"), "abXYef0123");
}

TEST(FileStream, FailuresToOpenAndToWriteAreRaised)
{
    TTempDir dir;
    // Opening a missing file for reading, and creating one in a directory that does not exist,
    // both raise EFOpenError.
    EXPECT_THROW(TFileStream(dir / "missing.bin", TFileStream::TMode::Read), EFOpenError);
    EXPECT_THROW(TFileStream(dir / "no" / "dir.bin", TFileStream::TMode::Create), EFOpenError);

    // /dev/full opens but fails every write; where it does not exist, the rest of the test is
    // skipped.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    {
        // Small writes wait in the buffer; the failure shows when they are
        // passed on.
        auto full = std::make_unique<TFileStream>("/dev/full", TFileStream::TMode::Create);
        EXPECT_EQ(full->Write("line\r\n", 6), 6u);
        EXPECT_THROW(full->Flush(), EWriteError);
        EXPECT_THROW(full->Close(), EWriteError);
    }
    {
        TFileStream full("/dev/full", TFileStream::TMode::Create);
        TNoxWriteReader w(full);
        // A text of 1 MiB is larger than the buffer, so the write reaches /dev/full inside
        // WriteString and throws there.
        EXPECT_THROW(w.WriteString(std::string(1 << 20, 'x')), EWriteError);
    }
}

} // namespace
