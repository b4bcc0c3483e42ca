/*
 * Implements the object stream format. Classes register their TNoxClass descriptors.
 * TNoxWriteReader writes each object as its upper-case class-name CRC followed by what the
 * object's Store writes. It reads an object back by looking that CRC up in the registry, creating
 * an instance and calling Load. TNoxPersistent is both the stream base, which keeps one version
 * byte per inheritance level, and a list of child pointers that it either owns or only references.
 * The registry is a process-wide singleton that NoxStreamsInitialize empties, so classes must be
 * registered after that call.
 */
#include "persist/NoxStreams.h"

#include "persist/Errors.h"
#include "persist/Log.h"
#include "persist/Text.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little,
              "the stream format is little-endian and written as the memory holds it");

namespace {

const char* const MsgNilObject = "Versuch ein NIL Objekt im Stream zu speichern";
const char* const MsgUnregistered =
    "Versuch eine nicht beim Streamingsystem registrierte Klasse zu laden!";

// Three views of the registered classes: registration order, used for name lookups, and two copies
// sorted by name CRC and by upper-case-name CRC for binary search.
struct TRegistry
{
    std::vector<const TNoxClass*> Classes;
    std::vector<TClassListItem> ByNameCrc;
    std::vector<TClassListItem> ByUpperNameCrc;
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

// items must be sorted by the member key; lower_bound finds the first item not below id, and only
// an exact match is returned.
const TClassListItem* BinarySearch(const std::vector<TClassListItem>& items, uint32_t id,
                                   uint32_t TClassListItem::*key)
{
    auto it =
        std::lower_bound(items.begin(), items.end(), id,
                         [key](const TClassListItem& item, uint32_t v) { return item.*key < v; });
    return it != items.end() && (*it).*key == id ? &*it : nullptr;
}

} // namespace

uint32_t NoxNameCrc(const std::string& bytes)
{
    uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    // The bitwise complement of zlib's CRC-32 of the bytes, with the CRC started at 0.
    return ~static_cast<uint32_t>(crc);
}

// The number of ancestors: a root class is level 0 and its child is level 1; the version table is
// indexed by this level.
int TNoxClass::Level() const
{
    int level = 0;
    for (const TNoxClass* c = Parent; c; c = c->Parent)
        ++level;
    return level;
}

// A class counts as inheriting from itself.
bool TNoxClass::InheritsFrom(const TNoxClass& ancestor) const
{
    for (const TNoxClass* c = this; c; c = c->Parent)
        if (c == &ancestor)
            return true;
    return false;
}

// --- TNoxWriteReader ---

TNoxWriteReader::TNoxWriteReader(std::unique_ptr<TStream> stream)
    : FOwned(std::move(stream)), FStream(FOwned.get())
{}

TNoxWriteReader::TNoxWriteReader(TStream& stream) : FStream(&stream) {}

TNoxWriteReader::~TNoxWriteReader() = default;

void TNoxWriteReader::RaiseReadError()
{
    throw EReadError("Stream-Lesefehler");
}

void TNoxWriteReader::RaiseWriteError()
{
    throw EWriteError("Stream-Schreibfehler");
}

int64_t TNoxWriteReader::BytesLeft() const
{
    return std::max<int64_t>(0, FStream->Size() - FStream->Position());
}

void TNoxWriteReader::ReadString(std::string& target)
{
    target.clear();
    // The length is a signed 32-bit integer. A negative length, or one longer than both the read
    // window and the bytes left, is rejected before any memory is reserved. For example, n = 5000
    // with 100 bytes left raises EReadError instead of growing the string to 5000.
    int32_t n = ReadInteger();
    // Bytes already in the stream's read window are there for certain; only
    // a longer text needs the stream's size.
    if (n < 0 || (static_cast<size_t>(n) > FStream->ReadAhead() && n > BytesLeft()))
        throw EReadError("Ungültige Textlänge im Stream: " + std::to_string(n));
    target.resize(static_cast<size_t>(n));
    ReadBuf(target.data(), target.size());
}

std::string TNoxWriteReader::ReadString()
{
    std::string s;
    ReadString(s);
    return s;
}

void TNoxWriteReader::WriteString(const std::string& text)
{
    // The counterpart of ReadString: the length as an int32, then the raw bytes with no
    // terminator.
    WriteInteger(static_cast<int32_t>(text.size()));
    WriteBuf(text.data(), text.size());
}

void TNoxWriteReader::WriteObject(TNoxPersistent* object)
{
    if (!object)
        throw EStreamError(MsgNilObject);
    // The upper-case-name CRC identifies the class; FindStreamClassById compares exactly this
    // value in its first pass.
    WriteInteger(static_cast<int32_t>(object->UpperClassNameCrc()));
    object->Store(*this);
}

std::unique_ptr<TNoxPersistent> TNoxWriteReader::ReadObject()
{
    if (OnProgress) {
        // Rounded half up in integers, as lround of position * 100 / size
        // would: this runs once for every object read.
        int64_t size = FStream->Size();
        // Example: position 1 of size 200 gives (200 + 200) / 400 = 1, which is 0.5 rounded up;
        // position 1 of size 3 gives 203 / 6 = 33. OnProgress fires only when the value changes.
        uint8_t percent =
            size > 0 ? static_cast<uint8_t>((FStream->Position() * 200 + size) / (2 * size)) : 0;
        if (percent != LastPercent) {
            LastPercent = percent;
            OnProgress(*this, percent);
        }
    }
    uint32_t id = static_cast<uint32_t>(ReadInteger());
    // An id of 0 stands for no object; it yields null without counting as a nesting level.
    if (id == 0)
        return nullptr;
    const TNoxClass* cls = FindStreamClassById(id);
    // Every nesting level is a level of recursion; a crafted file must not
    // overflow the stack.
    struct TLevel
    {
        int& Depth;
        // The depth rises before the check and falls on every exit, including a throw, so FDepth
        // is back to its old value after each call.
        explicit TLevel(int& depth) : Depth(++depth) {}
        ~TLevel() { --Depth; }
    } level(FDepth);
    try {
        if (FDepth > MaxObjectNesting)
            throw EReadError("Die Objekte im Stream sind tiefer als " +
                             std::to_string(MaxObjectNesting) +
                             " Ebenen verschachtelt: die Datei ist beschädigt");
        if (!cls)
            throw EStreamError(MsgUnregistered);
        if (!cls->Create)
            throw EStreamError(std::string("Die Klasse ") + cls->Name +
                               " hat keine Instanzen und kann nicht geladen werden");
        std::unique_ptr<TNoxPersistent> object = cls->Create();
        // A Load that reads child objects calls ReadObject again, which raises FDepth for each
        // nested level.
        object->Load(*this);
        return object;
    } catch (const std::exception& e) {
        // One line for the whole read, written by the outermost object: the
        // error passes through every enclosing level.
        if (FDepth == 1)
            WriteDiagnosticLine(e.what());
        throw;
    }
}

void NoxRaiseUnexpectedClass(const TNoxPersistent& found, const TNoxClass& expected)
{
    throw EStreamError(std::string("Unerwartetes Objekt der Klasse ") + found.ClassType().Name +
                       " im Stream, erwartet " + expected.Name);
}

// --- TNoxPersistent ---

const TNoxClass TNoxPersistent::StaticClass{
    "TNoxPersistent", nullptr,
    []() -> std::unique_ptr<TNoxPersistent> { return std::make_unique<TNoxPersistent>(); }};

TVersionTable& TVersionTable::operator=(const TVersionTable& other)
{
    if (this != &other)
        Assign(other.data(), other.size());
    return *this;
}

// When the table is longer than InlineCapacity, FBytes holds a pointer to the heap bytes instead
// of the bytes themselves; the pointer is copied out with memcpy.
char* TVersionTable::Heap() const
{
    char* heap;
    std::memcpy(&heap, FBytes, sizeof heap);
    return heap;
}

void TVersionTable::Assign(const char* bytes, size_t n)
{
    std::string copy(bytes, n); // bytes may lie in this table
    resize(0);
    resize(n);
    if (n)
        std::memcpy(data(), copy.data(), n);
}

// Shrinking to 0 first makes every one of the n bytes equal c; resize alone would keep the old
// bytes up to the old size.
void TVersionTable::assign(size_t n, char c)
{
    resize(0);
    resize(n, c);
}

// Up to InlineCapacity bytes live in FBytes itself. Longer tables live on the heap, and FBytes
// holds the pointer. FSize decides which case applies.
void TVersionTable::resize(size_t n, char c)
{
    static_assert(sizeof(char*) <= InlineCapacity);
    if (n == FSize)
        return;
    if (n > std::numeric_limits<uint32_t>::max())
        throw std::length_error("version table too long");
    if (n <= InlineCapacity) {
        // Shrinking from the heap back to inline storage copies the first n bytes before the heap
        // block is freed. Growing inline fills the new tail with c, while shrinking inline leaves
        // the old bytes unused.
        if (FSize > InlineCapacity) {
            char* heap = Heap();
            std::memcpy(FBytes, heap, n);
            delete[] heap;
        } else if (n > FSize) {
            std::memset(FBytes + FSize, c, n - FSize);
        }
    } else {
        // The new heap block is filled before the old one is freed, so a failed allocation leaves
        // the table unchanged.
        char* bytes = new char[n];
        size_t kept = std::min<size_t>(n, FSize);
        std::memcpy(bytes, data(), kept);
        std::memset(bytes + kept, c, n - kept);
        if (FSize > InlineCapacity)
            delete[] Heap();
        std::memcpy(FBytes, &bytes, sizeof bytes);
    }
    FSize = static_cast<uint32_t>(n);
}

TNoxPersistent::TNoxPersistent() = default;

// Owned entries are deleted from last to first; a reference list deletes none of them.
TNoxPersistent::~TNoxPersistent()
{
    if (FItems && FOwnsEntries)
        for (auto it = FItems->rbegin(); it != FItems->rend(); ++it)
            delete *it;
}

std::vector<TNoxPersistent*>& TNoxPersistent::Entries()
{
    // The list is allocated on first use, so an object without entries carries only a null
    // pointer.
    if (!FItems)
        FItems = std::make_unique<std::vector<TNoxPersistent*>>();
    return *FItems;
}

const std::vector<TNoxPersistent*>& TNoxPersistent::Entries() const
{
    // The const view never allocates: a missing list reads as one shared empty vector.
    static const std::vector<TNoxPersistent*> none;
    return FItems ? *FItems : none;
}

void TNoxPersistent::Load(TNoxWriteReader& reader)
{
    // After format byte 20 come an int32 length and that many version bytes; the length may not
    // exceed the bytes left in the stream.
    uint8_t b = reader.ReadByte();
    FormatByte = b;
    if (b == 20) {
        int32_t n = reader.ReadInteger();
        if (n < 0 || n > reader.BytesLeft())
            throw EReadError("Ungültige Länge der Versionstabelle im Stream: " + std::to_string(n));
        Versions.assign(static_cast<size_t>(n), '\0');
        reader.ReadBuf(Versions.data(), Versions.size());
    } else {
        // The earlier one-byte header: the byte is the version of the
        // object's own level.
        int level = ClassType().Level();
        // Example: a level-2 object read with header byte 3 gets the table {0, 0, 3}. FormatByte
        // is then set to 20, so the object is stored back in the table form.
        Versions.assign(static_cast<size_t>(level) + 1, '\0');
        Versions[static_cast<size_t>(level)] = static_cast<char>(b);
        FormatByte = 20;
    }
}

void TNoxPersistent::Store(TNoxWriteReader& writer)
{
    // Always writes format 20, even for an object that was read in the one-byte form.
    writer.WriteByte(20);
    writer.WriteInteger(static_cast<int32_t>(Versions.size()));
    writer.WriteBuf(Versions.data(), Versions.size());
}

uint8_t TNoxPersistent::GetClassVersion(const TNoxClass& cls) const
{
    // Example: for a class with two ancestors the version is Versions[2]; a table shorter than
    // that reads as version 0.
    size_t level = static_cast<size_t>(cls.Level());
    return level < Versions.size() ? static_cast<uint8_t>(Versions[level]) : 0;
}

void TNoxPersistent::SetClassVersion(const TNoxClass& cls, uint8_t version)
{
    size_t level = static_cast<size_t>(cls.Level());
    // The table grows with zeros up to the class's level, so lower levels that were never set read
    // as version 0.
    if (Versions.size() < level + 1)
        Versions.resize(level + 1, '\0');
    Versions[level] = static_cast<char>(version);
}

int TNoxPersistent::IndexOf(const TNoxPersistent* entry) const
{
    const std::vector<TNoxPersistent*>& items = Entries();
    auto it = std::find(items.begin(), items.end(), entry);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TNoxPersistent::Reserve(int count)
{
    if (count > Count())
        Entries().reserve(static_cast<size_t>(count));
}

void TNoxPersistent::Add(std::unique_ptr<TNoxPersistent> entry)
{
    Insert(Count(), std::move(entry));
}

void TNoxPersistent::Insert(int index, std::unique_ptr<TNoxPersistent> entry)
{
    if (!FOwnsEntries)
        throw std::logic_error("a reference list takes no owned entries");
    // An out-of-range index is clamped: -3 inserts at the front and Count() + 5 appends. The
    // pointer is released only after the insert has succeeded, so a failed insert still frees the
    // entry.
    index = std::clamp(index, 0, Count());
    std::vector<TNoxPersistent*>& items = Entries();
    items.insert(items.begin() + index, entry.get());
    entry.release();
}

void TNoxPersistent::AddReference(TNoxPersistent* entry)
{
    if (FOwnsEntries)
        throw std::logic_error("an owning list takes no references");
    Entries().push_back(entry);
}

std::unique_ptr<TNoxPersistent> TNoxPersistent::Extract(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    std::vector<TNoxPersistent*>& items = Entries();
    TNoxPersistent* entry = items[static_cast<size_t>(index)];
    items.erase(items.begin() + index);
    // The slot is removed in both kinds of list, but only an owning list hands out the entry; a
    // reference list returns null and leaves the object to its owner.
    return FOwnsEntries ? std::unique_ptr<TNoxPersistent>(entry) : nullptr;
}

void TNoxPersistent::DeleteAt(int index)
{
    // The returned owner goes out of scope at once, which deletes an owned entry.
    Extract(index);
}

void TNoxPersistent::Clear()
{
    if (!FItems)
        return;
    std::vector<TNoxPersistent*> items;
    // Swapping first empties the list before any entry is deleted, so an entry's destructor
    // already sees this list empty.
    items.swap(*FItems);
    if (FOwnsEntries)
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            delete *it;
}

void TNoxPersistent::Exchange(int a, int b)
{
    std::vector<TNoxPersistent*>& items = Entries();
    // The indexes are not checked; both must lie in 0..Count()-1.
    std::swap(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)]);
}

