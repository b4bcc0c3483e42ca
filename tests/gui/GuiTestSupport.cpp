/*
 * Builds the installation every main-window test starts from, and the helpers those tests use to
 * read and drive Qt views. SetUp writes ERP data, settings and a Scanlist.bin into the test's
 * temporary directory, then points QSettings' user scope into that directory, so each test begins
 * with no stored layout. Options and Open start a TProgram on that directory, with file questions
 * answered by Files and terminal run modes only recorded. ShowOn and WaitForDocuments bring an
 * opened window into a state tests can inspect, and the free functions read cells, click headers
 * and answer modal dialogs.
 */
#include "GuiTestSupport.h"

#include "ErpFixture.h"
#include "ErpInstallation.h"
#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "gui/views/RecordView.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QSettings>

#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <set>

#include <algorithm>

// Fixed days, so every booking built with At falls on a known date whatever day the tests run.
const TDateTime TWindowTest::Monday = EncodeDate(2015, 3, 2);
const TDateTime TWindowTest::Tuesday = EncodeDate(2015, 3, 3);

TDateTime TWindowTest::At(TDateTime day, int hour, int minute)
{
    // Adds the time of day to the date with seconds always zero; At(Monday, 7, 0) is Monday
    // 07:00:00.
    return day + EncodeTime(hour, minute, 0);
}

void TWindowTest::SetUp()
{
    TErpFixture erp;
    // The numbers 1 and 2 are the employee ids the bookings below are added with.
    erp.Personal = {{"1", "Anna", false}, {"2", "Bernd", false}};
    erp.CostCentres = {{"7", "Werkstatt", false}, {"8", "Montage", false}};
    erp.Documents = {{"PO01234", "", "Dach", "Klein", false}};
    TzeSettings settings;
    // Reading of manual bookings is off in the base installation; a test that needs it saves its
    // own settings.
    settings.AutoReadManual = false;
    WriteErpInstallation(Dir.Path(), erp, settings);

    TzeScanList scans;
    // Three scans, of which only the EAN-13 one is not "Code 128"; the scan view filters that one
    // out and shows three rows.
    scans.AddScan("S1", "M1", "Code 128", At(Monday, 7, 0), "");
    scans.AddScan("S1", "4006381333931", "EAN-13", At(Monday, 7, 1), "");
    scans.AddScan("S2", "P1234/14", "Code 128", At(Monday, 7, 2), "");
    TzeProjektBuchungslist bookings;
    // Every booking comes from scanner S1 and passes its begin twice. AddBooking's result indexes
    // bookings, as the archived one below uses.
    auto add = [&](int32_t employee, const char* project, TDateTime begin, TDateTime end) {
        return bookings.AddBooking(employee, "S1", project, begin, begin, end, "", "");
    };
    // Row D of the header table: its end lies an hour before its begin.
    add(1, "P1234/14", At(Monday, 7, 0), At(Monday, 6, 0));
    add(2, "P9999/14", At(Monday, 9, 0), At(Monday, 10, 0));
    add(1, "P1234/14", At(Tuesday, 6, 0), At(Tuesday, 7, 0));
    add(2, "P1234/14", At(Tuesday, 7, 0), At(Tuesday, 8, 0));
    // Employee -1, no project and end 0 give the open row C.
    add(-1, "", At(Tuesday, 10, 0), 0);
    // Setting ExportedAt after adding makes this the archived booking: the archive view shows one
    // row, and the booking view shows the other five.
    int archived = add(1, "P1234/14", At(Monday, 5, 0), At(Monday, 5, 30));
    bookings[archived]->ExportedAt = At(Tuesday, 18, 0);
    // Scans and bookings share one file, which the program loads when Open starts it.
    SaveScanList(Dir / "Scanlist.bin", scans, bookings);
    // Kept inside Dir, so it vanishes with the temporary directory and tests can check whether a
    // run wrote it.
    LayoutFile = Dir / "quarnel.xml";
    // Each test starts as a user who keeps no layout yet.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(UserConfigDir().string()));
}

std::filesystem::path TWindowTest::UserConfigDir() const
{
    return Dir / "user-config";
}

