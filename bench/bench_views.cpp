// The views of the main window on a large installation: the real views
// (TRecordView with its model and delegate) shown on the offscreen platform.
//
//   bench_views [--bookings N] [--scans N] [--runs R]
//
// Default: 100,000 bookings (half of them archived) and 200,000 scans (a
// quarter of them not "Code 128"). Times:
//   - FillScanView and FillBookingViews: the models' fill plus the views'
//     layout and repaint;
//   - a header click on every column of BuchTree: the sort plus repaint;
//   - scrolling: one repaint after a jump, at the top and the bottom;
//   - undo: deleting 10,000 marked rows of BuchTree, its undo (the rows
//     put back at their places) and its redo, each with the repaint;
//   - finding as you type in BuchTree's filter bar: per keystroke the
//     filter, the totals under the grid and the repaint;
// and the heap memory per row the fill holds.

#include "ErpFixture.h"
#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/VordaDocs.h"
#include "gui/undo/UndoHistory.h"
#include "gui/views/BookingTotals.h"
#include "gui/views/FilterBar.h"
#include "gui/views/RecordGrid.h"
#include "models/BookingTableModel.h"
#include "models/ScanTableModel.h"
#include "persist/Log.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class TQuietDialogs final : public IUserDialogs
{
public:
    TMsgResult Message(TMsgType, const std::string& text, TMsgButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return TMsgResult::Ok;
    }
    int Choose(const std::string&, const std::string&, const std::string&,
               const std::vector<std::string>&) override
    {
        return -1;
    }
};

