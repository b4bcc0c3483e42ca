/*
 * Holds and searches the ERP master data: TKst entries in TKstList for cost centres and cost
 * types, and TPersonalList for employees, all owned by TzeMasterData. All lookups are linear scans
 * that return the first match, so duplicate names or numbers resolve to the earliest entry. Name
 * lookups compare through QString with CompareTextLocale, while number lookups compare exactly.
 * TzeMasterData only forwards to its lists and adds fallbacks for misses.
 */
#include "booking/MasterData.h"

#include "persist/Text.h"

NOX_DEFINE_CLASS(TKst, TNoxPersistent)
NOX_DEFINE_CLASS(TKstList, TNoxPersistent)

std::string TKst::Nr4() const
{
    // "7" becomes "0007"; a number of four or more characters is returned unchanged.
    std::string nr = Nr;
    while (nr.size() < 4)
        nr.insert(nr.begin(), '0');
    return nr;
}

std::string TKst::Nr3() const
{
    // Drops the first character of Nr4, so "7" gives "007" and "12345" gives "2345".
    return Nr4().substr(1);
}

void TKstList::Append(const std::string& nr, const std::string& bez)
{
    Add(std::make_unique<TKst>(nr, bez));
}

TKst* TKstList::FindByBez(const std::string& text) const
{
    // The key is converted once; each entry's Bez is converted per comparison.
    QString key = ToQ(text);
    for (int i = 0; i < Count(); ++i)
        if (CompareTextLocale(ToQ(Item(i)->Bez), key) == 0)
            return Item(i);
    return nullptr;
}

TKst* TKstList::FindByNr(const std::string& text) const
{
    // Only the search text is trimmed; an entry whose Nr holds spaces never matches.
    std::string key = Trim(text);
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->Nr == key)
            return Item(i);
    return nullptr;
}

std::string TKstList::AllBez() const
{
    std::string all;
    for (int i = 0; i < Count(); ++i) {
        // The separator goes before every entry but the first, so there is no trailing line break
        // and an empty list gives an empty string.
        if (i)
            all += "\r\n";
        all += Item(i)->Bez;
    }
    return all;
}

int TPersonalList::IndexOfPersonalName(const std::string& text) const
{
    QString key = ToQ(text);
    for (int i = 0; i < Count(); ++i)
        if (CompareTextLocale(ToQ(Entries[static_cast<size_t>(i)].Name), key) == 0)
            return i;
    return -1;
}

int TPersonalList::IndexOfPersonalNr(int32_t nr) const
{
    for (int i = 0; i < Count(); ++i)
        if (Entries[static_cast<size_t>(i)].Nr == nr)
            return i;
    return -1;
}

TzeMasterData::TzeMasterData()
    : PersonalList(std::make_unique<TPersonalList>()),
      KostenstellenList(std::make_unique<TKstList>()), KostenartenList(std::make_unique<TKstList>())
{}

TzeMasterData::~TzeMasterData() = default;
TzeMasterData::TzeMasterData(TzeMasterData&&) noexcept = default;
TzeMasterData& TzeMasterData::operator=(TzeMasterData&&) noexcept = default;

int TzeMasterData::IndexOfPersonalName(const std::string& text) const
{
    return PersonalList->IndexOfPersonalName(text);
}

int TzeMasterData::IndexOfPersonalNr(int32_t nr) const
{
    return PersonalList->IndexOfPersonalNr(nr);
}

std::string TzeMasterData::PersonalName(int32_t nr) const
{
    if (nr < 0)
        return "undefiniert";
    int index = IndexOfPersonalNr(nr);
    // Unknown but non-negative numbers are shown as their decimal text, e.g. 42 gives "42".
    return index >= 0 ? PersonalList->Entries[static_cast<size_t>(index)].Name : std::to_string(nr);
}

int32_t TzeMasterData::PersonalNrOfName(const std::string& name, int32_t fallback) const
{
    int index = IndexOfPersonalName(name);
    return index >= 0 ? PersonalList->Entries[static_cast<size_t>(index)].Nr : fallback;
}

std::vector<std::string> TzeMasterData::PersonalNames() const
{
    std::vector<std::string> names;
    names.reserve(PersonalList->Entries.size());
    for (const auto& e : PersonalList->Entries)
        names.push_back(e.Name);
    return names;
}

// Taken from the list itself: splitting AllBez would lose a single empty name.
std::vector<std::string> TzeMasterData::CostCentreNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < KostenstellenList->Count(); ++i)
        names.push_back(KostenstellenList->Item(i)->Bez);
    return names;
}

std::string TzeMasterData::CostTypeText(const std::string& field) const
{
    // The three-digit form is tried first, so field "007" finds an entry with Nr "7" (Nr4 "0007").
    // Only when none matches is the exact Nr compared, with field trimmed.
    for (int i = 0; i < KostenartenList->Count(); ++i)
        if (KostenartenList->Item(i)->Nr3() == field)
            return KostenartenList->Item(i)->Bez;
    if (TKst* kst = KostenartenList->FindByNr(field))
        return kst->Bez;
    return field;
}