TProgramOptions TWindowTest::Options(TRecordingDialogs& ui, std::vector<std::string> args)
{
    TProgramOptions options;
    // Args default to empty, which gives the normal run mode; "/I" and "-s" lead to the terminal
    // callback instead.
    options.Dir = Dir.Path();
    options.Args = std::move(args);
    options.Dialogs = &ui;
    options.Window.LayoutFile = LayoutFile;
    options.Window.FileDialogs = &Files;
    // The terminal windows have tests of their own; here only that the
    // program hands the terminal modes to them.
    options.Terminal = [this](TzeSession& session, IUserDialogs&) {
        // The callback captures this, so the options and any program built from them must not
        // outlive the test object.
        TerminalRuns.push_back(session.RunMode());
        return true;
    };
    return options;
}

TOpenWindow TWindowTest::Open(TRecordingDialogs& ui, std::vector<std::string> args)
{
    // The TOpenWindow owns the program, so the program ends when it goes out of scope or reset is
    // called.
    return TOpenWindow(std::make_unique<TProgram>(Options(ui, std::move(args))));
}

void TWindowTest::ShowOn(TZeiterfassung_Mainform& form, QWidget* page)
{
    // The page is switched before showing, so the exposure wait below lays out the chosen page.
    form.PageControl1()->setCurrentWidget(page);
    // Wide enough that every column of the booking view is on screen.
    form.resize(std::max(form.width(), 1600), form.height());
    form.show();
    QApplication::setActiveWindow(&form);
    // Fails the test if the offscreen platform never exposes the window; processEvents then
    // delivers pending layout and paint events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
}

void TWindowTest::WaitForDocuments(TZeiterfassung_Mainform& form)
{
    // Documents load in the background; this runs the event loop until the session has them, and
    // fails if ProcessEventsUntil gives up.
    ASSERT_TRUE(ProcessEventsUntil([&] { return form.Session().Docs() != nullptr; }));
}

std::vector<std::string> ColumnTexts(const QAbstractItemModel& model, int column)
{
    // Reads the display text of each row in the model's row order; an empty model gives an empty
    // vector.
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.index(row, column).data().toString().toStdString());
    return texts;
}

QColor CellColour(const QImage& viewport, const TRecordView& view, int row, int column)
{
    // visualRect is in viewport coordinates, so the image must be a grab of the view's viewport.
    // The point is three pixels in from the right edge at mid-height, and it is scaled by the
    // image's device pixel ratio, so a grab at ratio 2 is read at twice the coordinates.
    QRect cell = view.visualRect(view.model()->index(row, column));
    QPoint at(cell.right() - 3, cell.center().y());
    return viewport.pixelColor(at * viewport.devicePixelRatio());
}

void ClickHeader(TRecordView& view, int column)
{
    QHeaderView* header = view.horizontalHeader();
    // Aims at the middle of the section where it sits now, so a moved column is still hit; the
    // point is in the header viewport's coordinates.
    QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
              header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void WhenModal(std::function<void(QWidget*)> answer)
{
    // A parentless timer polls every 10 ms, so WhenModal must be called before the code that opens
    // the dialog and blocks in exec.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before answer runs, so a second modal window opened by answer is not handled
            // by this poll; deleteLater frees the timer once control returns to the event loop.
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start(10);
}

void ExpectNamedAndUnique(const std::vector<QWidget*>& widgets, bool objectNamesToo)
{
    // Object names and spoken names are checked in separate sets; insert's second is false on a
    // repeat, and the failure names the duplicate.
    std::set<QString> names, spoken;
    for (QWidget* w : widgets) {
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        if (objectNamesToo) {
            EXPECT_TRUE(names.insert(w->objectName()).second) << w->objectName().toStdString();
        }
        EXPECT_TRUE(spoken.insert(w->accessibleName()).second) << w->accessibleName().toStdString();
    }
}

std::vector<std::vector<std::string>> CellTexts(const QAbstractItemView& view)
{
    // Reads the model behind the view, not what is painted, so hidden columns and rows scrolled
    // out of sight are included.
    std::vector<std::vector<std::string>> rows;
    const QAbstractItemModel& model = *view.model();
    for (int r = 0; r < model.rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < model.columnCount(); ++c)
            row.push_back(model.index(r, c).data().toString().toStdString());
        rows.push_back(std::move(row));
    }
    return rows;
}
