#include "erp/Dbf.h"

#include "erp/ErpPaths.h"
#include "persist/Text.h"

#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool OpensForWriting(const char* access)
{
    return std::strpbrk(access, "wa+") != nullptr;
}

// The table library seeks before every record it reads. Through stdio each
// of those seeks costs a system call even when the file is already there,
// which dominates reading a large table; the file object below remembers
// its position and seeks only when the position changes.
struct TReadFile
{
    FILE* File;
    SAOffset Pos;
};

TReadFile* Of(SAFile file)
{
    return reinterpret_cast<TReadFile*>(file);
}

FILE* OpenFile(const char* name, const char* access)
{
    if (FILE* f = std::fopen(name, access))
        return f;
    // The library opens name.dbf, then name.DBF (and the code page files
    // beside them). An ERP share keeps its own spelling, e.g. Dokument.Dbf,
    // so a name that does not open as given is looked up without regard to
    // letter case.
    std::filesystem::path path(name);
    std::filesystem::path found = FindEntryNoCase(path.parent_path(), path.filename().string());
    return found.empty() ? nullptr : std::fopen(found.c_str(), access);
}

SAFile Open(const char* name, const char* access)
{
    if (OpensForWriting(access))
        return nullptr;
    FILE* f = OpenFile(name, access);
    if (!f)
        return nullptr;
    std::setvbuf(f, nullptr, _IOFBF, 64 * 1024);
    return reinterpret_cast<SAFile>(new TReadFile{f, 0});
}

SAOffset Read(void* buffer, SAOffset size, SAOffset count, SAFile file)
{
    TReadFile* f = Of(file);
    size_t read = std::fread(buffer, size, count, f->File);
    if (read == count) {
        f->Pos += size * count;
    } else {
        long pos = std::ftell(f->File);
        f->Pos = pos < 0 ? 0 : static_cast<SAOffset>(pos);
    }
    return read;
}

SAOffset Write(void*, SAOffset, SAOffset, SAFile)
{
    return 0;
}

SAOffset Seek(SAFile file, SAOffset offset, int whence)
{
    TReadFile* f = Of(file);
    if (whence == SEEK_SET && offset == f->Pos)
        return 0;
    if (std::fseek(f->File, static_cast<long>(offset), whence) != 0)
        return static_cast<SAOffset>(-1);
    long pos = std::ftell(f->File);
    f->Pos = pos < 0 ? 0 : static_cast<SAOffset>(pos);
    return 0;
}

SAOffset Tell(SAFile file)
{
    return Of(file)->Pos;
}

int Flush(SAFile file)
{
    return std::fflush(Of(file)->File);
}

int Close(SAFile file)
{
    TReadFile* f = Of(file);
    int result = std::fclose(f->File);
    delete f;
    return result;
}

// Read errors of a damaged table are handled by the callers (a record that
// cannot be read ends the table); the library's text for them goes nowhere.
void IgnoreError(const char*) {}

SAHooks ReadOnlyHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = Open;
    hooks.FRead = Read;
    hooks.FWrite = Write;
    hooks.FSeek = Seek;
    hooks.FTell = Tell;
    hooks.FFlush = Flush;
    hooks.FClose = Close;
    hooks.Error = IgnoreError;
    return hooks;
}

