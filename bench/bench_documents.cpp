// Loading the ERP's document table: the loader's reading, filtering and
// sorting of a large DOKUMENT.DBF, against ogr2ogr converting the same file
// to CSV and against cat reading it, on the same machine in the same run,
// paired per run. A checksum over the loaded list shows that the result did
// not change.
//
//   bench_documents [--count N] [--dir DIR] [--runs R] [--single]
//
// --single also times inserting the documents one by one with AddSorted.

#include "ErpFixture.h"
#include "erp/Dbf.h"
#include "erp/VordaDocs.h"

#include <QCoreApplication>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// There is no empty check. Each vector passed here holds one value per run, and runs is at least
// 1. The exception is converts, which is summarised only when it is not empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle, e.g. four runs give index 2.
    return values[values.size() / 2];
}

// CRC-32 over every field of every document, in list order.
uint32_t ListCrc(const TVordaDocList& docs)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    for (int i = 0; i < docs.Count(); ++i) {
        const TVordaDoc& d = *docs.Item(i);
        // Each field is hashed with its terminating NUL (size + 1), so "ab","c" and "a","bc" give
        // different sums.
        for (const std::string* text : {&d.Name, &d.Projektnummer, &d.Betreff, &d.Kunde})
            crc = crc32(crc, reinterpret_cast<const Bytef*>(text->c_str()),
                        static_cast<uInt>(text->size() + 1));
    }
    return static_cast<uint32_t>(crc);
}