void TNoxPersistent::ForEach(const TEntryAction& action, bool forward)
{
    if (forward) {
        for (int i = 0; i < Count(); ++i)
            if (TNoxPersistent* entry = At(i))
                action(entry, i);
    } else {
        for (int i = Count() - 1; i >= 0; --i)
            if (i < Count())
                if (TNoxPersistent* entry = At(i))
                    action(entry, i);
    }
}

TNoxPersistent* TNoxPersistent::FirstThat(const TEntryTest& test)
{
    for (int i = 0; i < Count(); ++i)
        if (TNoxPersistent* entry = At(i); entry && test(entry, i))
            return entry;
    return nullptr;
}

TNoxPersistent* TNoxPersistent::LastThat(const TEntryPredicate& test)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (TNoxPersistent* entry = At(i); entry && test(entry))
            return entry;
    return nullptr;
}

void TNoxPersistent::DeleteWhere(const TEntryTest& test)
{
    // One pass that closes the gaps as it goes: the entry read at r sits at
    // w once the matches before it are gone, which is the index the test
    // sees. Removing one by one would move the tail for every match.
    if (!FItems)
        return;
    std::vector<TNoxPersistent*>& items = *FItems;
    size_t w = 0, r = 0;
    // Example: in [A, B, C], A matches and the test throws on C. A is deleted and B moves to 0 (w
    // = 1). closeGap then copies C from r = 2 to index 1, and the list becomes [B, C].
    auto closeGap = [&] {
        std::copy(items.begin() + static_cast<std::ptrdiff_t>(r), items.end(),
                  items.begin() + static_cast<std::ptrdiff_t>(w));
        items.resize(w + (items.size() - r));
    };
    try {
        for (; r < items.size(); ++r) {
            TNoxPersistent* entry = items[r];
            if (entry && test(entry, static_cast<int>(w))) {
                // The slot is cleared before the delete, so the list never points at a deleted
                // object, even when closeGap runs.
                items[r] = nullptr;
                if (FOwnsEntries)
                    delete entry;
            } else {
                items[w++] = entry;
            }
        }
    } catch (...) {
        closeGap();
        throw;
    }
    items.resize(w);
}

