// Times `quarnelctl list` on an installation of a million scans, each run a
// process of its own, against the same process start-up without output:
// the session loading the lists (with the ERP master data and documents
// where the list needs them) and nothing else.
//
//   bench_list [--runs R] [--scans N] [--documents N] [--ctl PATH] [--keep]
//
// For each list and format it prints CPU and wall seconds, the peak
// resident memory (ru_maxrss of the child), the bytes written, and the
// ratios against the start-up alone measured in the same run (medians).
// Goals at 1M scans: <= 3 s for csv and text, <= 6 s for json, memory no
// more than the lists plus a constant.

#include "BenchInstallation.h"
#include "BenchProcess.h"
#include "BenchScans.h"
#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "session/Session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace BenchScans;

int main(int argc, char** argv)
{
    RegisterDomainClasses();
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc == 4 && std::string(argv[1]) == "--child-startup")
        return ChildStartUp(argv[2], std::string(argv[3]) != "scans",
                            std::string(argv[3]) == "bookings" ? TzeSession::TDocumentLoad::Now
                                                               : TzeSession::TDocumentLoad::None);

    int runs = 3, documents = 200000;
    size_t total = 1'000'000;
    bool keep = false;
    std::string ctl = (fs::path(self).parent_path() / "quarnelctl").string();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--scans" && i + 1 < argc)
            total = static_cast<size_t>(std::atol(argv[++i]));
        else if (arg == "--documents" && i + 1 < argc)
            documents = std::atoi(argv[++i]);
        else if (arg == "--ctl" && i + 1 < argc)
            ctl = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else {
            std::fprintf(stderr, "usage: bench_list [--runs R] [--scans N] [--documents N] "
                                 "[--ctl PATH] [--keep]\n");
            return 2;
        }
    }
    const fs::path dir = fs::temp_directory_path() /
                         ("quarnel-bench-list-" + std::to_string(static_cast<long>(getpid())));
    BuildInstallation(dir, total, documents);
    const fs::path out = dir / "list.out";

    struct TCase
    {
        std::string What, Format;
        double Goal;
        std::vector<double> Cpu, Wall, CpuRatio, Rss, RssRatio;
        uintmax_t Bytes = 0;
    };
    std::vector<TCase> cases;
    for (const char* what : {"scans", "bookings"})
        for (const char* format : {"csv", "text", "json"}) {
            TCase c;
            c.What = what;
            c.Format = format;
            c.Goal = std::string(format) == "json" ? 6.0 : 3.0;
            cases.push_back(c);
        }
    struct TBase
    {
        std::vector<double> Cpu, Rss;
    };
    std::map<std::string, TBase> bases;

    for (int run = 0; run < runs; ++run) {
        std::map<std::string, TChild> base;
        for (const char* what : {"scans", "bookings"}) {
            TChild b = Run({self, "--child-startup", dir.string(), what}, {});
            if (b.Status != 0)
                std::printf("start-up of %s failed (%d)\n", what, b.Status);
            base[what] = b;
            bases[what].Cpu.push_back(b.Cpu);
            bases[what].Rss.push_back(static_cast<double>(b.RssMiB));
        }
        for (TCase& c : cases) {
            TChild l = Run({ctl, "--dir", dir.string(), "list", c.What, "--format", c.Format}, out);
            if (l.Status != 0)
                std::printf("list %s --format %s failed (%d)\n", c.What.c_str(), c.Format.c_str(),
                            l.Status);
            const TChild& b = base[c.What];
            c.Bytes = fs::file_size(out);
            c.Cpu.push_back(l.Cpu);
            c.Wall.push_back(l.Wall);
            c.CpuRatio.push_back(l.Cpu / b.Cpu);
            c.Rss.push_back(static_cast<double>(l.RssMiB));
            c.RssRatio.push_back(static_cast<double>(l.RssMiB) / static_cast<double>(b.RssMiB));
            std::printf("run %d: list %-8s %-4s cpu %.3f s wall %.3f s, %ld MiB | start-up alone "
                        "cpu %.3f s, %ld MiB\n",
                        run + 1, c.What.c_str(), c.Format.c_str(), l.Cpu, l.Wall, l.RssMiB, b.Cpu,
                        b.RssMiB);
            std::fflush(stdout);
        }
    }
    std::printf("medians over %d runs (each in a fresh process):\n", runs);
    for (const auto& [what, b] : bases)
        std::printf("  start-up alone (%s): %.3f s CPU, peak %.0f MiB\n", what.c_str(),
                    Median(b.Cpu), Median(b.Rss));
    for (const TCase& c : cases)
        std::printf("  list %-8s --format %-4s: %.3f s CPU, %.3f s wall (goal <= %.0f s) = %.2fx "
                    "start-up; peak %.0f MiB = %.2fx start-up (+%.0f MiB); %.1f MB written\n",
                    c.What.c_str(), c.Format.c_str(), Median(c.Cpu), Median(c.Wall), c.Goal,
                    Median(c.CpuRatio), Median(c.Rss), Median(c.RssRatio),
                    Median(c.Rss) - Median(bases[c.What].Rss), static_cast<double>(c.Bytes) / 1e6);
    if (keep) {
        std::printf("kept %s\n", dir.c_str());
        return 0;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
