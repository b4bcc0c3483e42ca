// Times `quarnelctl report` on the benchmark installation (a million scans
// of 50 employees in 2014) against `quarnelctl check` on the same
// installation, each run a process of its own, in the same run:
//
//   report times  --from 01.10.2014 --to 31.10.2014 --format csv  (goal <= 2x check)
//   report orders --from 01.01.2014 --to 31.12.2014 --format csv  (goal <= 3x check)
//   report account --month 2014-10 --format csv                   (goal <= 2x check)
//
// The installation has a time account (Bavaria, 8 hours Monday to Friday
// for everybody), so the record of October carries its account days and
// the account runs over every booking from January to October.
//
// Memory: the peak resident memory of each report against the start-up
// that loads the same lists and nothing else (goal: the lists plus a
// constant, printed as the difference in MiB).
//
//   bench_report [--runs R] [--scans N] [--documents N] [--ctl PATH] [--keep]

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
        return ChildStartUp(argv[2], true,
                            std::string(argv[3]) == "orders" ? TzeSession::TDocumentLoad::Now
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
            std::fprintf(stderr, "usage: bench_report [--runs R] [--scans N] [--documents N] "
                                 "[--ctl PATH] [--keep]\n");
            return 2;
        }
    }
    const fs::path dir = fs::temp_directory_path() /
                         ("quarnel-bench-report-" + std::to_string(static_cast<long>(getpid())));
    BuildInstallation(dir, total, documents);
    {
        TQuietDialogs ui;
        TzeSettings settings;
        LoadSettings(settings, dir, ui);
        settings.Bundesland = "BY";
        settings.Sollzeit = "8:00,8:00,8:00,8:00,8:00,0,0";
        SaveSettings(settings, dir);
    }
    const fs::path out = dir / "report.out";

    struct TCase
    {
        std::string Kind, From, To; // From: the month for the account
        double Goal;                // times check's CPU
        std::vector<double> Cpu, Ratio, Rss, RssOver;
        uintmax_t Bytes = 0;
    };
    std::vector<TCase> cases(3);
    cases[0].Kind = "times", cases[0].From = "01.10.2014", cases[0].To = "31.10.2014";
    cases[0].Goal = 2.0;
    cases[1].Kind = "orders", cases[1].From = "01.01.2014", cases[1].To = "31.12.2014";
    cases[1].Goal = 3.0;
    cases[2].Kind = "account", cases[2].From = "2014-10";
    cases[2].Goal = 2.0;
    std::vector<double> checkCpu;
    for (int run = 0; run < runs; ++run) {
        const TChild check = Run({ctl, "--dir", dir.string(), "check"}, {});
        if (check.Status != 0)
            std::printf("check failed (%d)\n", check.Status);
        checkCpu.push_back(check.Cpu);
        for (TCase& c : cases) {
            const TChild base = Run({self, "--child-startup", dir.string(), c.Kind}, {});
            const TChild r = c.Kind == "account"
                                 ? Run({ctl, "--dir", dir.string(), "report", "account", "--month",
                                        c.From, "--format", "csv"},
                                       out)
                                 : Run({ctl, "--dir", dir.string(), "report", c.Kind, "--from",
                                        c.From, "--to", c.To, "--format", "csv"},
                                       out);
            if (r.Status != 0 || base.Status != 0)
                std::printf("report %s failed (%d, start-up %d)\n", c.Kind.c_str(), r.Status,
                            base.Status);
            c.Bytes = fs::file_size(out);
            c.Cpu.push_back(r.Cpu);
            c.Ratio.push_back(r.Cpu / check.Cpu);
            c.Rss.push_back(static_cast<double>(r.RssMiB));
            c.RssOver.push_back(static_cast<double>(r.RssMiB - base.RssMiB));
            std::printf("run %d: report %-7s cpu %.3f s wall %.3f s, %ld MiB | check cpu %.3f s | "
                        "start-up alone %ld MiB\n",
                        run + 1, c.Kind.c_str(), r.Cpu, r.Wall, r.RssMiB, check.Cpu, base.RssMiB);
            std::fflush(stdout);
        }
    }
    std::printf("medians over %d runs (each in a fresh process):\n", runs);
    std::printf("  check: %.3f s CPU\n", Median(checkCpu));
    for (const TCase& c : cases)
        std::printf("  report %-7s %s: %.3f s CPU = %.2fx check (goal <= %.0fx); peak %.0f MiB "
                    "= start-up + %.0f MiB; %.1f MB written\n",
                    c.Kind.c_str(), (c.To.empty() ? c.From : c.From + "-" + c.To).c_str(),
                    Median(c.Cpu), Median(c.Ratio), c.Goal, Median(c.Rss), Median(c.RssOver),
                    static_cast<double>(c.Bytes) / 1e6);
    if (keep)
        std::printf("kept %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
