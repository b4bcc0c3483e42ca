#pragma once

#include "TestSupport.h"
#include "gui/common/FileDialogs.h"
#include "gui/main/Program.h"
#include "gui/main/Zeiterfassung_mainU.h"
#include "gui/pages/BookingPage.h"
#include "gui/pages/ScanPage.h"
#include "gui/settings/TabConfig.h"
#include "gui/views/RecordView.h"
#include "persist/DateTime.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;
class TRecordView;

// File, folder and printer questions answered by the test: each question
// goes to its function; one without a function counts as cancelled.
class TAnsweringFileDialogs final : public IFileDialogs
{
public:
    std::function<QString(const QString& caption, const QString& suggested, const QString& filter)>
        OnSaveFile;
    std::function<std::filesystem::path(const std::filesystem::path& offered)> OnSaveExportFile;
    std::function<QString(const QString& caption, const QString& start)> OnChooseFolder;
    std::function<bool(QPrinter& printer)> OnPrint;

    QString SaveFile(QWidget*, const QString& caption, const QString& suggested,
                     const QString& filter) override
    {
        return OnSaveFile ? OnSaveFile(caption, suggested, filter) : QString();
    }
    std::filesystem::path SaveExportFile(QWidget*, const std::filesystem::path& offered) override
    {
        return OnSaveExportFile ? OnSaveExportFile(offered) : std::filesystem::path();
    }
    QString ChooseFolder(QWidget*, const QString& caption, const QString& start) override
    {
        return OnChooseFolder ? OnChooseFolder(caption, start) : QString();
    }
    bool Print(QWidget*, QPrinter& printer) override { return OnPrint && OnPrint(printer); }
};

// A run of the program in process up to its main window, used like a
// pointer to that window (none after a terminal run mode). Destroyed, the
// window goes first, then the session.
class TOpenWindow
{
public:
    explicit TOpenWindow(std::unique_ptr<TProgram> program) : FProgram(std::move(program)) {}
    TZeiterfassung_Mainform* get() const { return FProgram ? FProgram->Window() : nullptr; }
    TZeiterfassung_Mainform* operator->() const { return get(); }
    TZeiterfassung_Mainform& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { FProgram.reset(); }
    TProgram& Program() const { return *FProgram; }

private:
    std::unique_ptr<TProgram> FProgram;
};

// An installation for the main window: ERP data with the employees Anna (1)
// and Bernd (2), the cost centres Werkstatt and Montage and the document
// PO01234 (subject "Dach", customer "Klein"); Quarnel.ini pointing at them;
// Scanlist.bin with three scans (one not "Code 128") and these bookings,
// current ones in list order:
//   row 0 D  Anna      P1234/14  Mon 07:00, ends 06:00 (before its begin)
//   row 1 A  Bernd     P9999/14  Mon 09:00-10:00 (no ERP document)
//   row 2 B  Anna      P1234/14  Tue 06:00-07:00
//   row 3 F  Bernd     P1234/14  Tue 07:00-08:00
//   row 4 C  undefiniert (-1), no project, Tue 10:00, open
// and one archived booking of Anna, Mon 05:00-05:30.
class TWindowTest : public ::testing::Test
{
protected:
    enum
    {
        RowD,
        RowA,
        RowB,
        RowF,
        RowC
    };
    static const TDateTime Monday;
    static const TDateTime Tuesday;
    static TDateTime At(TDateTime day, int hour, int minute);

    void SetUp() override;

    // The program started on the installation, answering through ui, with
    // the main window's layout file in the installation; the terminal run
    // modes are only recorded in TerminalRuns.
    TProgramOptions Options(TRecordingDialogs& ui, std::vector<std::string> args = {});
    TOpenWindow Open(TRecordingDialogs& ui, std::vector<std::string> args = {});
    TOpenWindow Open() { return Open(Ui); }
    // Shown, active and laid out, on the given page, with every column of
    // the booking view in sight.
    static void ShowOn(TZeiterfassung_Mainform& form, QWidget* page);
    static void WaitForDocuments(TZeiterfassung_Mainform& form);
    // The user's configuration of the test (QSettings' user scope).
    std::filesystem::path UserConfigDir() const;

    TTempDir Dir;
    TRecordingDialogs Ui;
    // The window's file, folder and printer questions (Options hands them
    // in).
    TAnsweringFileDialogs Files;
    std::filesystem::path LayoutFile;
    // The run modes handed to the terminal windows, in order.
    std::vector<TRunMode> TerminalRuns;
};

// Runs answer on the modal window once it is up (the caller then blocks in
// its exec()).
void WhenModal(std::function<void(QWidget*)> answer);

// Each of the widgets carries an object name and an accessible name, and no
// accessible name (nor, with objectNamesToo, object name) is used twice:
// what a screen reader speaks and a test finds by.
void ExpectNamedAndUnique(const std::vector<QWidget*>& widgets, bool objectNamesToo = true);

std::vector<std::string> ColumnTexts(const QAbstractItemModel& model, int column);
// Every cell's display text of a view's model, row by row.
std::vector<std::vector<std::string>> CellTexts(const QAbstractItemView& view);
// The colour drawn in a cell, near its right edge (away from its text).
QColor CellColour(const QImage& viewport, const TRecordView& view, int row, int column);
// A click on the header of a column, as the user clicks it.
void ClickHeader(TRecordView& view, int column);