std::vector<TNoxPersistent::TTakenEntry> TNoxPersistent::ExtractWhere(const TEntryPredicate& test)
{
    if (!FOwnsEntries)
        throw std::logic_error("a reference list hands out no owned entries");
    std::vector<TTakenEntry> taken;
    if (!FItems)
        return taken;
    std::vector<TNoxPersistent*>& items = *FItems;
    std::vector<bool> matches(items.size());
    // The test runs on the whole list first: one that raises leaves it
    // untouched.
    for (size_t r = 0; r < items.size(); ++r)
        matches[r] = items[r] && test(items[r]);
    size_t w = 0;
    for (size_t r = 0; r < items.size(); ++r) {
        if (matches[r])
            taken.push_back({static_cast<int>(r), std::unique_ptr<TNoxPersistent>(items[r])});
        else
            items[w++] = items[r];
    }
    items.resize(w);
    return taken;
}

void TNoxPersistent::InsertTaken(std::vector<TTakenEntry>& taken)
{
    if (!FOwnsEntries)
        throw std::logic_error("a reference list takes no owned entries");
    if (taken.empty())
        return;
    std::vector<TNoxPersistent*>& items = Entries();
    std::vector<TNoxPersistent*> merged;
    merged.reserve(items.size() + taken.size());
    size_t old = 0;
    // taken must be in ascending Index order, as ExtractWhere returns it. Example: [A, B, C, D]
    // without B (1) and D (3) is [A, C]. B goes back in after A and D after C, giving [A, B, C, D]
    // again. An index past the end of the list appends.
    for (TTakenEntry& entry : taken) {
        while (static_cast<int>(merged.size()) < entry.Index && old < items.size())
            merged.push_back(items[old++]);
        merged.push_back(entry.Entry.release());
    }
    merged.insert(merged.end(), items.begin() + static_cast<std::ptrdiff_t>(old), items.end());
    items.swap(merged);
}