double Millis(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// What the user waits for after a change: the delayed layout and a repaint
// of every view.
void Settle(const std::vector<TRecordView*>& views)
{
    QCoreApplication::processEvents();
    for (TRecordView* view : views)
        view->viewport()->repaint();
}

const char* const Words[] = {"Dach",   "Rinne",   "Fenster", "Tür",     "Bad",   "Küche",
                             "Keller", "Fassade", "Garage",  "Treppe",  "Boden", "Heizung",
                             "Strom",  "Wasser",  "Gerüst",  "Montage", "Süd",   "Nord"};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDomainClasses();
    int bookingCount = 100000, scanCount = 200000, runs = 5;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--bookings" && i + 1 < argc)
            bookingCount = std::stoi(argv[++i]);
        else if (arg == "--scans" && i + 1 < argc)
            scanCount = std::stoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::stoi(argv[++i]));
        else {
            std::cerr << "usage: bench_views [--bookings N] [--scans N] [--runs R]\n";
            return 2;
        }
    }

    fs::path dir = fs::temp_directory_path() /
                   ("quarnel-bench-views-" + std::to_string(std::random_device{}()));
    TErpFixture erp;
    for (int i = 0; i < 60; ++i)
        erp.Personal.push_back({std::to_string(1000 + i),
                                Utf8ToLatin1(std::string(Words[i % 18]) + "mann " +
                                             std::string(1, static_cast<char>('A' + i % 26))),
                                false});
    for (int i = 0; i < 20; ++i)
        erp.CostCentres.push_back({std::to_string(100 + i), Utf8ToLatin1(Words[i % 18]), false});
    erp.GeneratedDocuments = 40000;
    WriteErpFixture(dir / "erp", erp);
    SetLogFilePath(dir / "bench_views.log");
    CreateLogFile();
    TzeSettings settings;
    settings.VordaDataPath = (dir / "erp").string() + "/";
    SaveSettings(settings, dir);

    TQuietDialogs ui;
    TzeSession session(dir, ui);
    TzeSession::TStartOptions start;
    start.TakeLock = false;
    start.TakeOverOldSettings = false;
    start.Documents = TzeSession::TDocumentLoad::Now;
    session.StartUp(start);
    std::vector<std::string> projects;
    for (int i = 0; session.Docs() && i < session.Docs()->Count(); i += 4)
        projects.push_back(session.Docs()->Item(i)->Projektnummer);
    for (int i = 0; i < 500; ++i) // projects without an ERP document
        projects.push_back("P" + std::to_string(9000 + i) + "/09");
    std::printf("installation: %zu projects, %d documents, %d employees\n", projects.size(),
                session.Docs() ? session.Docs()->Count() : 0,
                static_cast<int>(erp.Personal.size()));

    std::mt19937 random(42);
    const TDateTime first = EncodeDate(2015, 1, 5);
    double msGenerate = Millis([&] {
        session.ChangeScansAndBookings([&](TzeScanList& scans, TzeProjektBuchungslist& bookings) {
            for (int i = 0; i < scanCount; ++i) {
                TDateTime time = first + i * (2.0 / 1440);
                std::string scanner = "S" + std::to_string(random() % 40);
                const char* type = i % 4 == 3 ? "EAN-13" : "Code 128";
                scans.AddScan(scanner, projects[random() % projects.size()], type, time, "");
            }
            for (int i = 0; i < bookingCount; ++i) {
                TDateTime begin = first + i * (5.0 / 1440) + (random() % 600) / 86400.0;
                int32_t employee = 1000 + static_cast<int32_t>(random() % 60);
                std::string text =
                    std::string(Words[random() % 18]) + " " + std::to_string(random() % 100000);
                int index = bookings.AddBooking(
                    employee, "S1", projects[random() % projects.size()], begin, begin,
                    begin + (random() % 480) / 1440.0, text, Words[random() % 18]);
                if (i % 2)
                    bookings[index]->ExportedAt = begin + 1;
            }
        });
    });
    std::printf("lists: %d scans, %d bookings generated in %.0f ms\n", session.Scans().Count(),
                session.Bookings().Count(), msGenerate);

    // The views, each in a window of a typical size, filled from empty
    // lists first so that the memory of the rows can be told apart.
    auto* scanModel = new TScanTableModel(session);
    auto* currentModel = new TBookingTableModel(session, TBookingTableModel::TView::Current);
    auto* archiveModel = new TBookingTableModel(session, TBookingTableModel::TView::Archive);
    using B = TBookingTableModel;
    TViewLayout scanLayout;
    using S = TScanTableModel;
    scanLayout.Columns = {{S::colScanner, 50},
                          {S::colScantyp, 50},
                          {S::colZeit, 50},
                          {S::colScan, 50},
                          {S::colBuchungstext, 150}};
    scanLayout.ClearSortColumnOnFill = true;
    TViewLayout bookingLayout;
    bookingLayout.Columns = {{B::colMitarbeiter, 120}, {B::colProjekt, 250},
                             {B::colBetreff, 50},      {B::colKunde, 100},
                             {B::colDatum, 60},        {B::colBeginn, 100},
                             {B::colEnde, 100},        {B::colExportiertAm, 50, true},
                             {B::colBuchungstext, 50}, {B::colKostenstelle, 70},
                             {B::colKostenart, 50},    {B::colLohnart, 50}};
    bookingLayout.Colours = TRowColours::Bookings;
    TViewLayout archiveLayout;
    archiveLayout.Columns = {{B::colMitarbeiter, 120}, {B::colProjekt, 250},
                             {B::colDatum, 60},        {B::colBeginn, 100},
                             {B::colEnde, 100},        {B::colExportiertAm, 50}};
    archiveLayout.Colours = TRowColours::Bookings;
    // The grids as the window builds them: view and delegate.
    std::unique_ptr<TRecordView> scanGrid(
        NewRecordGrid(QStringLiteral("ScanTree"), scanModel, scanLayout, ui));
    std::unique_ptr<TRecordView> buchGrid(
        NewRecordGrid(QStringLiteral("BuchTree"), currentModel, bookingLayout, ui));
    std::unique_ptr<TRecordView> archivGrid(
        NewRecordGrid(QStringLiteral("Archivtree"), archiveModel, archiveLayout, ui));
    TRecordView& scanTree = *scanGrid;
    TRecordView& buchTree = *buchGrid;
    TRecordView& archivTree = *archivGrid;
    for (TRecordView* view : {&scanTree, &buchTree, &archivTree}) {
        view->resize(1000, 600);
        view->show();
    }
    std::vector<TRecordView*> bookingViews = {&buchTree, &archivTree};

    Settle({&scanTree, &buchTree, &archivTree});
    std::vector<double> fillScans, fillBookings;
    for (int run = 0; run < runs; ++run) {
        fillScans.push_back(Millis([&] {
            scanModel->SetValidScansOnly(true);
            Settle({&scanTree});
        }));
        fillBookings.push_back(Millis([&] {
            currentModel->Fill();
            archiveModel->Fill();
            Settle(bookingViews);
        }));
    }
    std::printf("FillScanView: %d rows, median %.1f ms (runs:", scanModel->rowCount(),
                Median(fillScans));
    for (double ms : fillScans)
        std::printf(" %.1f", ms);
    std::printf(")\nFillBookingViews: %d + %d rows, median %.1f ms (runs:",
                currentModel->rowCount(), archiveModel->rowCount(), Median(fillBookings));
    for (double ms : fillBookings)
        std::printf(" %.1f", ms);
    std::printf(")\n");

    // Memory per row: the heap a further view over the same list takes
    // (its model's rows, the view's and header's per-row data, and the
    // view's fixed cost spread over the rows).
    auto memory = [&](const char* name, TRecordTableModel* model, const TViewLayout& layout) {
        size_t before = HeapInUse();
        {
            std::unique_ptr<TRecordView> grid(
                NewRecordGrid(QString::fromLatin1(name), model, layout, ui));
            TRecordView& view = *grid;
            view.resize(1000, 600);
            view.show();
            Settle({&view});
            size_t held = HeapInUse() - before;
            std::printf("memory: %s %.1f bytes per row (%d rows, %.2f MB)\n", name,
                        static_cast<double>(held) / model->rowCount(), model->rowCount(),
                        static_cast<double>(held) / 1e6);
        }
    };
    memory("scan view", new TScanTableModel(session), scanLayout);
    memory("booking view", new TBookingTableModel(session, TBookingTableModel::TView::Current),
           bookingLayout);

    // Header clicks: the first click on each column sorts ascending (the
    // direction starts ascending and a new column keeps it); the second
    // click on the same column reverses.
    std::printf("header click on BuchTree (sort + repaint), ms per column:\n");
    double worst = 0;
    for (int column :
         {B::colMitarbeiter, B::colProjekt, B::colBetreff, B::colKunde, B::colDatum, B::colBeginn,
          B::colEnde, B::colBuchungstext, B::colKostenstelle, B::colKostenart, B::colLohnart}) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            currentModel->Fill();
            buchTree.ClearSortColumn();
            Settle({&buchTree});
            times.push_back(Millis([&] {
                buchTree.TreeHeaderClick(column);
                Settle({&buchTree});
            }));
        }
        double reverse = Millis([&] {
            buchTree.TreeHeaderClick(column);
            Settle({&buchTree});
        });
        const QString header = currentModel->headerData(column, Qt::Horizontal).toString();
        std::printf("  %-13s median %6.1f ms, max %6.1f ms; reverse %6.1f ms\n",
                    header.toUtf8().constData(), Median(times),
                    *std::max_element(times.begin(), times.end()), reverse);
        worst = std::max({worst, *std::max_element(times.begin(), times.end()), reverse});
    }
    std::printf("header click: worst %.1f ms\n", worst);

    // Scrolling: a repaint after a jump costs the same at the top and at
    // the bottom of the list, because only the visible rows are asked.
    for (TRecordView* view : {&scanTree, &buchTree}) {
        QScrollBar* bar = view->verticalScrollBar();
        std::vector<double> top, bottom;
        for (int run = 0; run < 20; ++run) {
            top.push_back(Millis([&] {
                bar->setValue(run % 2 ? 0 : 40);
                view->viewport()->repaint();
            }));
            bottom.push_back(Millis([&] {
                bar->setValue(run % 2 ? bar->maximum() : bar->maximum() - 40);
                view->viewport()->repaint();
            }));
        }
        int visible = view->rowAt(view->viewport()->height() - 1) - view->rowAt(0) + 1;
        std::printf("scroll %s: %d rows visible of %d; repaint after a jump %.2f ms at the top, "
                    "%.2f ms at the bottom\n",
                    view->objectName().toUtf8().constData(), visible, view->model()->rowCount(),
                    Median(top), Median(bottom));
    }

    // Undo of a delete: every fifth row of BuchTree in list order, 10,000
    // at most, taken off the list and put back.
    {
        currentModel->Fill();
        buchTree.ClearSortColumn();
        Settle({&buchTree});
        TUndoHistory& history = TUndoHistory::Of(session);
        std::vector<double> deletes, undos, redos;
        int marked = 0;
        for (int run = 0; run < runs; ++run) {
            std::vector<const TzeProjektBuchung*> doomed;
            for (int row = 0; row < currentModel->rowCount() && doomed.size() < 10000; row += 5)
                doomed.push_back(currentModel->BookingAt(row));
            marked = static_cast<int>(doomed.size());
            const int listBefore = session.Bookings().Count();
            deletes.push_back(Millis([&] {
                history.DeleteBookings(doomed);
                Settle({&buchTree});
            }));
            undos.push_back(Millis([&] {
                history.Stack().undo();
                Settle({&buchTree});
            }));
            if (session.Bookings().Count() != listBefore ||
                currentModel->BookingAt(0) != doomed.front()) {
                std::fprintf(stderr, "undo did not restore the rows\n");
                return 1;
            }
            redos.push_back(Millis([&] {
                history.Stack().redo();
                Settle({&buchTree});
            }));
            history.Stack().undo();
            history.Clear();
        }
        std::printf("delete of %d of %d rows (%d bookings in the list): median %.1f ms; undo "
                    "median %.1f ms, max %.1f ms; redo median %.1f ms\n",
                    marked, currentModel->rowCount(), session.Bookings().Count(), Median(deletes),
                    Median(undos), *std::max_element(undos.begin(), undos.end()), Median(redos));
    }

    // Finding as you type. The first keystroke also folds the texts of
    // every row once (kept until a row changes); each later one filters,
    // counts the totals and repaints.
    {
        currentModel->Fill();
        buchTree.ClearSortColumn();
        QWidget page;
        TFilterBar bar(
            buchTree,
            {ShownColumns(buchTree.Layout()), B::colMitarbeiter, B::colDatum, B::colProjekt, true},
            session, &page);
        TBookingTotals totals(buchTree, &page);
        Settle({&buchTree});
        const int rows = buchTree.model()->rowCount();
        auto keystroke = [&](const std::function<void()>& key) {
            return Millis([&] {
                key();
                Settle({&buchTree});
            });
        };
        std::vector<double> times;
        double firstKey = 0;
        const QString typed = QStringLiteral("küche 12");
        for (int run = 0; run < runs; ++run) {
            bar.TextField()->clear();
            Settle({&buchTree});
            for (qsizetype i = 0; i < typed.size(); ++i) {
                const double ms = keystroke([&] { bar.TextField()->insert(typed.mid(i, 1)); });
                if (run == 0 && i == 0)
                    firstKey = ms;
                else
                    times.push_back(ms);
            }
            for (qsizetype i = 0; i < typed.size(); ++i)
                times.push_back(keystroke([&] { bar.TextField()->backspace(); }));
        }
        std::printf("find as you type in BuchTree: %d rows; first keystroke %.1f ms (folds every "
                    "row); then median %.1f ms, max %.1f ms per keystroke (%zu keystrokes)\n",
                    rows, firstKey, Median(times), *std::max_element(times.begin(), times.end()),
                    times.size());
        // The same with the texts folded ahead, as when the search field
        // gets the focus: the slices' longest turn of the event loop and
        // the first keystroke after it.
        currentModel->Fill(); // forgets the folded texts
        bar.TextField()->clear();
        Settle({&buchTree});
        double longestSlice = 0;
        const double prepared = Millis([&] {
            buchTree.Filter()->PrepareFind();
            while (buchTree.Filter()->IsPreparingFind())
                longestSlice =
                    std::max(longestSlice, Millis([] { QCoreApplication::processEvents(); }));
        });
        const double preparedFirst = keystroke([&] { bar.TextField()->insert(typed.left(1)); });
        std::printf("  folded ahead: %.1f ms in all, longest turn of the event loop %.1f ms; "
                    "then the first keystroke %.1f ms\n",
                    prepared, longestSlice, preparedFirst);
        bar.TextField()->clear();
        bar.TextField()->insert(typed);
        Settle({&buchTree});
        std::printf("  rows left after typing: %d; totals: %s\n", buchTree.model()->rowCount(),
                    totals.text().toUtf8().constData());
        bar.TextField()->clear();
        const double employee = keystroke([&] { bar.EmployeeField()->setCurrentIndex(1); });
        std::printf("  choosing an employee: %.1f ms (%d rows)\n", employee,
                    buchTree.model()->rowCount());
        const double clear = keystroke([&] { bar.Clear(); });
        std::printf("  clearing the filter: %.1f ms (%d rows)\n", clear,
                    buchTree.model()->rowCount());
        const double sortFiltered = [&] {
            bar.TextField()->insert(QStringLiteral("dach"));
            Settle({&buchTree});
            return keystroke([&] { buchTree.TreeHeaderClick(B::colProjekt); });
        }();
        std::printf("  header click on \"Projekt\" with a filter on: %.1f ms (%d rows shown)\n",
                    sortFiltered, buchTree.model()->rowCount());
        bar.Clear();
    }

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