// The table library only says that a file did not open; this looks at the
// file's header itself to say why.
std::string UnreadableReason(const std::filesystem::path& file)
{
    FILE* f = OpenFile(file.c_str(), "rb");
    if (!f)
        return errno == EACCES ? std::string("keine Leseberechtigung")
                               : std::string("die Datei lässt sich nicht öffnen (") +
                                     std::strerror(errno) + ")";
    constexpr int HeaderSize = 32;
    unsigned char header[HeaderSize];
    const size_t got = std::fread(header, 1, HeaderSize, f);
    struct stat st;
    const long long size = ::fstat(fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    std::fclose(f);
    const std::string prefix = "keine lesbare dBase-Tabelle: ";
    if (got < HeaderSize)
        return prefix + "die Datei hat nur " + std::to_string(got) +
               " Bytes, der Tabellenkopf braucht " + std::to_string(HeaderSize);
    const int headerLength = header[8] | header[9] << 8;
    const int recordLength = header[10] | header[11] << 8;
    if (headerLength <= HeaderSize || recordLength < 1)
        return prefix + "der Tabellenkopf ist ungültig";
    if (size >= 0 && headerLength > size)
        return prefix + "der Tabellenkopf nennt " + std::to_string(headerLength) +
               " Bytes, die Datei hat nur " + std::to_string(size);
    return prefix + "die Feldbeschreibungen sind ungültig";
}

DBFHandle H(void* handle)
{
    return static_cast<DBFHandle>(handle);
}

} // namespace

TDbfTable::TDbfTable(const std::filesystem::path& file)
{
    SAHooks hooks = ReadOnlyHooks();
    FHandle = DBFOpenLL(file.c_str(), "rb", &hooks);
    if (!FHandle) {
        FOpenError = UnreadableReason(file);
        return;
    }
    // The header's record count is not trusted beyond the records the file
    // holds: a damaged header claiming two thousand million records would
    // otherwise keep every reader busy for hours.
    DBFHandle h = H(FHandle);
    struct stat st;
    // The header's count as it stands (32 bits); the library caps it at
    // the greatest int.
    unsigned char count[4];
    FClaimed =
        ::pread(fileno(Of(h->fp)->File), count, 4, 4) == 4
            ? count[0] | count[1] << 8 | count[2] << 16 | static_cast<uint32_t>(count[3]) << 24
            : static_cast<unsigned long long>(std::max(h->nRecords, 0));
    if (h->nRecordLength > 0 && ::fstat(fileno(Of(h->fp)->File), &st) == 0 &&
        st.st_size > h->nHeaderLength) {
        long long fits = (static_cast<long long>(st.st_size) - h->nHeaderLength) / h->nRecordLength;
        FRecordLimit = static_cast<int>(std::min<long long>(std::max(h->nRecords, 0), fits));
    }
}

std::string TDbfTable::Damage() const
{
    if (!FHandle || FClaimed <= static_cast<unsigned long long>(FRecordLimit))
        return {};
    return "der Kopf nennt " + std::to_string(FClaimed) + " Datensätze, die Datei enthält " +
           (FRecordLimit == 0 ? std::string("keinen") : "nur " + std::to_string(FRecordLimit));
}

TDbfTable::~TDbfTable()
{
    if (FHandle)
        DBFClose(H(FHandle));
}

int TDbfTable::RecordCount() const
{
    return FRecordLimit;
}

int TDbfTable::FieldIndex(const char* name) const
{
    return FHandle ? DBFGetFieldIndex(H(FHandle), name) : -1;
}

bool TDbfTable::Read(int record, int field, std::string& value) const
{
    value.clear();
    if (!FHandle || record < 0 || record >= FRecordLimit)
        return false;
    if (field < 0)
        return true;
    DBFHandle h = H(FHandle);
    if (field >= h->nFields)
        return false;
    // The field's bytes straight from the record the library keeps loaded
    // (read once for all its fields), as its string reading would give them:
    // up to a NUL byte, blanks trimmed. Reading them through it copies and
    // trims every field again, a fifth of loading a large table.
    const char* tuple = DBFReadTuple(h, record);
    if (!tuple)
        return false;
    std::string_view bytes(tuple + h->panFieldOffset[field],
                           static_cast<size_t>(h->panFieldSize[field]));
    bytes = bytes.substr(0, bytes.find('\0'));
    // Into value's own storage: a table read reuses one string per field.
    value.assign(TrimView(bytes));
    return true;
}

bool TDbfTable::IsDeleted(int record) const
{
    return FHandle && record >= 0 && record < FRecordLimit &&
           DBFIsRecordDeleted(H(FHandle), record);
}