TNoxPersistent* TNoxPersistent::Search(const TEntryCompare& compare)
{
    int index;
    // Search returns the entry at the index that SearchIndex reports, or null when SearchIndex
    // returns false.
    return SearchIndex(compare, index) ? At(index) : nullptr;
}

bool TNoxPersistent::SearchIndex(const TEntryCompare& compare, int& index)
{
    return SearchIndexBy(compare, index);
}

void TNoxPersistent::QuickSort(int lo, int hi, const TPairCompare& compare)
{
    int i;
    do {
        i = lo;
        int j = hi;
        // The pivot is held as a pointer, not as an index, because Exchange may move its entry
        // during partitioning.
        TNoxPersistent* pivot = At((lo + hi) / 2);
        do {
            while (compare(At(i), pivot) < 0)
                ++i;
            while (compare(At(j), pivot) > 0)
                --j;
            if (i <= j) {
                Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // The left part is sorted by recursion and the right part by the outer loop, so recursion
        // follows only the left parts. compare returns a negative, zero or positive value, and the
        // order of equal entries is not kept.
        if (lo < j)
            QuickSort(lo, j, compare);
        lo = i;
    } while (i < hi);
}

void TNoxPersistent::SortBy(const TPairCompare& compare)
{
    if (Count() < 2)
        return;
    QuickSort(0, Count() - 1, compare);
}

void TNoxPersistent::CopyTo(TNoxPersistent* dest, bool clearFirst)
{
    if (!dest)
        return;
    if (clearFirst)
        dest->Clear();
    // Entries are shared, not copied: dest must be a reference list, or AddReference raises
    // logic_error.
    for (TNoxPersistent* entry : Entries())
        dest->AddReference(entry);
}

// --- registry ---

void RegisterStreamClass(const TNoxClass& cls)
{
    TRegistry& reg = Registry();
    const TNoxClass* c = &cls;
    // Registers the class and then each ancestor up the Parent chain, stopping at the first class
    // already registered or at the root. A different class with the same name, ignoring case,
    // raises EAbort.
    while (std::find(reg.Classes.begin(), reg.Classes.end(), c) == reg.Classes.end()) {
        for (const TNoxClass* other : reg.Classes)
            if (SameTextNoCase(other->Name, c->Name))
                throw EAbort("Operation abgebrochen");
        reg.Classes.push_back(c);
        TClassListItem item{c, c->ClassNameCrc(), c->UpperClassNameCrc()};
        reg.ByNameCrc.push_back(item);
        reg.ByUpperNameCrc.push_back(item);
        if (!c->Parent)
            break;
        c = c->Parent;
    }
    auto by = [](uint32_t TClassListItem::*key) {
        return [key](const TClassListItem& a, const TClassListItem& b) { return a.*key < b.*key; };
    };
    // Stable sorting keeps registration order among equal CRCs, so the binary search, which finds
    // the first equal item, returns the earliest registered class.
    std::stable_sort(reg.ByNameCrc.begin(), reg.ByNameCrc.end(), by(&TClassListItem::NameCrc));
    std::stable_sort(reg.ByUpperNameCrc.begin(), reg.ByUpperNameCrc.end(),
                     by(&TClassListItem::UpperNameCrc));
}

const TNoxClass* FindStreamClass(const std::string& name)
{
    for (const TNoxClass* c : Registry().Classes)
        if (SameTextNoCase(c->Name, name))
            return c;
    return nullptr;
}

const TNoxClass* FindStreamClassById(uint32_t id)
{
    TRegistry& reg = Registry();
    // The upper-case-name CRC that WriteObject writes is tried first, in registration order; only
    // then are the two sorted tables searched.
    for (const TNoxClass* c : reg.Classes)
        if (c->UpperClassNameCrc() == id)
            return c;
    if (auto item = BinarySearch(reg.ByNameCrc, id, &TClassListItem::NameCrc))
        return item->Class;
    if (auto item = BinarySearch(reg.ByUpperNameCrc, id, &TClassListItem::UpperNameCrc))
        return item->Class;
    return nullptr;
}

const std::vector<const TNoxClass*>& StreamClasses()
{
    return Registry().Classes;
}

const std::vector<TClassListItem>& ItemsByNameCrc()
{
    return Registry().ByNameCrc;
}

const std::vector<TClassListItem>& ItemsByUpperNameCrc()
{
    return Registry().ByUpperNameCrc;
}

void NoxStreamsInitialize(bool createLogFile)
{
    if (createLogFile)
        CreateLogFile();
    Log("noxstreams initialization", ltInfo);
    TRegistry& reg = Registry();
    // Emptying the registry here drops every class registered before this call, so registration
    // has to follow it.
    reg.Classes.clear();
    reg.ByNameCrc.clear();
    reg.ByUpperNameCrc.clear();
}

void NoxStreamsFinalize()
{
    Log("noxstreams finalization", ltInfo);
    TRegistry& reg = Registry();
    reg.ByNameCrc.clear();
    reg.ByUpperNameCrc.clear();
    reg.Classes.clear();
    Log("noxstreams finalization done", ltInfo);
}
