#pragma once

#include "persist/ObjectPool.h"
#include "persist/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TNoxPersistent;
class TNoxWriteReader;

// The CRC-32 register (reflected, polynomial 0xEDB88320, starting at
// 0xFFFFFFFF, no final inversion) over a class name; with upper, the letters
// a-z count as A-Z. Usable at compile time, so that class IDs cost nothing
// when objects are read and written.
constexpr uint32_t NoxClassNameCrc(std::string_view name, bool upper)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// The class of a persistent object as the stream knows it: its name (which
// identifies it in streams), its parent (for its level) and how to build an
// empty instance for Load. Abstract classes have no factory.
struct TNoxClass
{
    using TFactory = std::unique_ptr<TNoxPersistent> (*)();

    constexpr TNoxClass(const char* name, const TNoxClass* parent, TFactory create)
        : Name(name), Parent(parent), Create(create), FNameCrc(NoxClassNameCrc(name, false)),
          FUpperNameCrc(NoxClassNameCrc(name, true))
    {}

    const char* Name;
    const TNoxClass* Parent; // none for TNoxPersistent itself
    TFactory Create;

    // The checksums over the name as written / upper-cased (NoxClassNameCrc),
    // computed with the class record. The upper-case one is the class ID
    // written to streams.
    uint32_t ClassNameCrc() const { return FNameCrc; }
    uint32_t UpperClassNameCrc() const { return FUpperNameCrc; }
    // Steps between this class and TNoxPersistent (TNoxPersistent is 0).
    int Level() const;
    bool InheritsFrom(const TNoxClass& ancestor) const;

private:
    uint32_t FNameCrc;
    uint32_t FUpperNameCrc;
};

// The same register over any bytes, computed at run time (with zlib).
uint32_t NoxNameCrc(const std::string& bytes);

// Declares the class record of a persistent class; NOX_DEFINE_CLASS in the
// .cpp defines it. NOX_DEFINE_ABSTRACT_CLASS for classes without instances.
#define NOX_DECLARE_CLASS()                                                                        \
public:                                                                                            \
    static const TNoxClass StaticClass;                                                            \
    const TNoxClass& ClassType() const override                                                    \
    {                                                                                              \
        return StaticClass;                                                                        \
    }

#define NOX_DEFINE_CLASS(Class, ParentClass)                                                       \
    const TNoxClass Class::StaticClass{                                                            \
        #Class, &ParentClass::StaticClass,                                                         \
        []() -> std::unique_ptr<TNoxPersistent> { return std::make_unique<Class>(); }};

