#pragma once

#include "persist/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TNoxPersistent;
class TNoxWriteReader;

// The class of a persistent object as the stream knows it: its name (which
// identifies it in streams), its parent (for its level) and how to build an
// empty instance for Load. Abstract classes have no factory.
struct TNoxClass
{
    const char* Name;
    const TNoxClass* Parent; // none for TNoxPersistent itself
    std::unique_ptr<TNoxPersistent> (*Create)();

    // CRC-32 register over the name as written / upper-cased (a-z only),
    // starting at 0xFFFFFFFF without final inversion. Computed on each call.
    uint32_t ClassNameCrc() const;
    uint32_t UpperClassNameCrc() const;
    // Steps between this class and TNoxPersistent (TNoxPersistent is 0).
    int Level() const;
    bool InheritsFrom(const TNoxClass& ancestor) const;
};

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

    // Move exactly count bytes; fewer is EReadError / EWriteError.
    void ReadBuf(void* buffer, size_t count);
    void WriteBuf(const void* buffer, size_t count);

    int32_t ReadInteger();
    void WriteInteger(int32_t value);
    double ReadDouble();
    void WriteDouble(double value);
    uint8_t ReadByte();
    void WriteByte(uint8_t value);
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
    std::unique_ptr<TStream> FOwned;
    TStream* FStream;
    int FDepth = 0; // objects being read right now, one inside the other
};

// Raised by ReadObjectAs when an object of another class is found.
void NoxRaiseUnexpectedClass(const TNoxPersistent& found, const TNoxClass& expected);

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

    uint8_t FormatByte = 20;
    std::string Versions; // the version table, one byte per level

    // --- the list ---
    int Count() const { return static_cast<int>(FItems.size()); }
    TNoxPersistent* At(int index) const { return FItems[static_cast<size_t>(index)]; }
    template <class T> T* ItemAs(int index) const { return static_cast<T*>(At(index)); }
    int IndexOf(const TNoxPersistent* entry) const;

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
    // Binary search over a list sorted by the key Compare uses. Compare
    // answers negative when the key sorts before the entry.
    TNoxPersistent* Search(const TEntryCompare& compare);
    bool SearchIndex(const TEntryCompare& compare, int& index);
    void SortBy(const TPairCompare& compare);
    // Appends every entry to dest (a reference list), sharing the entries.
    void CopyTo(TNoxPersistent* dest, bool clearFirst);

protected:
    std::vector<TNoxPersistent*> FItems;

private:
    void QuickSort(int lo, int hi, const TPairCompare& compare);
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

// Start and stop of the library: log file, log lines and registry.
void NoxStreamsInitialize();
void NoxStreamsFinalize();