double TimeCommand(const std::string& command)
{
    auto start = std::chrono::steady_clock::now();
    int rc = std::system(command.c_str());
    double seconds = Seconds(start);
    // -1 marks a non-zero exit status, which the ogr2ogr run checks through convert > 0.
    return rc == 0 ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 200000, runs = 5;
    bool single = false;
    fs::path dir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // std::stoi throws on text that is not a number, and nothing here catches it.
        if (arg == "--count" && i + 1 < argc)
            count = std::stoi(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::stoi(argv[++i]));
        else if (arg == "--single")
            single = true;
        else {
            std::cerr << "usage: bench_documents [--count N] [--dir DIR] [--runs R] [--single]\n";
            return 2;
        }
    }
    // Only a folder this program named itself is removed at the end. A folder given with --dir is
    // kept.
    bool removeDir = dir.empty();
    if (removeDir)
        dir = fs::temp_directory_path() /
              ("quarnel-bench-documents-" + std::to_string(std::random_device{}()));

    TErpFixture fx;
    // Only the document table is generated. Personnel, cost centres and cost types are left out.
    fx.WritePersonal = fx.WriteCostCentres = fx.WriteCostTypes = false;
    fx.GeneratedDocuments = count;
    auto start = std::chrono::steady_clock::now();
    WriteErpFixture(dir, fx);
    fs::path table = dir / "DATEN" / "DOKUMENT.DBF";
    std::printf("fixture: %d records, %.1f MB written in %.3f s (%s)\n", count,
                static_cast<double>(fs::file_size(table)) / 1e6, Seconds(start), table.c_str());

    // The table alone: every record's four fields copied out.
    std::vector<double> scans;
    size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        start = std::chrono::steady_clock::now();
        TDbfTable dbf(table);
        std::string value;
        // Reset per run, so the printed byte count is one run's total, not a sum over runs.
        bytes = 0;
        // Four fields per record, 0 to 3. A field Read cannot deliver adds nothing.
        for (int r = 0; r < dbf.RecordCount(); ++r)
            for (int f = 0; f < 4; ++f)
                if (dbf.Read(r, f, value))
                    bytes += value.size();
        // The timed span includes opening the table, since the TDbfTable is constructed after
        // start.
        scans.push_back(Seconds(start));
    }
    std::printf("reading the table's four fields: median %.3f s, best %.3f s (%zu bytes)\n",
                Median(scans), *std::min_element(scans.begin(), scans.end()), bytes);

    // The shell's command -v exits with 0 only when ogr2ogr is on the PATH.
    const bool haveOgr = std::system("command -v ogr2ogr > /dev/null 2>&1") == 0;
    if (!haveOgr)
        std::printf("ogr2ogr not found: no comparison with it\n");
    const fs::path csv = dir / "dokument.csv";
    // Single quotes keep paths with spaces as one shell word.
    const std::string ogr = "ogr2ogr -f CSV '" + csv.string() + "' '" + table.string() + "'";
    const std::string cat = "cat '" + table.string() + "' > /dev/null";
    std::vector<double> loads, converts, cats, ogrRatios, catRatios;
    int documents = 0;
    uint32_t listCrc = 0;
    for (int run = 0; run < runs; ++run) {
        start = std::chrono::steady_clock::now();
        TVordaDocumentsResult result = ReadVordaDocuments(dir.string(), "nnnn/jj", dir);
        double load = Seconds(start);
        loads.push_back(load);
        // -1 is shown when the loader returns no list.
        documents = result.Docs ? result.Docs->Count() : -1;
        uint32_t crc = result.Docs ? ListCrc(*result.Docs) : 0;
        // Run 0 only records its CRC. Each later run is compared with the run before it.
        if (run > 0 && crc != listCrc)
            std::printf("  the loaded list differs between runs\n");
        listCrc = crc;
        // The list is freed before cat and ogr2ogr run, so its memory is not held while they are
        // timed.
        result.Docs.reset();

        double catTime = TimeCommand(cat);
        cats.push_back(catTime);
        // The ratio is paired within the run, e.g. load 1.2 s against cat 0.1 s gives 12.0x,
        // exactly the goal.
        catRatios.push_back(load / catTime);
        std::printf("run %d: load %.3f s, cat %.4f s = %.1fx", run + 1, load, catTime,
                    load / catTime);
        if (haveOgr) {
            // Removing the old CSV lets each run convert into a new file.
            fs::remove(csv);
            double convert = TimeCommand(ogr);
            if (convert > 0) {
                converts.push_back(convert);
                ogrRatios.push_back(load / convert);
                std::printf(", ogr2ogr %.3f s = %.2fx", convert, load / convert);
            } else {
                std::printf(", ogr2ogr failed");
            }
        }
        std::printf("\n");
    }
    std::printf("load into the document list: median %.3f s, best %.3f s over %d runs "
                "(%d documents kept, list CRC-32 %08x)\n",
                Median(loads), *std::min_element(loads.begin(), loads.end()), runs, documents,
                listCrc);
    std::printf("cat of the same table: median %.4f s; load / cat paired median %.1fx (goal: "
                "<= 12x)\n",
                Median(cats), Median(catRatios));
    if (!converts.empty())
        std::printf("ogr2ogr -f CSV of the same table: median %.3f s; load / ogr2ogr paired "
                    "median %.2fx (goal: <= 0.4x)\n",
                    Median(converts), Median(ogrRatios));

    if (single) {
        TVordaDocumentsResult result = ReadVordaDocuments(dir.string(), "nnnn/jj", dir);
        std::vector<std::unique_ptr<TVordaDoc>> docs;
        // In the order the table holds them.
        for (int i = result.Docs->Count() - 1; i >= 0; --i) {
            const TVordaDoc* d = result.Docs->Item(i);
            // Copies of the four fields, so the timed list owns its own documents apart from the
            // loaded one.
            docs.push_back(
                std::make_unique<TVordaDoc>(d->Name, d->Projektnummer, d->Betreff, d->Kunde));
        }
        TVordaDocList list;
        // The clock starts only after all copies exist, so only the insertions are measured.
        start = std::chrono::steady_clock::now();
        for (auto& doc : docs)
            list.AddSorted(std::move(doc));
        std::printf("the same documents one by one with AddSorted: %.3f s\n", Seconds(start));
    }

    // Skipped for a --dir folder, which keeps the fixture and the CSV.
    if (removeDir)
        fs::remove_all(dir);
    return 0;
}
