#include "booking/MasterData.h"

#include "persist/Text.h"

NOX_DEFINE_CLASS(TKst, TNoxPersistent)
NOX_DEFINE_CLASS(TKstList, TNoxPersistent)

std::unique_ptr<TPersonalList> PersonalList;
std::unique_ptr<TKstList> KostenstellenList;
std::unique_ptr<TKstList> KostenartenList;

std::string TKst::Nr4() const
{
    std::string nr = Nr;
    while (nr.size() < 4)
        nr.insert(nr.begin(), '0');
    return nr;
}

std::string TKst::Nr3() const
{
    return Nr4().substr(1);
}

void TKstList::Append(const std::string& nr, const std::string& bez)
{
    Add(std::make_unique<TKst>(nr, bez));
}

TKst* TKstList::FindByBez(const std::string& text) const
{
    QString key = ToQ(text);
    for (int i = 0; i < Count(); ++i)
        if (CompareTextLocale(ToQ(Item(i)->Bez), key) == 0)
            return Item(i);
    return nullptr;
}

TKst* TKstList::FindByNr(const std::string& text) const
{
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

int IndexOfPersonalName(const std::string& text)
{
    return PersonalList ? PersonalList->IndexOfPersonalName(text) : -1;
}

int IndexOfPersonalNr(int32_t nr)
{
    return PersonalList ? PersonalList->IndexOfPersonalNr(nr) : -1;
}

std::string PersonalName(int32_t nr)
{
    if (nr < 0)
        return "undefiniert";
    int index = IndexOfPersonalNr(nr);
    return index >= 0 ? PersonalList->Entries[static_cast<size_t>(index)].Name : std::to_string(nr);
}

int32_t PersonalNrOfName(const std::string& name, int32_t fallback)
{
    int index = IndexOfPersonalName(name);
    return index >= 0 ? PersonalList->Entries[static_cast<size_t>(index)].Nr : fallback;
}

std::vector<std::string> PersonalNames()
{
    std::vector<std::string> names;
    if (PersonalList)
        for (const auto& e : PersonalList->Entries)
            names.push_back(e.Name);
    return names;
}
