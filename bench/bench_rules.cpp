// Working-time rules and export over a large booking list: MarkFirstAndLast
// must stay linear (grouped by employee and date), and an export of a year
// of bookings must take well under a second.
//
// Then ExportTo of 200,000 bookings into a file, with the system clock as
// the export command uses it, against writing the same bytes with write()
// in 64 KiB pieces, paired per run; with a checksum of the export file,
// which must not change.
//
//   bench_rules [--runs R]
#include "booking/Export.h"
#include "booking/MasterData.h"
#include "booking/Settings.h"
#include "booking/WorkingTime.h"
#include "booking/ZeProjektBuchung.h"
#include "persist/Streams.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Measures on the steady clock, which local clock changes cannot move, so each measurement is the
// real time elapsed.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Adds employees × days × perDay bookings, with the day loop outermost, so one employee's bookings
// of a date are spread across the list rather than lying next to each other. Run(10, 100, 4) adds
// 4,000 bookings.
void FillList(TzeProjektBuchungslist& list, int employees, int days, int perDay)
{
    const TDateTime start = EncodeDate(2014, 1, 6);
    for (int d = 0; d < days; ++d)
        for (int e = 0; e < employees; ++e)
            for (int k = 0; k < perDay; ++k) {
                // The four slots of a day begin at 6, 8, 10 and 12 o'clock, at minute (e × 7) mod
                // 60. For e = 9 that gives 6:03:13, and the booking ends 1:50:41 later, at
                // 7:53:54, so bookings of the same day never overlap.
                TDateTime begin = start + d + EncodeTime(6 + k * 2, (e * 7) % 60, 13);
                TDateTime end = begin + EncodeTime(1, 50, 41);
                list.Add(std::make_unique<TzeProjektBuchung>(1000 + e, "S1", "P1234/15$005", begin,
                                                             begin, end, "", "Lager"));
            }
}

// Turns on the rounding of first and last bookings and the core time rule. For days 1 to 5 it sets
// core hours of 7:00 to 16:00 and a 9:00 to 9:15 break in slot 1.
TzeSettings RuleSettings()
{
    TzeSettings settings;
    settings.RoundFirstAndLast.Enabled = true;
    settings.Kernarbeitszeit.Enabled = true;
    settings.Kernarbeitszeit.Runden = true;
    for (int d = 1; d <= 5; ++d) {
        settings.Kernarbeitszeit.Beginn[d] = EncodeTime(7, 0, 0);
        settings.Kernarbeitszeit.Ende[d] = EncodeTime(16, 0, 0);
        settings.Pausen[d][1] = {true, EncodeTime(9, 0, 0), EncodeTime(9, 15, 0)};
    }
    return settings;
}

// Appends 201 cost centres: keys 0 to 199, then "4711" named "Lager", the same text FillList gives
// each booking as its last value.
void FillCostCentres(TKstList& costCentres)
{
    for (int i = 0; i < 200; ++i)
        costCentres.Append(std::to_string(i), "Kostenstelle " + std::to_string(i));
    costCentres.Append("4711", "Lager");
}

// Times one MarkFirstAndLast and one ExportTo into memory.
void Run(int employees, int days, int perDay)
{
    TzeProjektBuchungslist list;
    FillList(list, employees, days, perDay);
    const int count = list.Count();

    auto t0 = std::chrono::steady_clock::now();
    MarkFirstAndLast(list);
    double mark = Seconds(t0);

    TzeSettings settings = RuleSettings();
    TKstList costCentres;
    FillCostCentres(costCentres);
    // A fixed clock keeps the export independent of the day the benchmark runs. ExportToFile uses
    // the system clock instead.
    TFixedClock clock(EncodeDate(2015, 1, 1));
    TMemoryStream out;
    t0 = std::chrono::steady_clock::now();
    int lines = ExportTo(list, out, "nnnn/jj", settings, &costCentres, clock);
    double exportTime = Seconds(t0);

    std::printf("%7d bookings: MarkFirstAndLast %.4f s, ExportTo %.4f s (%d lines, %zu bytes)\n",
                count, mark, exportTime, lines, out.Bytes().size());
}

