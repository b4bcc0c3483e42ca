// Times the booking engine on a year of scans of 50 employees, its rerun,
// and saving and loading the scan list file; repeats the engine runs for a
// quarter, a half and the whole of the scans to show how they grow.
//
//   bench_rebuild [missing-end-percent] [total-scans]
//   bench_rebuild --fresh [--runs R] [--scans N] [--keep]
//   bench_rebuild --with-bookings [--runs R] [--scans N]
//
// missing-end-percent (default 3): share of work sessions that end without
// an end scan, which leaves open bookings across days.
//
// --fresh builds the installation of N scans (default 1,000,000) once and
// then times, each in a process of its own as at a program start, loading
// Scanlist.bin alone and loading + rebuilding + saving it, against reading
// the file's bytes plus sorting as many 64-bit keys as there are scans. It
// prints the medians and the ratios paired per run, and a checksum of the
// saved file, which must not change as long as the file format does not.
// --keep leaves the installation's folder in place for profiling.
//
// --with-bookings times, for a quarter of N (default 1,000,000) and for N
// scans, the rebuild into an empty list against the rebuilds a command
// makes with bookings present: a rerun over the bookings of the last run
// (rebuild, pick-up, read-out) and a rebuild beside exported bookings, the
// current ones deleted (reorganise). CPU seconds, the median of R runs
// (default 3). Goals: four times the scans in at most five times the time,
// and at N at most twice the time of the rebuild into an empty list.

#include "BenchScans.h"
#include "booking/DomainData.h"
#include "persist/Log.h"

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace BenchScans;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// FNV-1a over every field of one booking; with withoutWageType the project
// is taken up to its first '$'.
uint64_t Fingerprint(const TzeProjektBuchung& b, bool withoutWageType)
{
    uint64_t h = 14695981039346656037ull;
    auto mix = [&](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            h ^= static_cast<const unsigned char*>(data)[i];
            h *= 1099511628211ull;
        }
    };
    auto text = [&](const std::string& s) { mix(s.data(), s.size() + 1); };
    mix(&b.Employee, sizeof b.Employee);
    for (TDateTime t : {b.ScanBegin, b.Begin, b.End, b.ExportedAt})
        mix(&t, sizeof t);
    text(withoutWageType ? b.Project.substr(0, b.Project.find('$')) : b.Project);
    text(b.BookingText);
    text(b.CostCentre);
    text(b.ScannerId);
    return h;
}

std::vector<uint64_t> Fingerprints(const TzeProjektBuchungslist& bookings, bool withoutWageType)
{
    std::vector<uint64_t> prints;
    for (int i = 0; i < bookings.Count(); ++i)
        prints.push_back(Fingerprint(*bookings[i], withoutWageType));
    return prints;
}

// How many bookings of the rerun differ from the first run at the same
// place, and how many of those differ in more than the wage type.
void CompareRerun(const std::vector<uint64_t>& first, const std::vector<uint64_t>& firstNoWage,
                  const TzeProjektBuchungslist& rerun)
{
    if (static_cast<size_t>(rerun.Count()) != first.size()) {
        std::printf("  rerun CHANGED the number of bookings from %zu to %d\n", first.size(),
                    rerun.Count());
        return;
    }
    int differ = 0, beyondWageType = 0;
    for (int i = 0; i < rerun.Count(); ++i) {
        size_t at = static_cast<size_t>(i);
        if (Fingerprint(*rerun[i], false) == first[at])
            continue;
        ++differ;
        if (Fingerprint(*rerun[i], true) != firstNoWage[at])
            ++beyondWageType;
    }
    std::printf("  rerun: %d of %d bookings differ from the first run, %d of them in more than "
                "the wage type\n",
                differ, rerun.Count(), beyondWageType);
}

int OpenBookings(const TzeProjektBuchungslist& bookings)
{
    int open = 0;
    for (int i = 0; i < bookings.Count(); ++i)
        if (bookings[i]->End == 0)
            ++open;
    return open;
}

long PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The two list operations a rerun uses on open bookings, alone: removing
// them all with DeleteWhere (one erase each) and adding them again with
// AddBooking (one insert each, at their place in key order). Both move the
// tail of the list per entry, so their cost grows with open bookings times
// list length. Leaves the list as it found it.
void TimeOpenBookingOperations(TzeProjektBuchungslist& bookings)
{
    struct TOpen
    {
        int32_t Employee;
        std::string ScannerId, Project;
        TDateTime ScanBegin, Begin;
        std::string Text, CostCentre;
    };
    std::vector<TOpen> open;
    for (int i = 0; i < bookings.Count(); ++i)
        if (const TzeProjektBuchung& b = *bookings[i]; b.End == 0)
            open.push_back({b.Employee, b.ScannerId, b.Project, b.ScanBegin, b.Begin, b.BookingText,
                            b.CostCentre});
    auto t = std::chrono::steady_clock::now();
    bookings.DeleteWhere(
        [](TNoxPersistent* e, int) { return static_cast<TzeProjektBuchung*>(e)->End == 0; });
    double removed = Seconds(t);
    t = std::chrono::steady_clock::now();
    for (const TOpen& o : open)
        bookings.AddBooking(o.Employee, o.ScannerId, o.Project, o.ScanBegin, o.Begin, 0, o.Text,
                            o.CostCentre);
    double added = Seconds(t);
    std::printf("  %zu open of %d bookings: DeleteWhere %.3f s, AddBooking back %.3f s\n",
                open.size(), bookings.Count(), removed, added);
}

struct TRunFigures
{
    size_t Scans;
    double Add, Rebuild, Rerun;
};

// --- fresh processes ---

// CPU seconds (user + system) this process has used so far.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto secs = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
    };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}

struct TTimes
{
    double Cpu = 0, Wall = 0;
};

class TStopwatch
{
public:
    TTimes Elapsed() const { return {CpuSeconds() - FCpu, Seconds(FWall)}; }

private:
    double FCpu = CpuSeconds();
    std::chrono::steady_clock::time_point FWall = std::chrono::steady_clock::now();
};

void PrintTimes(const char* what, TTimes t)
{
    std::printf("%s cpu=%.6f wall=%.6f\n", what, t.Cpu, t.Wall);
}

uint32_t FileCrc(const std::filesystem::path& path)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::vector<unsigned char> buffer(1 << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
    std::fclose(f);
    return static_cast<uint32_t>(crc);
}

// Child: what a program start does with the file, timed from the first byte
// read. The lists are left to the end of the process, as at a real exit.
int ChildLoad(const std::filesystem::path& file)
{
    TStopwatch watch;
    TScanListContent lists = LoadScanList(file);
    PrintTimes("load", watch.Elapsed());
    std::fflush(stdout);
    std::_Exit(0);
}

int ChildLoadRebuildSave(const std::filesystem::path& file, const std::filesystem::path& out)
{
    TStopwatch watch;
    TScanListContent lists = LoadScanList(file);
    TTimes loaded = watch.Elapsed();
    lists.Bookings->RebuildFromScans(*lists.Scans, *MakePersonalScanners());
    TTimes rebuilt = watch.Elapsed();
    SaveScanList(out, *lists.Scans, *lists.Bookings);
    TTimes saved = watch.Elapsed();
    PrintTimes("load", loaded);
    PrintTimes("rebuild", {rebuilt.Cpu - loaded.Cpu, rebuilt.Wall - loaded.Wall});
    PrintTimes("save", {saved.Cpu - rebuilt.Cpu, saved.Wall - rebuilt.Wall});
    PrintTimes("total", saved);
    std::fflush(stdout);
    std::_Exit(0);
}

