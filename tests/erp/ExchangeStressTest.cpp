#include "TestSupport.h"
#include "booking/DomainData.h"
#include "erp/ExchangeFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int Writers = 4;
constexpr int FilesPerWriter = 200;

const TDateTime Day = EncodeDate(2015, 3, 5);

int32_t EmployeeOf(int writer, int file)
{
    return writer * 1000 + file;
}

// Every second file of a writer is a bookings file, the others manual scans;
// employee numbers make each booking and scan unique.
void WriteFiles(const fs::path& dir, int writer, uint32_t seed)
{
    TTickSeededRandom random(seed);
    for (int file = 0; file < FilesPerWriter; ++file) {
        int32_t employee = EmployeeOf(writer, file);
        TDateTime begin = Day + file * OneMinute;
        if (file % 2 == 0) {
            TzeProjektBuchung booking(employee, "Terminal", "P1234/15", begin, begin,
                                      begin + OneMinute, "Stress", "");
            WriteManualBookings(dir, {&booking}, SystemClock());
        } else {
            TzeManualScan scan(employee, "P" + std::to_string(employee) + "/15",
                               "W" + std::to_string(employee), begin, "Stress");
            WriteManualScan(dir, scan, random);
        }
    }
}

} // namespace

TEST(ExchangeStress, FourWritersAndAReaderLoseNothingAndTakeNothingTwice)
{
    TTempDir temp;
    const fs::path dir = temp.Path();
    TzeScanList scans;
    TzeProjektBuchungslist bookings;
    TRecordingDialogs ui;
    TReportedFiles reported;
    std::atomic<int> writing{Writers};
    int passes = 0;

    // The reader picks up as the main window's timer and the read-scanners
    // command would, while the writers are at work.
    std::thread reader([&] {
        for (;;) {
            bool done = writing.load() == 0;
            bool found = PickUpExchangeFiles(dir, scans, bookings, ui, reported);
            found |= ReadManualBookings(dir, bookings, ui, reported);
            ++passes;
            if (done && !found)
                break;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            // Two writers share each seed: they draw the same scan numbers and
            // meet at every name.
            WriteFiles(dir, w, static_cast<uint32_t>(w / 2 + 1));
            --writing;
        });
    for (auto& t : writers)
        t.join();
    reader.join();

    EXPECT_EQ(ui.Texts(), std::vector<std::string>{});
    EXPECT_GT(passes, 1);

    std::set<int32_t> bookedEmployees;
    for (int i = 0; i < bookings.Count(); ++i)
        bookedEmployees.insert(bookings[i]->Employee);
    std::set<std::string> barcodes;
    for (int i = 0; i < scans.Count(); ++i)
        barcodes.insert(scans[i]->Barcode);
    std::set<int32_t> expectedEmployees;
    std::set<std::string> expectedBarcodes;
    for (int w = 0; w < Writers; ++w)
        for (int file = 0; file < FilesPerWriter; ++file) {
            int32_t employee = EmployeeOf(w, file);
            if (file % 2 == 0) {
                expectedEmployees.insert(employee);
            } else {
                expectedBarcodes.insert("M" + std::to_string(employee));
                expectedBarcodes.insert("P" + std::to_string(employee) + "/15");
                expectedBarcodes.insert("KW" + std::to_string(employee));
            }
        }
    EXPECT_EQ(bookings.Count(), Writers * FilesPerWriter / 2);
    EXPECT_EQ(bookedEmployees, expectedEmployees);
    EXPECT_EQ(scans.Count(), Writers * FilesPerWriter / 2 * 3);
    EXPECT_EQ(barcodes, expectedBarcodes);

    // Nothing is left but the archive, and the archive holds only data files.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Archiv"});
    int archived = 0;
    for (const auto& entry : fs::directory_iterator(dir / "Archiv")) {
        std::string ext = entry.path().extension().string();
        EXPECT_TRUE(ext == ".mbn" || ext == ".scn") << entry.path();
        ++archived;
    }
    // Scan numbers are all different; bookings files of one millisecond
    // differ by their counter, but may reuse an archived name later.
    EXPECT_GE(archived, Writers * FilesPerWriter / 2);
}
