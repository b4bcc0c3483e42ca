#include "booking/Employees.h"
#include "booking/MasterData.h"
#include "booking/ZeProjektBuchung.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A name is found whatever its letter case, accents, umlauts or "ß" look
// like in the typed text; an exact name wins over a part of another; a part
// that fits several employees names them all.
TEST(ResolveEmployee, NamesFoldedExactBeforePartSeveralListed)
{
    TzeMasterData data;
    data.PersonalList->Entries = {{"Anna Schröder", 1002},  {"Anna Schmidt", 1003},
                                  {"Anna Schmidtke", 1009}, {"Günter Groß", 1005},
                                  {"Käthe Bäcker", 1004},   {"Özlem Demir", 1008}};
    TzeProjektBuchungslist bookings;
    bookings.AddBooking(3000, "S1", "P1201/14", 42000.3, 42000.3, 0, "", "");
    struct TCase
    {
        const char* Text;
        std::optional<int32_t> Nr;
        const char* Error;
    } cases[] = {
        {"1004", 1004, ""},
        {"3000", 3000, ""}, // only in the bookings
        {"3001", std::nullopt, "Einen Mitarbeiter mit der Personalnummer 3001 gibt es nicht."},
        {"ANNA SCHRÖDER", 1002, ""},
        {"anna schroder", 1002, ""},
        {"Schroeder", 1002, ""}, // "oe" for "ö"
        {"GROSS", 1005, ""},     // "ss" for "ß"
        {"gunter gross", 1005, ""},
        {"backer", 1004, ""},
        {"ozlem", 1008, ""},
        {"Anna Schmidt", 1003, ""}, // exact, although "Anna Schmidtke" holds it
        {"  kÄthe  ", 1004, ""},
        {"Schmidt", std::nullopt,
         "\"Schmidt\" passt auf mehrere Mitarbeiter: Anna Schmidt (1003), Anna Schmidtke (1009). "
         "Bitte die Personalnummer angeben."},
        {"anna", std::nullopt,
         "\"anna\" passt auf mehrere Mitarbeiter: Anna Schröder (1002), Anna Schmidt (1003), Anna "
         "Schmidtke (1009). Bitte die Personalnummer angeben."},
        {"Kurt", std::nullopt, "Einen Mitarbeiter \"Kurt\" gibt es in den ERP-Stammdaten nicht."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string error;
        EXPECT_EQ(ResolveEmployee(c.Text, data, bookings, error), c.Nr);
        EXPECT_EQ(error, c.Error);
    }
}

} // namespace