#define NOX_DEFINE_ABSTRACT_CLASS(Class, ParentClass)                                              \
    const TNoxClass Class::StaticClass{#Class, &ParentClass::StaticClass, nullptr};

// Writes and reads the primitives of the stream format (little-endian,
// unaligned) and whole objects. Every read checks what the stream holds:
// a length or count is never trusted beyond the bytes left in the stream.
class TNoxWriteReader
{
public:
    using TProgress = std::function<void(TNoxWriteReader&, uint8_t)>;

    // Takes the stream over: destroying the reader destroys the stream.
    explicit TNoxWriteReader(std::unique_ptr<TStream> stream);
    // Uses a stream owned by the caller.
    explicit TNoxWriteReader(TStream& stream);
    ~TNoxWriteReader();
    TNoxWriteReader(const TNoxWriteReader&) = delete;
    TNoxWriteReader& operator=(const TNoxWriteReader&) = delete;

    // Move exactly count bytes; fewer is EReadError / EWriteError. Defined
    // here: a file moves millions of values of a few bytes, and with the
    // count known where it is called the copy from or into the stream's
    // window is a single move instead of a call.
    void ReadBuf(void* buffer, size_t count)
    {
        if (count && FStream->Read(buffer, count) != count)
            RaiseReadError();
    }
    void WriteBuf(const void* buffer, size_t count)
    {
        if (count && FStream->Write(buffer, count) != count)
            RaiseWriteError();
    }

    int32_t ReadInteger() { return ReadValue<int32_t>(); }
    void WriteInteger(int32_t value) { WriteBuf(&value, sizeof value); }
    double ReadDouble() { return ReadValue<double>(); }
    void WriteDouble(double value) { WriteBuf(&value, sizeof value); }
    uint8_t ReadByte() { return ReadValue<uint8_t>(); }
    void WriteByte(uint8_t value) { WriteBuf(&value, sizeof value); }
    // Integer byte count, then the bytes as held (UTF-8), no terminator.
    // A negative count or one beyond the bytes left raises EReadError.
    std::string ReadString();
    void ReadString(std::string& target);
    void WriteString(const std::string& text);

    // The class ID (upper-case checksum), then the object's Store. An absent
    // object raises "Versuch ein NIL Objekt im Stream zu speichern" before
    // anything is written.
    void WriteObject(TNoxPersistent* object);
    // A new object owned by the caller, or none for class ID 0. An unknown
    // ID raises "Versuch eine nicht beim Streamingsystem registrierte Klasse
    // zu laden!"; objects nested deeper than MaxObjectNesting raise
    // EReadError. Errors while building the object are written once as a
    // line on standard error (by the outermost object being read), then
    // passed on.
    std::unique_ptr<TNoxPersistent> ReadObject();
    // ReadObject that also requires the object to be of class T (or none).
    template <class T> std::unique_ptr<T> ReadObjectAs();

    int64_t BytesLeft() const;
    TStream& Stream() { return *FStream; }

    uint8_t LastPercent = 0;
    TProgress OnProgress;

    // No file of the system nests more than a few levels (a list of records).
    static constexpr int MaxObjectNesting = 16;

private:
    template <class T> T ReadValue()
    {
        T value;
        ReadBuf(&value, sizeof value);
        return value;
    }
    [[noreturn]] static void RaiseReadError();
    [[noreturn]] static void RaiseWriteError();

    std::unique_ptr<TStream> FOwned;
    TStream* FStream;
    int FDepth = 0; // objects being read right now, one inside the other
};

// Raised by ReadObjectAs when an object of another class is found.
void NoxRaiseUnexpectedClass(const TNoxPersistent& found, const TNoxClass& expected);

// The version table of a persistent object, one byte per class level. A
// million records each hold one, nearly always of four bytes: up to twelve
// bytes are held in place, a longer table (read from a file) on the heap.
class TVersionTable
{
public:
    TVersionTable() = default;
    TVersionTable(const TVersionTable& other) { Assign(other.data(), other.size()); }
    TVersionTable& operator=(const TVersionTable& other);
    ~TVersionTable() { resize(0); }

    size_t size() const { return FSize; }
    char* data() { return FSize > InlineCapacity ? Heap() : FBytes; }
    const char* data() const { return FSize > InlineCapacity ? Heap() : FBytes; }
    char& operator[](size_t index) { return data()[index]; }
    char operator[](size_t index) const { return data()[index]; }
    // n bytes c.
    void assign(size_t n, char c);
    // Lengthened with bytes c or shortened to n bytes.
    void resize(size_t n, char c = '\0');
    operator std::string() const { return std::string(data(), size()); }

private:
    static constexpr size_t InlineCapacity = 12;
    void Assign(const char* bytes, size_t n);
    char* Heap() const;

    char FBytes[InlineCapacity] = {}; // the bytes, or the heap address
    uint32_t FSize = 0;
};

// Base of every persistent object: an ordered list of entries that it owns
// (unless made a reference list), a version table with one version per
// level of its class hierarchy, and Load/Store on a TNoxWriteReader.
class TNoxPersistent
{
public:
    using TEntryAction = std::function<void(TNoxPersistent*, int)>;
    using TEntryTest = std::function<bool(TNoxPersistent*, int)>;
    using TEntryPredicate = std::function<bool(TNoxPersistent*)>;
    using TEntryCompare = std::function<int(TNoxPersistent*, int)>;
    using TPairCompare = std::function<int(TNoxPersistent*, TNoxPersistent*)>;

    static const TNoxClass StaticClass;

    TNoxPersistent();
    virtual ~TNoxPersistent();
    TNoxPersistent(const TNoxPersistent&) = delete;
    TNoxPersistent& operator=(const TNoxPersistent&) = delete;

    // Every persistent object, record or list, comes from the object pool:
    // the lists hold millions of them.
    static void* operator new(size_t size) { return PoolAllocate(size); }
    static void operator delete(void* object, size_t size) { PoolFree(object, size); }

    virtual const TNoxClass& ClassType() const { return StaticClass; }
    uint32_t ClassNameCrc() const { return ClassType().ClassNameCrc(); }
    uint32_t UpperClassNameCrc() const { return ClassType().UpperClassNameCrc(); }

    // Reads the version header into this (empty) object. Derived classes
    // call the inherited Load first, then read their own fields.
    virtual void Load(TNoxWriteReader& reader);
    // Writes the version header. Derived classes set their version, call the
    // inherited Store, then write their own fields.
    virtual void Store(TNoxWriteReader& writer);

    uint8_t GetClassVersion(const TNoxClass& cls) const;
    void SetClassVersion(const TNoxClass& cls, uint8_t version);

    TVersionTable Versions; // one byte per level
    uint8_t FormatByte = 20;

    // --- the list ---
    int Count() const { return FItems ? static_cast<int>(FItems->size()) : 0; }
    TNoxPersistent* At(int index) const { return (*FItems)[static_cast<size_t>(index)]; }
    template <class T> T* ItemAs(int index) const { return static_cast<T*>(At(index)); }
    int IndexOf(const TNoxPersistent* entry) const;

    // Room for count entries in all, so that a long list grows only once.
    void Reserve(int count);
    void Add(std::unique_ptr<TNoxPersistent> entry);
    void Insert(int index, std::unique_ptr<TNoxPersistent> entry);
    // Takes the entry at index off the list and hands it to the caller.
    std::unique_ptr<TNoxPersistent> Extract(int index);
    // Takes the entry off the list and destroys it (reference lists only
    // forget it). Nothing for an index out of range.
    void DeleteAt(int index);
    // Removes and destroys all entries (reference lists only forget them).
    void Clear();
    void Exchange(int a, int b);

    // A reference list holds entries owned elsewhere; CopyTo fills one.
    bool OwnsEntries() const { return FOwnsEntries; }
    void SetOwnsEntries(bool owns) { FOwnsEntries = owns; }
    void AddReference(TNoxPersistent* entry);

    void ForEach(const TEntryAction& action, bool forward = true);
    TNoxPersistent* FirstThat(const TEntryTest& test);
    TNoxPersistent* LastThat(const TEntryPredicate& test);
    void DeleteWhere(const TEntryTest& test);
    // An entry taken off the list with the index it had.
    struct TTakenEntry
    {
        int Index = 0;
        std::unique_ptr<TNoxPersistent> Entry;
    };
    // Takes the matching entries off the list in one pass and hands them
    // to the caller in list order, each with its index before the call
    // (owning lists only).
    std::vector<TTakenEntry> ExtractWhere(const TEntryPredicate& test);
    // Puts taken entries back in one pass: each ends up at its Index, which
    // the entries must give in ascending order (as ExtractWhere answers
    // them); an index beyond the end appends. The vector's entries are
    // moved into the list.
    void InsertTaken(std::vector<TTakenEntry>& taken);
    // Binary search over a list sorted by the key Compare uses. Compare
    // answers negative when the key sorts before the entry.
    TNoxPersistent* Search(const TEntryCompare& compare);
    bool SearchIndex(const TEntryCompare& compare, int& index);
    // The same halving with any callable taking (entry, index), called
    // directly rather than through a std::function: for hot paths.
    template <class Compare> bool SearchIndexBy(const Compare& compare, int& index) const;
    void SortBy(const TPairCompare& compare);
    // Appends every entry to dest (a reference list), sharing the entries.
    void CopyTo(TNoxPersistent* dest, bool clearFirst);

protected:
    // The entries. Records hold none, so the vector is made with the first
    // entry; the const form of an entry-less list is an empty vector.
    std::vector<TNoxPersistent*>& Entries();
    const std::vector<TNoxPersistent*>& Entries() const;

private:
    void QuickSort(int lo, int hi, const TPairCompare& compare);
    std::unique_ptr<std::vector<TNoxPersistent*>> FItems;
    bool FOwnsEntries = true;
};

template <class T> std::unique_ptr<T> TNoxWriteReader::ReadObjectAs()
{
    std::unique_ptr<TNoxPersistent> object = ReadObject();
    if (!object)
        return nullptr;
    if (!object->ClassType().InheritsFrom(T::StaticClass))
        NoxRaiseUnexpectedClass(*object, T::StaticClass);
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

template <class Compare>
bool TNoxPersistent::SearchIndexBy(const Compare& compare, int& index) const
{
    index = 0;
    if (Count() == 0)
        return false;
    int lo = 0, hi = Count() - 1, mid = (Count() - 1) / 2;
    while (lo < hi) {
        int r = compare(At(mid), mid);
        index = mid;
        if (r == 0)
            return true;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
        mid = lo + (hi - lo) / 2;
    }
    if (lo == hi) {
        int r = compare(At(lo), lo);
        if (r == 0) {
            index = lo;
            return true;
        }
        index = r > 0 ? lo + 1 : lo;
    }
    return false;
}

// --- the stream class registry ---

struct TClassListItem
{
    const TNoxClass* Class;
    uint32_t NameCrc;
    uint32_t UpperNameCrc;
};

// Registers the class and its ancestors down to TNoxPersistent. A different
// class with the same name but for case raises EAbort (a programming error).
void RegisterStreamClass(const TNoxClass& cls);
const TNoxClass* FindStreamClass(const std::string& name);
const TNoxClass* FindStreamClassById(uint32_t id);

const std::vector<const TNoxClass*>& StreamClasses();
// The registered classes sorted by their checksums (unsigned ascending).
const std::vector<TClassListItem>& ItemsByNameCrc();
const std::vector<TClassListItem>& ItemsByUpperNameCrc();

// Start and stop of the library: log file, log lines and registry. Without
// createLogFile the log file is left as it is and appended to.
void NoxStreamsInitialize(bool createLogFile = true);
void NoxStreamsFinalize();
