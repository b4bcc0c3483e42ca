// Working-time rules and export over a large booking list: MarkFirstAndLast
// must stay linear (grouped by employee and date), and an export of a year
// of bookings must take well under a second.
#include "booking/Export.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Streams.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void FillList(TzeProjektBuchungslist& list, int employees, int days, int perDay)
{
    const TDateTime start = EncodeDate(2014, 1, 6);
    for (int d = 0; d < days; ++d)
        for (int e = 0; e < employees; ++e)
            for (int k = 0; k < perDay; ++k) {
                TDateTime begin = start + d + EncodeTime(6 + k * 2, (e * 7) % 60, 13);
                TDateTime end = begin + EncodeTime(1, 50, 41);
                list.Add(std::make_unique<TzeProjektBuchung>(1000 + e, "S1", "P1234/15$005", begin,
                                                             begin, end, "", "Lager"));
            }
}

void Run(int employees, int days, int perDay)
{
    TzeProjektBuchungslist list;
    FillList(list, employees, days, perDay);
    const int count = list.Count();

    auto t0 = std::chrono::steady_clock::now();
    MarkFirstAndLast(list);
    double mark = Seconds(t0);

    TzeSettings settings;
    settings.RoundFirstAndLast.Enabled = true;
    settings.Kernarbeitszeit.Enabled = true;
    settings.Kernarbeitszeit.Runden = true;
    for (int d = 1; d <= 5; ++d) {
        settings.Kernarbeitszeit.Beginn[d] = EncodeTime(7, 0, 0);
        settings.Kernarbeitszeit.Ende[d] = EncodeTime(16, 0, 0);
        settings.Pausen[d][1] = {true, EncodeTime(9, 0, 0), EncodeTime(9, 15, 0)};
    }
    TKstList costCentres;
    for (int i = 0; i < 200; ++i)
        costCentres.Append(std::to_string(i), "Kostenstelle " + std::to_string(i));
    costCentres.Append("4711", "Lager");
    TFixedClock clock(EncodeDate(2015, 1, 1));
    TMemoryStream out;
    t0 = std::chrono::steady_clock::now();
    int lines = ExportTo(list, out, "nnnn/jj", settings, &costCentres, clock);
    double exportTime = Seconds(t0);

    std::printf("%7d bookings: MarkFirstAndLast %.4f s, ExportTo %.4f s (%d lines, %zu bytes)\n",
                count, mark, exportTime, lines, out.Bytes().size());
}

} // namespace

int main()
{
    Run(10, 100, 4);
    Run(50, 250, 4);
    Run(200, 250, 4);
    return 0;
}
