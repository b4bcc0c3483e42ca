#pragma once

#include "persist/DateTime.h"
#include "persist/NoxStreams.h"

#include <optional>
#include <string>
#include <vector>

struct TzeMasterData;

// What a view's in-place editor for one cell is to be. The core describes
// it; the GUI builds the widget.
struct TColumnEditor
{
    enum class TKind
    {
        Text,
        DropDownList,
        Date,
        Time
    };
    TKind Kind = TKind::Text;
    std::string Text;                 // Text and DropDownList: the starting text
    std::vector<std::string> Choices; // DropDownList: the entries, no free typing
    TDateTime Value = 0;              // Date and Time: the starting value
};

// Abstract base of the domain's records and lists: stores its entries as
// the list body after the version header and declares the column operations
// of the views.
class TzeAbstractBase : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
public:
    void Load(TNoxWriteReader& reader) override;
    void Store(TNoxWriteReader& writer) override;

    // The editor of a view's column, or none. The master data give the
    // names the drop-down lists offer.
    virtual std::optional<TColumnEditor> CreateColumnEditor(int column,
                                                            const TzeMasterData& data) const = 0;
    // The text shown in a view's column; column -1 is answered like 0. The
    // master data turn numbers into names.
    virtual std::string GetColumnText(int column, const TzeMasterData& data) const = 0;

    // Removes and destroys the entry at index or the given entry; nothing
    // when it is not in the list.
    void DeleteItem(const TNoxPersistent* entry);

protected:
    // The class every entry of this list must have, checked on loading so
    // that a damaged file can never put a foreign object into a typed list.
    virtual const TNoxClass* EntryClass() const { return nullptr; }
};

// Reads a date-time field of a record. A value that is not finite or lies
// outside the years 1899 to 9999 raises EReadError: the file is damaged.
TDateTime ReadDateTime(TNoxWriteReader& reader);

// Default column behaviour: no editor, empty text.
class TzeBase : public TzeAbstractBase
{
    NOX_DECLARE_CLASS()
public:
    std::optional<TColumnEditor> CreateColumnEditor(int column,
                                                    const TzeMasterData& data) const override;
    std::string GetColumnText(int column, const TzeMasterData& data) const override;
};

// A list of TzeBase descendants of one class, with typed access.
template <class T> class TzeTypedList : public TzeBase
{
public:
    T* operator[](int index) const { return ItemAs<T>(index); }
    T* Item(int index) const { return ItemAs<T>(index); }

protected:
    const TNoxClass* EntryClass() const override { return &T::StaticClass; }
};
