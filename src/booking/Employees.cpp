/*
 * Turns a typed employee into a personnel number. A text that reads as a number is accepted if the
 * master data or any booking carries it. Other text is folded and compared with the master-data
 * names, first for equality and then as a part, with each number counted once per pass. One match
 * gives its number; none or several fill error and give none.
 */
#include "booking/Employees.h"

#include "booking/MasterData.h"
#include "booking/TextFold.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Text.h"

#include <set>
#include <vector>

std::optional<int32_t> ResolveEmployee(const std::string& text, const TzeMasterData& data,
                                       const TzeProjektBuchungslist& bookings, std::string& error)
{
    const std::string wanted = Trim(text);
    int number = 0;
    if (TryStrToInt(wanted, number)) {
        bool known = data.IndexOfPersonalNr(number) >= 0;
        // A number missing from the master data still counts when any booking carries it.
        for (int i = 0; !known && i < bookings.Count(); ++i)
            known = bookings[i]->Employee == number;
        if (known)
            return number;
        error = "Einen Mitarbeiter mit der Personalnummer " + wanted + " gibt es nicht.";
        return std::nullopt;
    }
    const std::string folded = FoldForFind(wanted);
    const std::string plain = WithoutDigraphs(folded);
    std::vector<const TPersonalEntry*> matches;
    // An exact name wins over a part of a name: "Anna Schmidt" is not
    // ambiguous beside "Anna Schmidtke".
    for (bool exact : {true, false}) {
        std::set<int32_t> seen;
        for (const TPersonalEntry& e : data.PersonalList->Entries) {
            const std::string name = FoldForFind(e.Name);
            const std::string plainName = WithoutDigraphs(name);
            const bool match =
                exact ? name == folded || plainName == plain
                      : !folded.empty() && (name.find(folded) != std::string::npos ||
                                            plainName.find(plain) != std::string::npos);
            // An entry whose number was already matched in this pass is skipped, so duplicate
            // entries of one person do not make the text ambiguous.
            if (match && seen.insert(e.Nr).second)
                matches.push_back(&e);
        }
        // The part pass runs only when the exact pass found nobody.
        if (!matches.empty())
            break;
    }
    if (matches.size() == 1)
        return matches.front()->Nr;
    if (matches.empty()) {
        error = "Einen Mitarbeiter \"" + text + "\" gibt es in den ERP-Stammdaten nicht.";
        return std::nullopt;
    }
    std::string list;
    for (const TPersonalEntry* e : matches)
        list += (list.empty() ? "" : ", ") + e->Name + " (" + std::to_string(e->Nr) + ")";
    error = "\"" + text + "\" passt auf mehrere Mitarbeiter: " + list +
            ". Bitte die Personalnummer angeben.";
    return std::nullopt;
}
