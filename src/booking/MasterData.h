#pragma once

#include "persist/NoxStreams.h"

#include <memory>
#include <string>
#include <vector>

// The ERP's master data as this system holds it: employees, cost centres and
// cost types. The ERP data loader fills them; the export, the views and the
// terminals look things up in them.

// One cost centre or cost type.
class TKst : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
public:
    TKst() = default;
    TKst(std::string nr, std::string bez) : Nr(std::move(nr)), Bez(std::move(bez)) {}

    // Nr padded on the left with '0' to at least four characters.
    std::string Nr4() const;
    // Nr4 without its first character ("7" gives "007").
    std::string Nr3() const;

    std::string Nr;
    std::string Bez;
};

class TKstList : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
public:
    TKst* Item(int index) const { return ItemAs<TKst>(index); }
    void Append(const std::string& nr, const std::string& bez);

    // First entry whose Bez equals text, letter case ignored (locale-aware).
    TKst* FindByBez(const std::string& text) const;
    // First entry whose Nr equals the trimmed text exactly.
    TKst* FindByNr(const std::string& text) const;
    // All Bez in list order joined by CR LF.
    std::string AllBez() const;
};

struct TPersonalEntry
{
    std::string Name;
    int32_t Nr = 0;
};

// Employees in the order of the ERP's table; names and numbers may repeat.
class TPersonalList
{
public:
    std::vector<TPersonalEntry> Entries;

    int Count() const { return static_cast<int>(Entries.size()); }
    // First entry whose name equals text, letter case ignored (locale-aware).
    int IndexOfPersonalName(const std::string& text) const;
    // First entry with that personnel number.
    int IndexOfPersonalNr(int32_t nr) const;
};

// The ERP master data of a session: employees, cost centres and cost types,
// replaced as a whole on every reload. The lists always exist (empty until
// loaded), so the lookups need no null checks.
struct TzeMasterData
{
    TzeMasterData();
    ~TzeMasterData();
    TzeMasterData(TzeMasterData&&) noexcept;
    TzeMasterData& operator=(TzeMasterData&&) noexcept;

    std::unique_ptr<TPersonalList> PersonalList;
    std::unique_ptr<TKstList> KostenstellenList;
    std::unique_ptr<TKstList> KostenartenList;

    int IndexOfPersonalName(const std::string& text) const;
    int IndexOfPersonalNr(int32_t nr) const;
    // "undefiniert" for a negative number; else the first name with that
    // number, or the number in decimal when there is none.
    std::string PersonalName(int32_t nr) const;
    // The personnel number of the first employee of that name (letter case
    // ignored); fallback when there is none.
    int32_t PersonalNrOfName(const std::string& name, int32_t fallback) const;
    // The names of PersonalList in list order.
    std::vector<std::string> PersonalNames() const;
    // The names of all cost centres in list order.
    std::vector<std::string> CostCentreNames() const;
    // The name of a cost type field of a project code: the entry whose
    // three-digit number is the field (the form the manual scan terminal
    // writes), else the one with exactly that number, else the field itself.
    std::string CostTypeText(const std::string& field) const;
};