// Child: the baseline, reading the file's bytes and sorting keys.
int ChildBaseline(const std::filesystem::path& file, size_t keys)
{
    std::mt19937_64 rng(4711);
    std::vector<uint64_t> values(keys);
    for (uint64_t& v : values)
        v = rng();
    TStopwatch watch;
    // Read as cat reads: one buffer, reused.
    std::vector<char> buffer(1 << 20);
    int fd = ::open(file.c_str(), O_RDONLY);
    size_t done = 0;
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        done += static_cast<size_t>(n);
    if (fd >= 0)
        ::close(fd);
    std::sort(values.begin(), values.end());
    TTimes t = watch.Elapsed();
    PrintTimes("baseline", t);
    std::printf("checked %zu %d\n", done, static_cast<int>(values[keys / 2] & 1));
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs this program with arguments and answers the figure named what.
TTimes RunChild(const std::string& self, const std::string& args, const char* what)
{
    std::string command = "'" + self + "' " + args;
    FILE* pipe = popen(command.c_str(), "r");
    TTimes result{-1, -1};
    if (!pipe)
        return result;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        char name[32];
        double cpu, wall;
        if (std::sscanf(line, "%31s cpu=%lf wall=%lf", name, &cpu, &wall) == 3 &&
            std::strcmp(name, what) == 0)
            result = {cpu, wall};
    }
    pclose(pipe);
    return result;
}

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int Fresh(const std::string& self, int runs, size_t total, bool keep)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("quarnel-bench-fresh-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    SetLogFilePath(dir / "bench.log");
    CreateLogFile();

    std::vector<TBenchScan> year = GenerateYear(3);
    auto scans = std::make_unique<TzeScanList>();
    auto bookings = std::make_unique<TzeProjektBuchungslist>();
    AddScans(*scans, year, total);
    bookings->RebuildFromScans(*scans, *MakePersonalScanners());
    std::filesystem::path file = dir / ScanListFileName;
    SaveScanList(file, *scans, *bookings);
    std::printf("installation: %d scans, %d bookings, %ju bytes, Scanlist.bin CRC-32 %08x\n",
                scans->Count(), bookings->Count(),
                static_cast<uintmax_t>(std::filesystem::file_size(file)), FileCrc(file));
    std::printf("record sizes: TzeScan %zu bytes, TzeProjektBuchung %zu bytes\n", sizeof(TzeScan),
                sizeof(TzeProjektBuchung));
    const std::string keys = std::to_string(scans->Count());
    scans.reset();
    bookings.reset();

    std::filesystem::path out = dir / "saved" / ScanListFileName;
    std::filesystem::create_directories(out.parent_path());
    std::vector<double> base, work, load, workWall, loadWall, ratios, loadRatios;
    uint32_t savedCrc = 0;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove(out);
        TTimes b = RunChild(self, "--child-baseline '" + file.string() + "' " + keys, "baseline");
        TTimes l = RunChild(self, "--child-load '" + file.string() + "'", "load");
        TTimes w = RunChild(
            self, "--child-load-rebuild-save '" + file.string() + "' '" + out.string() + "'",
            "total");
        uint32_t crc = FileCrc(out);
        if (run > 0 && crc != savedCrc)
            std::printf("  saved file differs between runs: %08x, %08x\n", savedCrc, crc);
        savedCrc = crc;
        std::printf("run %d: baseline %.3f s, load %.3f s (wall %.3f), load+rebuild+save %.3f s "
                    "(wall %.3f) = %.1fx\n",
                    run + 1, b.Cpu, l.Cpu, l.Wall, w.Cpu, w.Wall, w.Cpu / b.Cpu);
        base.push_back(b.Cpu);
        load.push_back(l.Cpu);
        loadWall.push_back(l.Wall);
        work.push_back(w.Cpu);
        workWall.push_back(w.Wall);
        ratios.push_back(w.Cpu / b.Cpu);
        loadRatios.push_back(l.Cpu / b.Cpu);
    }
    std::printf("medians over %d runs (CPU seconds, each in a fresh process):\n", runs);
    std::printf("  baseline (read %ju bytes + sort %s keys): %.3f s\n",
                static_cast<uintmax_t>(std::filesystem::file_size(file)), keys.c_str(),
                MedianOf(base));
    std::printf("  load alone: %.3f s CPU, %.3f s wall = %.1fx baseline (goal: <= 1.0 s)\n",
                MedianOf(load), MedianOf(loadWall), MedianOf(loadRatios));
    std::printf("  load + rebuild + save: %.3f s CPU, %.3f s wall = %.1fx baseline (goal: <= "
                "10x)\n",
                MedianOf(work), MedianOf(workWall), MedianOf(ratios));
    std::printf("saved Scanlist.bin CRC-32 %08x\n", savedCrc);
    if (keep) {
        std::printf("kept %s\n", dir.c_str());
        return 0;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

// --- rebuilds with bookings present ---

struct TWithBookings
{
    size_t Scans = 0;
    double Empty = 0, Rerun = 0, BesideExported = 0;
};

TWithBookings TimeWithBookings(const std::vector<TBenchScan>& year, size_t n, int runs)
{
    std::unique_ptr<TzePersonalScannerList> personal = MakePersonalScanners();
    TzeScanList scans;
    AddScans(scans, year, n);
    std::vector<double> empty, rerun, beside;
    for (int run = 0; run < runs; ++run) {
        TzeProjektBuchungslist bookings;
        TStopwatch watch;
        bookings.RebuildFromScans(scans, *personal);
        empty.push_back(watch.Elapsed().Cpu);

        watch = TStopwatch();
        bookings.RebuildFromScans(scans, *personal);
        rerun.push_back(watch.Elapsed().Cpu);

        // Every other week exported, the rest deleted: what a reorganise
        // rebuilds beside.
        for (int i = 0; i < bookings.Count(); ++i)
            if (static_cast<long long>(bookings[i]->ScanBegin) / 7 % 2 == 0)
                bookings[i]->SetExportedAt(bookings[i]->ScanBegin + 30);
        bookings.DeleteWhere([](TNoxPersistent* e, int) {
            return static_cast<TzeProjektBuchung*>(e)->ExportedAt == 0;
        });
        watch = TStopwatch();
        bookings.RebuildFromScans(scans, *personal);
        beside.push_back(watch.Elapsed().Cpu);
    }
    return {static_cast<size_t>(scans.Count()), MedianOf(empty), MedianOf(rerun), MedianOf(beside)};
}

int WithBookings(int runs, size_t total)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("quarnel-bench-bookings-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    SetLogFilePath(dir / "bench.log");
    CreateLogFile();
    std::vector<TBenchScan> year = GenerateYear(3);
    total = std::min(total, year.size());
    std::vector<TWithBookings> sizes;
    for (size_t n : {total / 4, total}) {
        sizes.push_back(TimeWithBookings(year, n, runs));
        const TWithBookings& w = sizes.back();
        std::printf("%9zu scans: rebuild into an empty list %.3f s, rerun over its bookings "
                    "%.3f s, beside exported bookings %.3f s (CPU, median of %d)\n",
                    w.Scans, w.Empty, w.Rerun, w.BesideExported, runs);
    }
    const TWithBookings &small = sizes.front(), &large = sizes.back();
    std::printf("4x the scans: rerun %.1fx, beside exported %.1fx the time (goal: <= 5x)\n",
                large.Rerun / small.Rerun, large.BesideExported / small.BesideExported);
    std::printf("at %zu scans against the empty list: rerun %.1fx, beside exported %.1fx "
                "(goal: <= 2x)\n",
                large.Scans, large.Rerun / large.Empty, large.BesideExported / large.Empty);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode.rfind("--child", 0) == 0 || mode == "--fresh" || mode == "--with-bookings") {
        RegisterDomainClasses();
        if (argc > 2 && mode != "--fresh")
            SetLogFilePath(std::filesystem::path(argv[2]).parent_path() / "bench-child.log");
        if (mode == "--child-load" && argc > 2)
            return ChildLoad(argv[2]);
        if (mode == "--child-load-rebuild-save" && argc > 3)
            return ChildLoadRebuildSave(argv[2], argv[3]);
        if (mode == "--child-baseline" && argc > 3)
            return ChildBaseline(argv[2], static_cast<size_t>(std::atol(argv[3])));
        int runs = mode == "--with-bookings" ? 3 : 5;
        size_t scans = 1'000'000;
        bool keep = false;
        for (int i = 2; i < argc; i += 2) {
            std::string option = argv[i];
            if (option == "--keep") {
                keep = true;
                --i;
            } else if (i + 1 >= argc) {
                break;
            } else if (option == "--runs")
                runs = std::max(1, std::atoi(argv[i + 1]));
            else if (option == "--scans")
                scans = static_cast<size_t>(std::atol(argv[i + 1]));
        }
        if (mode == "--with-bookings")
            return WithBookings(runs, scans);
        if (mode == "--fresh")
            return Fresh(std::filesystem::canonical("/proc/self/exe").string(), runs, scans, keep);
        std::fprintf(stderr, "unknown arguments\n");
        return 2;
    }

    int missingEndPercent = argc > 1 ? std::atoi(argv[1]) : 3;
    size_t total = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 1'000'000;

    auto dir = std::filesystem::temp_directory_path() /
               ("quarnel-bench-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    SetLogFilePath(dir / "bench.log");
    CreateLogFile();
    RegisterDomainClasses();

    auto t = std::chrono::steady_clock::now();
    std::vector<TBenchScan> year = GenerateYear(missingEndPercent);
    std::printf("generated %zu scans of %d employees (missing end %d%%) in %.2f s\n", year.size(),
                EmployeeCount, missingEndPercent, Seconds(t));
    if (year.size() < total) {
        std::printf("only %zu scans generated, fewer than %zu\n", year.size(), total);
        total = year.size();
    }

    std::unique_ptr<TzePersonalScannerList> personal = MakePersonalScanners();
    std::vector<TRunFigures> figures;
    TScanListContent saved;
    for (size_t n : {total / 4, total / 2, total}) {
        auto scans = std::make_unique<TzeScanList>();
        auto bookings = std::make_unique<TzeProjektBuchungslist>();
        TRunFigures f{};

        t = std::chrono::steady_clock::now();
        AddScans(*scans, year, n);
        f.Add = Seconds(t);
        f.Scans = static_cast<size_t>(scans->Count());

        t = std::chrono::steady_clock::now();
        bookings->RebuildFromScans(*scans, *personal);
        f.Rebuild = Seconds(t);
        int firstCount = bookings->Count(), firstOpen = OpenBookings(*bookings);
        std::vector<uint64_t> firstPrints = Fingerprints(*bookings, false);
        std::vector<uint64_t> firstNoWage = Fingerprints(*bookings, true);

        t = std::chrono::steady_clock::now();
        bookings->RebuildFromScans(*scans, *personal);
        f.Rerun = Seconds(t);

        std::printf("%9zu scans: AddScan %.3f s, rebuild %.3f s -> %d bookings (%d open), "
                    "rerun %.3f s -> %d bookings (%d open)\n",
                    f.Scans, f.Add, f.Rebuild, firstCount, firstOpen, f.Rerun, bookings->Count(),
                    OpenBookings(*bookings));
        CompareRerun(firstPrints, firstNoWage, *bookings);
        TimeOpenBookingOperations(*bookings);
        figures.push_back(f);

        if (n == total) {
            saved.Scans = std::move(scans);
            saved.Bookings = std::move(bookings);
        }
    }

    // Growth: time / (n log2 n), relative to the smallest size. Near 1 for
    // n log n; a quadratic part would double it with each doubling of n.
    const TRunFigures& base = figures.front();
    auto nlogn = [](size_t n) {
        return static_cast<double>(n) * std::log2(static_cast<double>(n));
    };
    for (const TRunFigures& f : figures) {
        double scale = nlogn(base.Scans) / nlogn(f.Scans);
        std::printf("%9zu scans: per n log n relative to %zu: AddScan %.2f, rebuild %.2f, "
                    "rerun %.2f\n",
                    f.Scans, base.Scans, f.Add / base.Add * scale, f.Rebuild / base.Rebuild * scale,
                    f.Rerun / base.Rerun * scale);
    }

    std::filesystem::path file = dir / ScanListFileName;
    t = std::chrono::steady_clock::now();
    SaveScanList(file, *saved.Scans, *saved.Bookings);
    double save = Seconds(t);
    int scanCount = saved.Scans->Count(), bookingCount = saved.Bookings->Count();
    saved = {};
    t = std::chrono::steady_clock::now();
    TScanListContent loaded = LoadScanList(file);
    double load = Seconds(t);
    std::printf("Scanlist.bin: %ju bytes, save %.3f s, load %.3f s (%d scans, %d bookings)\n",
                static_cast<uintmax_t>(std::filesystem::file_size(file)), save, load,
                loaded.Scans->Count(), loaded.Bookings->Count());
    if (loaded.Scans->Count() != scanCount || loaded.Bookings->Count() != bookingCount)
        std::printf("  loaded lists differ from the saved ones\n");
    std::printf("peak resident memory: %ld MiB\n", PeakRssMiB());
    loaded = {};
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
