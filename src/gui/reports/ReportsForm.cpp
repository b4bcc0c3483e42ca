/*
 * A non-modal dialog that builds one of two reports from the session's bookings, a working-time
 * record per employee or hours per order, for one month or a date range. It shows the report as a
 * preview table with a summary line and can print it or write it as PDF or CSV. Every change to
 * the kind, period, employee or project ends in Refresh, which rebuilds the report and stores it
 * in FTimes or FOrders. Printing and PDF render whichever of the two is set, while CSV writes the
 * preview model's rows. The FSetting flag marks changes the code makes to the controls, so their
 * signals do not start a rebuild in the middle of an update.
 */
#include "gui/reports/ReportsForm.h"

#include "booking/BreakLaw.h"
#include "booking/WorkingTime.h"
#include "gui/common/Builders.h"
#include "gui/common/CommandScope.h"
#include "gui/common/UserConfiguration.h"
#include "models/ReportTableModel.h"
#include "persist/Csv.h"
#include "persist/DateTime.h"
#include "persist/Errors.h"
#include "persist/TempFiles.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "print/ReportDocument.h"
#include "session/Commands.h"
#include "session/Session.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const Command = "Auswertungen";

// A label that names its field and moves the keyboard there by its
// underlined letter.
QLabel* Label(const char* text, const char* name, QWidget* buddy, QWidget* parent)
{
    // The ampersand marks the shortcut letter in the visible text, and the accessible name drops
    // it, so "&Mitarbeiter:" is read as "Mitarbeiter:".
    QString shown = Q(text);
    auto* label = new QLabel(shown, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(shown.remove(QLatin1Char('&')));
    label->setBuddy(buddy);
    return label;
}

QDateEdit* DateEdit(const char* name, const char* accessible, const char* format, QWidget* parent)
{
    auto* edit = Named(new QDateEdit(parent), name, accessible);
    // A fixed German locale makes the "MMMM yyyy" format show German month names whatever the
    // system locale is.
    edit->setLocale(QLocale(QLocale::German, QLocale::Germany));
    edit->setDisplayFormat(QString::fromLatin1(format));
    // Dates before 1990 or after 2099 cannot be entered.
    edit->setDateRange(QDate(1990, 1, 1), QDate(2099, 12, 31));
    return edit;
}

QDate ToDate(TDateTime date)
{
    return ToQDateTime(date).date();
}

// The busy pointer while the window works; with the main window's guard
// that window also learns that a command runs.
class TBusy
{
public:
    // With a guard, TCommandScope both tells the guard and sets the wait cursor. Without one, only
    // the cursor is set here and restored in the destructor, so each path restores its cursor
    // exactly once.
    explicit TBusy(IBusyGuard* guard)
    {
        if (guard)
            FScope.emplace(*guard);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusy()
    {
        if (!FScope)
            QApplication::restoreOverrideCursor();
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    // Stays empty when no guard was given; the destructor then restores the cursor itself.
    std::optional<TCommandScope> FScope;
};

} // namespace

TReportsForm::TReportsForm(TzeSession& session, IUserDialogs& ui, IFileDialogs& files,
                           QWidget* parent, IBusyGuard* busy)
    : QDialog(parent), FSession(session), FUi(ui), FFiles(files), FBusy(busy)
{
    setObjectName(QStringLiteral("TReportsForm"));
    setWindowTitle(QStringLiteral("Auswertungen"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setModal(false);
    resize(960, 620);
    KeepWindowSize(*this, objectName());

    FCbKind = Named(new QComboBox(this), "CbKind", "Auswertung");
    FCbKind->addItem(QStringLiteral("Arbeitszeitnachweis"));
    FCbKind->addItem(QStringLiteral("Stunden je Auftrag"));
    FLblKind = Label("&Auswertung:", "LblKind", FCbKind, this);

    FRbMonth = Named(new QRadioButton(QStringLiteral("Mo&nat"), this), "RbMonth", "Ganzer Monat");
    FDeMonth = DateEdit("DeMonth", "Monat", "MMMM yyyy", this);
    FRbRange = Named(new QRadioButton(QStringLiteral("&Zeitraum von"), this), "RbRange",
                     "Zeitraum von bis");
    FDeFrom = DateEdit("DeFrom", "Von", "dd.MM.yyyy", this);
    FDeFrom->setCalendarPopup(true);
    FDeTo = DateEdit("DeTo", "Bis", "dd.MM.yyyy", this);
    FDeTo->setCalendarPopup(true);
    FLblTo = Label("&bis", "LblTo", FDeTo, this);
    // The period label's letterless text gives it no shortcut; it points at the month button as
    // the first control of its row.
    FLblPeriod = Label("Zeitraum:", "LblPeriod", FRbMonth, this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(FRbMonth);
    modes->addButton(FRbRange);

    FCbEmployee = Named(new QComboBox(this), "CbEmployee", "Mitarbeiter");
    FCbEmployee->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FLblEmployee = Label("&Mitarbeiter:", "LblEmployee", FCbEmployee, this);
    FEdProject = Named(new QLineEdit(this), "EdProject", "Projekt beginnt mit");
    FEdProject->setPlaceholderText(QStringLiteral("alle Projekte"));
    FEdProject->setClearButtonEnabled(true);
    FEdProject->setMinimumWidth(200);
    FLblProject = Label("&Projekt beginnt mit:", "LblProject", FEdProject, this);

    FModel = new TReportTableModel(this);
    FReportView = Named(new QTableView(this), "ReportView", "Vorschau");
    FReportView->setModel(FModel);
    FReportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FReportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FReportView->setAlternatingRowColors(true);
    FReportView->setWordWrap(false);
    // Tab leaves the table for the buttons; the arrows move in it.
    FReportView->setTabKeyNavigation(false);
    FReportView->verticalHeader()->hide();
    FReportView->horizontalHeader()->setStretchLastSection(true);

    FSummaryLabel = Named(new QLabel(this), "SummaryLabel", "Zusammenfassung");
    FSummaryLabel->setWordWrap(true);
    FSummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    FBtnRefresh = Button("Aktualisieren", "BtnRefresh", this);
    FBtnRefresh->setShortcut(QKeySequence::Refresh);
    FBtnRefresh->setToolTip(QStringLiteral("Die Auswertung aus den Buchungen neu erstellen (") +
                            QKeySequence(QKeySequence::Refresh).toString(QKeySequence::NativeText) +
                            QLatin1Char(')'));
    FBtnPrint = Button("Drucken...", "BtnPrint", this);
    FBtnSavePdf = Button("Als PDF speichern...", "BtnSavePdf", this);
    FBtnSaveCsv = Button("Als CSV speichern...", "BtnSaveCsv", this);
    FBtnClose = Button("Schließen", "BtnClose", this);

    auto* grid = new QGridLayout;
    grid->addWidget(FLblKind, 0, 0);
    grid->addWidget(FCbKind, 0, 1, Qt::AlignLeft);
    grid->addWidget(FLblPeriod, 1, 0);
    auto* period = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{FRbMonth, FDeMonth, FRbRange, FDeFrom, FLblTo, FDeTo})
        period->addWidget(w);
    period->addStretch(1);
    grid->addLayout(period, 1, 1);
    // One filter row: the employee for the time record, the project for
    // the hours per order.
    auto* filter = new QHBoxLayout;
    filter->addWidget(FCbEmployee);
    filter->addWidget(FEdProject);
    filter->addStretch(1);
    // Both labels share cell (2, 0). KindChanged shows only one label and its field at a time, so
    // they never show together.
    grid->addWidget(FLblEmployee, 2, 0);
    grid->addWidget(FLblProject, 2, 0);
    grid->addLayout(filter, 2, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {FBtnRefresh, FBtnPrint, FBtnSavePdf, FBtnSaveCsv})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(FBtnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(FReportView, 1);
    layout->addWidget(FSummaryLabel);
    layout->addLayout(buttons);

    setTabOrder(FCbKind, FRbMonth);
    setTabOrder(FRbMonth, FDeMonth);
    setTabOrder(FDeMonth, FRbRange);
    setTabOrder(FRbRange, FDeFrom);
    setTabOrder(FDeFrom, FDeTo);
    setTabOrder(FDeTo, FCbEmployee);
    setTabOrder(FCbEmployee, FEdProject);
    setTabOrder(FEdProject, FReportView);
    setTabOrder(FReportView, FBtnRefresh);

    // The month before today's, as quarnelctl reports without a period.
    {
        // The previous month's first and last day fill both the month field and the range, so
        // switching to range mode starts from the same dates.
        FSetting = true;
        const auto [first, last] =
            PreviousMonth(TDayTime::FromDateTime(session.Clock().Now()).Date);
        FDeMonth->setDate(ToDate(first));
        FDeFrom->setDate(ToDate(first));
        FDeTo->setDate(ToDate(last));
        FRbMonth->setChecked(true);
        FSetting = false;
    }
    // These three calls run before any signal is connected, so none of them starts a Refresh. The
    // last line of the constructor builds the first report exactly once.
    FillEmployees();
    KindChanged();
    PeriodModeChanged();

    FProjectTimer = new QTimer(this);
    FProjectTimer->setSingleShot(true);
    // Every change to the project text restarts the timer, so the report is rebuilt only after 300
    // ms without typing.
    FProjectTimer->setInterval(300);
    connect(FProjectTimer, &QTimer::timeout, this, &TReportsForm::Refresh);

    // The shared handler for plain field changes. It does nothing while FSetting is raised, so
    // FillEmployees and ShowMonthInRange can change the combo box and the dates without one
    // rebuild per change.
    auto refresh = [this] {
        if (!FSetting)
            Refresh();
    };
    // KindChanged runs even while FSetting is raised, so the visible filter always follows the
    // kind; only the rebuild is held back.
    connect(FCbKind, &QComboBox::currentIndexChanged, this, [this] {
        KindChanged();
        if (!FSetting)
            Refresh();
    });
    // toggled fires both when the button is set and when it is cleared. The two buttons are in one
    // exclusive group, so watching FRbMonth alone catches every switch of mode.
    connect(FRbMonth, &QRadioButton::toggled, this, [this] {
        PeriodModeChanged();
        if (!FSetting)
            Refresh();
    });
    connect(FDeMonth, &QDateEdit::dateChanged, this, [this] {
        ShowMonthInRange();
        if (!FSetting)
            Refresh();
    });
    connect(FDeFrom, &QDateEdit::dateChanged, this, refresh);
    connect(FDeTo, &QDateEdit::dateChanged, this, refresh);
    connect(FCbEmployee, &QComboBox::currentIndexChanged, this, refresh);
    connect(FEdProject, &QLineEdit::textChanged, this, [this] { FProjectTimer->start(); });
    connect(FEdProject, &QLineEdit::returnPressed, this, [this] {
        // Return stops a pending timer and rebuilds at once, so the same text does not cause a
        // second rebuild later.
        FProjectTimer->stop();
        Refresh();
    });
    connect(FBtnRefresh, &QPushButton::clicked, this, [this] {
        // The employee list is read again first, so employees with new bookings appear in the
        // filter before the rebuild.
        FillEmployees();
        Refresh();
    });
    connect(FBtnPrint, &QPushButton::clicked, this, &TReportsForm::PrintClick);
    connect(FBtnSavePdf, &QPushButton::clicked, this, &TReportsForm::SavePdfClick);
    connect(FBtnSaveCsv, &QPushButton::clicked, this, &TReportsForm::SaveCsvClick);
    connect(FBtnClose, &QPushButton::clicked, this, &QDialog::close);
    // Names, subjects and customers come with the ERP data. A hidden
    // window is made again when it is opened.
    connect(&session, &TzeSession::TextsChanged, this, [this] {
        if (!isVisible())
            return;
        FillEmployees();
        Refresh();
    });

    Refresh();
}

TReportsForm::~TReportsForm() = default;

TReportsForm::TKind TReportsForm::Kind() const
{
    // Index 1 is "Stunden je Auftrag". Any other index, including -1 of an empty box, means the
    // working-time record.
    return FCbKind->currentIndex() == 1 ? TKind::Orders : TKind::Times;
}

std::optional<std::pair<TDateTime, TDateTime>> TReportsForm::Period() const
{
    // Month mode always gives a period. Range mode gives none when "bis" is before "von", and
    // equal dates give a one-day period.
    if (FRbMonth->isChecked())
        return MonthOf(FromQDate(FDeMonth->date()));
    const TDateTime from = FromQDate(FDeFrom->date());
    const TDateTime to = FromQDate(FDeTo->date());
    if (to < from)
        return std::nullopt;
    return std::pair(from, to);
}

void TReportsForm::FillEmployees()
{
    // Keeps the chosen employee across the refill. The first entry, "Alle Mitarbeiter", has no
    // data, so an invalid value selects index 0. A number that is no longer listed makes findData
    // return -1, which also falls back to 0.
    const QVariant chosen = FCbEmployee->currentData();
    // The previous flag is saved and restored rather than cleared, so a call nested inside another
    // guarded update does not end that update's guard early.
    const bool setting = FSetting;
    FSetting = true;
    FCbEmployee->clear();
    FCbEmployee->addItem(QStringLiteral("Alle Mitarbeiter"));
    // Each entry reads like "Name (12)" and carries the number as item data, which Refresh passes
    // on as the employee filter.
    for (const TReportEmployee& e : ReportEmployees(FSession.MasterData(), FSession.Bookings()))
        FCbEmployee->addItem(
            ToQ(e.Name) + QStringLiteral(" (") + QString::number(e.Nr) + QLatin1Char(')'), e.Nr);
    const int at = chosen.isValid() ? FCbEmployee->findData(chosen) : 0;
    FCbEmployee->setCurrentIndex(at >= 0 ? at : 0);
    FSetting = setting;
}

void TReportsForm::KindChanged()
{
    const bool times = Kind() == TKind::Times;
    FLblEmployee->setVisible(times);
    FCbEmployee->setVisible(times);
    FLblProject->setVisible(!times);
    FEdProject->setVisible(!times);
}

void TReportsForm::ShowMonthInRange()
{
    const bool setting = FSetting;
    // The range fields mirror the month's first and last day, so a later switch to range mode
    // starts from the month just shown.
    FSetting = true;
    const auto [first, last] = MonthOf(FromQDate(FDeMonth->date()));
    FDeFrom->setDate(ToDate(first));
    FDeTo->setDate(ToDate(last));
    FSetting = setting;
}

void TReportsForm::PeriodModeChanged()
{
    // Entering month mode overwrites the range with the chosen month; leaving it keeps the range
    // as it is.
    const bool month = FRbMonth->isChecked();
    if (month)
        ShowMonthInRange();
    FDeMonth->setEnabled(month);
    FDeFrom->setEnabled(!month);
    FLblTo->setEnabled(!month);
    FDeTo->setEnabled(!month);
}

void TReportsForm::Refresh()
{
    // Stopping the timer drops a pending debounced refresh that would only repeat this one.
    FProjectTimer->stop();
    // Both old reports are dropped first, so after a run with no period, or one that failed,
    // DocumentHtml finds neither report and returns an empty text; the output buttons are disabled
    // in those cases.
    FTimes.reset();
    FOrders.reset();
    bool canWrite = true;
    const std::optional<std::pair<TDateTime, TDateTime>> period = Period();
    if (!period) {
        FModel->SetRows(Kind() == TKind::Times ? TimesReportHeaders() : OrdersReportHeaders(), {});
        // The summary quotes both fields as they are displayed, in the "dd.MM.yyyy" format.
        FSummary = QStringLiteral("Kein Zeitraum: \"von\" ") + FDeFrom->text() +
                   QStringLiteral(" liegt nach \"bis\" ") + FDeTo->text() + QLatin1Char('.');
        canWrite = false;
    } else {
        // The busy state and the cursor cover only the building of the report, not the message for
        // a missing period.
        TBusy busy(FBusy);
        try {
            const auto [from, to] = *period;
            const TDateTime today = TDayTime::FromDateTime(FSession.Clock().Now()).Date;
            const QString periodText = ToQ(PeriodText(from, to)) + QStringLiteral(": ");
            if (Kind() == TKind::Times) {
                std::optional<int32_t> employee;
                // The "Alle Mitarbeiter" entry has no data, which leaves the filter empty and
                // includes every employee.
                if (const QVariant nr = FCbEmployee->currentData(); nr.isValid())
                    employee = nr.toInt();
                FTimes = BuildTimesReport(FSession.Bookings(), FSession.Settings(),
                                          FSession.MasterData(), today, from, to, employee);
                std::vector<std::vector<std::string>> rows = TimesReportRows(*FTimes);
                // Work minutes are summed over the employees and notes are counted over each
                // employee's days. The number of days in the summary is the number of table rows.
                size_t notes = 0;
                int minutes = 0;
                for (const TTimesReport::TEmployee& e : FTimes->Employees) {
                    minutes += e.WorkMinutes;
                    for (const TWorkDay& day : e.Days)
                        notes += day.Notes.size();
                }
                if (FTimes->Employees.empty())
                    FSummary = periodText + QStringLiteral("Keine Buchungen in diesem Zeitraum.");
                else
                    FSummary = periodText +
                               Counted(FTimes->Employees.size(), "Mitarbeiter", "Mitarbeiter") +
                               QStringLiteral(", ") + Counted(rows.size(), "Tag", "Tage") +
                               QStringLiteral(", ") + ToQ(HoursMinutes(minutes)) +
                               QStringLiteral(" Std. Arbeitszeit, ") +
                               Counted(notes, "Hinweis", "Hinweise") + QLatin1Char('.');
                // Pers.-Nr., Pause, Arbeitszeit and Buchungen are numbers.
                FModel->SetRows(TimesReportHeaders(), std::move(rows), {0, 5, 6, 7, 10});
            } else {
                // The prefix is trimmed, so a field that holds only spaces selects all projects.
                const std::string prefix = Trim(FromQ(FEdProject->text()));
                FOrders = BuildOrdersReport(FSession.Bookings(), FSession.Settings(),
                                            FSession.MasterData(), today, from, to, prefix,
                                            ReportDocumentTexts(FSession));
                std::vector<std::vector<std::string>> rows = OrdersReportRows(*FOrders);
                // The prefix is matched against all bookings, not just those in the period. A
                // project that exists but has no bookings in the period reaches the "Keine
                // Buchungen" branch instead, and the buttons stay enabled.
                if (!prefix.empty() && !AnyProjectMatches(FSession.Bookings(), prefix)) {
                    // As quarnelctl refuses it: nothing to print for a typing
                    // error.
                    FSummary = QStringLiteral("Ein Projekt \"") + ToQ(prefix) +
                               QStringLiteral("\" gibt es in den Buchungen nicht.");
                    canWrite = false;
                } else if (FOrders->Orders.empty()) {
                    FSummary = periodText + QStringLiteral("Keine Buchungen in diesem Zeitraum.");
                } else {
                    int bookings = 0;
                    // The bookings are summed over the orders, while the total minutes come from
                    // the report itself.
                    for (const TOrdersReport::TOrder& order : FOrders->Orders)
                        bookings += order.Bookings;
                    FSummary = periodText + Counted(FOrders->Orders.size(), "Auftrag", "Aufträge") +
                               QStringLiteral(", ") +
                               Counted(static_cast<size_t>(bookings), "Buchung", "Buchungen") +
                               QStringLiteral(", ") + ToQ(HoursMinutes(FOrders->Minutes)) +
                               QStringLiteral(" Std.");
                }
                // Pers.-Nr., Minuten and Buchungen are numbers.
                FModel->SetRows(OrdersReportHeaders(), std::move(rows), {3, 6, 7});
            }
        } catch (const std::exception& e) {
            // A fault of the report must not end the window: the user reads
            // what failed, the log holds the details.
            FTimes.reset();
            FOrders.reset();
            FModel->SetRows(Kind() == TKind::Times ? TimesReportHeaders() : OrdersReportHeaders(),
                            {});
            FSummary = ToQ(CommandErrorMessage(
                Kind() == TKind::Times ? "Arbeitszeitnachweis" : "Stunden je Auftrag", e));
            canWrite = false;
        }
        // Columns are fitted after each build, the failed one included, but not when there is no
        // period.
        FReportView->resizeColumnsToContents();
    }
    FSummaryLabel->setText(FSummary);
    // Only the three output buttons follow canWrite; "Aktualisieren" and "Schließen" always stay
    // usable.
    for (QPushButton* b : {FBtnPrint, FBtnSavePdf, FBtnSaveCsv})
        b->setEnabled(canWrite);
}

QString TReportsForm::Summary() const
{
    return FSummary;
}

QString TReportsForm::DocumentHtml() const
{
    // FTimes is checked first, but Refresh leaves at most one of the two set.
    if (FTimes)
        return TimesReportHtml(*FTimes);
    if (FOrders)
        return OrdersReportHtml(*FOrders);
    return {};
}

QString TReportsForm::DocumentTitle() const
{
    if (FTimes)
        return ToQ(TimesReportTitle(*FTimes));
    if (FOrders)
        return ToQ(OrdersReportTitle(*FOrders));
    // Without a report the window title is used.
    return windowTitle();
}

QString TReportsForm::SuggestedFile(const QString& extension) const
{
    QString name = Kind() == TKind::Times ? QStringLiteral("Arbeitszeitnachweis_")
                                          : QStringLiteral("Stunden_je_Auftrag_");
    const std::optional<std::pair<TDateTime, TDateTime>> period = Period();
    // Month mode, or a range with "bis" before "von", names the file after the month field, for
    // example "Arbeitszeitnachweis_2024-02". A valid range gives both days, for example
    // "Stunden_je_Auftrag_2024-02-01_2024-02-15". The folder is the one the session suggests for
    // exports.
    if (FRbMonth->isChecked() || !period)
        name += FDeMonth->date().toString(QStringLiteral("yyyy-MM"));
    else
        name += ToQ(FormatDateTime("yyyy-mm-dd", period->first) + "_" +
                    FormatDateTime("yyyy-mm-dd", period->second));
    const std::filesystem::path folder = SuggestedExportFile(FSession).parent_path();
    return QDir(ToQ(folder.string())).filePath(name + QLatin1Char('.') + extension);
}

bool TReportsForm::WriteFile(const QString& file, const std::string& bytes)
{
    const std::string error = WriteFileWhole(FromQ(file), bytes);
    // An empty error string means the file was written. Otherwise the error is shown to the user
    // and false is returned.
    if (error.empty())
        return true;
    TDialogCommand dialogs(FUi, Command);
    ShowError(FUi, "Die Datei \"" + FromQ(file) + "\" konnte nicht geschrieben werden: " + error);
    return false;
}

bool TReportsForm::SaveCsv(const QString& file)
{
    // The CSV holds exactly the headers and rows of the preview, separated by semicolons.
    return WriteFile(file, CsvTable(FModel->Headers(), FModel->Rows(), ';', true));
}

bool TReportsForm::SavePdf(const QString& file)
{
    QByteArray pdf;
    {
        // The busy state lasts only while the PDF is rendered, not while the file is written, so
        // an error message never appears under the wait cursor.
        TBusy busy(FBusy);
        pdf = ReportPdf(DocumentHtml(), DocumentTitle());
    }
    return WriteFile(file, std::string(pdf.constData(), static_cast<size_t>(pdf.size())));
}

void TReportsForm::PrintTo(QPrinter& printer) const
{
    TBusy busy(FBusy);
    PrintReport(DocumentHtml(), printer);
}

void TReportsForm::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // A4 portrait is set before the dialog opens, so the dialog starts with these settings. A
    // false return, such as a cancelled dialog, prints nothing.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(DocumentTitle());
    if (!FFiles.Print(this, printer))
        return;
    PrintTo(printer);
    // A failure can only be seen after the whole document has been sent, so the message follows
    // PrintTo.
    if (printer.printerState() == QPrinter::Error) {
        TDialogCommand dialogs(FUi, Command);
        ShowError(FUi, "Der Druck von \"" + FromQ(DocumentTitle()) + "\" ist fehlgeschlagen.");
    }
}

void TReportsForm::SavePdfClick()
{
    const QString file =
        FFiles.SaveFile(this, QStringLiteral("Als PDF speichern"), SuggestedFile("pdf"),
                        QStringLiteral("PDF-Dateien (*.pdf)"));
    // An empty name means the dialog was cancelled. The result of SavePdf is not needed here
    // because WriteFile has already shown any error.
    if (!file.isEmpty())
        SavePdf(file);
}

void TReportsForm::SaveCsvClick()
{
    const QString file =
        FFiles.SaveFile(this, QStringLiteral("Als CSV speichern"), SuggestedFile("csv"),
                        QStringLiteral("CSV-Dateien (*.csv)"));
    if (!file.isEmpty())
        SaveCsv(file);
}