// Takes a copy so the caller's order stays as it was. With an even count it returns the upper of
// the two middle values: four values give index 2.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The baseline: the bytes written with write() in 64 KiB pieces, closed.
double WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    auto t0 = std::chrono::steady_clock::now();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Continues from `done` after a short write. Stops if open failed or write returns zero or an
    // error.
    for (size_t done = 0; fd >= 0 && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 65536));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (fd >= 0)
        ::close(fd);
    return Seconds(t0);
}

// Each run builds 200 × 250 × 4 = 200,000 bookings, exports them to a file and reads the file back
// for a CRC. It then times write() of the same bytes and exports a second, identically built list
// into memory for comparison.
void ExportToFile(int runs)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("quarnel-bench-export-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "export.txt", copy = dir / "copy.txt";
    TzeSettings settings = RuleSettings();
    TKstList costCentres;
    FillCostCentres(costCentres);

    std::vector<double> exports, writes, memory, ratios;
    uLong firstCrc = 0;
    int lines = 0;
    size_t size = 0;
    for (int run = 0; run < runs; ++run) {
        TzeProjektBuchungslist list;
        FillList(list, 200, 250, 4);
        auto t0 = std::chrono::steady_clock::now();
        {
            TFileStream stream(file, TFileStream::TMode::Create);
            lines = ExportTo(list, stream, "nnnn/jj", settings, &costCentres, SystemClock());
            stream.Close();
        }
        double exportTime = Seconds(t0);

        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size = bytes.size();
        // crc32 with Z_NULL returns zlib's starting value, so the CRC is computed over the whole
        // file in one call.
        uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                          static_cast<uInt>(bytes.size()));
        // Run 0's CRC becomes the reference for every later run.
        if (run == 0)
            firstCrc = crc;
        else if (crc != firstCrc)
            std::printf("  export file differs between runs\n");
        // The page cache makes single writes noisy: the median of three.
        double writeTime =
            Median({WriteBytes(copy, bytes), WriteBytes(copy, bytes), WriteBytes(copy, bytes)});

        // Built anew rather than reused, so the memory export starts from a list made the same way
        // as the file export's.
        TzeProjektBuchungslist again;
        FillList(again, 200, 250, 4);
        TMemoryStream out;
        t0 = std::chrono::steady_clock::now();
        ExportTo(again, out, "nnnn/jj", settings, &costCentres, SystemClock());
        double memoryTime = Seconds(t0);
        if (out.Bytes() != bytes)
            std::printf("  export into memory differs from the file\n");

        std::printf("run %d: ExportTo file %.4f s, write() %.4f s = %.1fx; into memory %.4f s\n",
                    run + 1, exportTime, writeTime, exportTime / writeTime, memoryTime);
        exports.push_back(exportTime);
        writes.push_back(writeTime);
        memory.push_back(memoryTime);
        ratios.push_back(exportTime / writeTime);
    }
    // The ratio reported is the median of per-run ratios, which can differ from the median export
    // divided by the median write.
    std::printf("ExportTo of %d lines (%zu bytes) into a file, medians over %d runs: %.4f s; "
                "write() of the same bytes %.4f s; ratio %.1fx (goal: <= 5x); into memory "
                "%.4f s\n",
                lines, size, runs, Median(exports), Median(writes), Median(ratios), Median(memory));
    std::printf("export file CRC-32 %08lx\n", firstCrc);
    // The error_code overload keeps a failed cleanup from throwing at the end.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace

int main(int argc, char** argv)
{
    // Only "--runs R" as the first two arguments is read. Anything else is ignored.
    int runs = 5;
    if (argc > 2 && std::string(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));
    // Sizes of 4,000, 50,000 and 200,000 bookings show whether MarkFirstAndLast grows linearly
    // with the list.
    Run(10, 100, 4);
    Run(50, 250, 4);
    Run(200, 250, 4);
    ExportToFile(runs);
    return 0;
}
