/*
 * Gives the domain's records and lists their shared persistence. Load reads the base header, then
 * a count and that many objects, checking each against EntryClass before adding it. Store writes
 * the count and then each entry in index order, which is the layout Load reads back. ReadDateTime
 * lets only values that pass IsStoredDateTimeValid into a record, and TzeBase answers no editor
 * and empty text for every column.
 */
#include "booking/ZeBase.h"

#include "persist/Errors.h"

#include <algorithm>
#include <cstdio>

NOX_DEFINE_ABSTRACT_CLASS(TzeAbstractBase, TNoxPersistent)
NOX_DEFINE_CLASS(TzeBase, TzeAbstractBase)

TDateTime ReadDateTime(TNoxWriteReader& reader)
{
    TDateTime value = reader.ReadDouble();
    if (!IsStoredDateTimeValid(value)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        // The %g text is only for the message; snprintf cuts it to fit the 32-byte buffer.
        throw EReadError(std::string("Ungültiger Zeitpunkt im Stream: ") + text);
    }
    return value;
}

void TzeAbstractBase::Load(TNoxWriteReader& reader)
{
    TNoxPersistent::Load(reader);
    int32_t count = reader.ReadInteger();
    // Every entry takes at least its four-byte class ID: a damaged count
    // cannot make the list reserve more than the stream could fill.
    if (count > 0)
        Reserve(static_cast<int>(std::min<int64_t>(count, reader.BytesLeft() / 4)));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TNoxPersistent> entry = reader.ReadObject();
        // A null object is skipped, so the list can end up with fewer entries than count.
        if (!entry)
            continue;
        // The base EntryClass answers null and accepts any class; a typed list raises on an entry
        // of another class before that entry is added.
        if (const TNoxClass* expected = EntryClass();
            expected && !entry->ClassType().InheritsFrom(*expected))
            NoxRaiseUnexpectedClass(*entry, *expected);
        Add(std::move(entry));
    }
}

void TzeAbstractBase::Store(TNoxWriteReader& writer)
{
    TNoxPersistent::Store(writer);
    writer.WriteInteger(Count());
    for (int i = 0; i < Count(); ++i)
        writer.WriteObject(At(i));
}

void TzeAbstractBase::DeleteItem(const TNoxPersistent* entry)
{
    DeleteAt(IndexOf(entry));
}

std::optional<TColumnEditor> TzeBase::CreateColumnEditor(int, const TzeMasterData&) const
{
    return std::nullopt;
}

std::string TzeBase::GetColumnText(int, const TzeMasterData&) const
{
    return {};
}
