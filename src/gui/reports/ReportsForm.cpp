#include "gui/reports/ReportsForm.h"

#include "booking/BreakLaw.h"
#include "booking/WorkingTime.h"
#include "gui/dialogs/ExportPreviewForm.h"
#include "gui/dialogs/GuiDialogs.h"
#include "gui/main/UserLayout.h"
#include "gui/pages/PageSupport.h"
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

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

template <class T> T* Named(T* widget, const char* name, const char* accessible)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(Q(accessible));
    return widget;
}

QPushButton* Button(const char* caption, const char* name, QWidget* parent)
{
    auto* button = Named(new QPushButton(Q(caption), parent), name, caption);
    button->setAutoDefault(false);
    return button;
}

// A label that names its field and moves the keyboard there by its
// underlined letter.
QLabel* Label(const char* text, const char* name, QWidget* buddy, QWidget* parent)
{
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
    edit->setLocale(QLocale(QLocale::German, QLocale::Germany));
    edit->setDisplayFormat(QString::fromLatin1(format));
    edit->setDateRange(QDate(1990, 1, 1), QDate(2099, 12, 31));
    return edit;
}

QString Count(size_t n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + Q(n == 1 ? one : many);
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
    std::optional<TCommandScope> FScope;
};

} // namespace

TReportsForm::TReportsForm(TzeSession& session, IUserDialogs& ui, QWidget* parent, IBusyGuard* busy)
    : QDialog(parent), FSession(session), FUi(ui), FBusy(busy)
{
    setObjectName(QStringLiteral("TReportsForm"));
    setWindowTitle(QStringLiteral("Auswertungen"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setModal(false);
    resize(960, 620);
    KeepWindowSize(*this, objectName());

    ChooseSaveFile = SaveFileDialog(this);
    ChoosePrinter = PrintDialog(this);

    CbKind = Named(new QComboBox(this), "CbKind", "Auswertung");
    CbKind->addItem(QStringLiteral("Arbeitszeitnachweis"));
    CbKind->addItem(QStringLiteral("Stunden je Auftrag"));
    LblKind = Label("&Auswertung:", "LblKind", CbKind, this);

    RbMonth = Named(new QRadioButton(QStringLiteral("Mo&nat"), this), "RbMonth", "Ganzer Monat");
    DeMonth = DateEdit("DeMonth", "Monat", "MMMM yyyy", this);
    RbRange = Named(new QRadioButton(QStringLiteral("&Zeitraum von"), this), "RbRange",
                    "Zeitraum von bis");
    DeFrom = DateEdit("DeFrom", "Von", "dd.MM.yyyy", this);
    DeFrom->setCalendarPopup(true);
    DeTo = DateEdit("DeTo", "Bis", "dd.MM.yyyy", this);
    DeTo->setCalendarPopup(true);
    LblTo = Label("&bis", "LblTo", DeTo, this);
    LblPeriod = Label("Zeitraum:", "LblPeriod", RbMonth, this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(RbMonth);
    modes->addButton(RbRange);

    CbEmployee = Named(new QComboBox(this), "CbEmployee", "Mitarbeiter");
    CbEmployee->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    LblEmployee = Label("&Mitarbeiter:", "LblEmployee", CbEmployee, this);
    EdProject = Named(new QLineEdit(this), "EdProject", "Projekt beginnt mit");
    EdProject->setPlaceholderText(QStringLiteral("alle Projekte"));
    EdProject->setClearButtonEnabled(true);
    EdProject->setMinimumWidth(200);
    LblProject = Label("&Projekt beginnt mit:", "LblProject", EdProject, this);

    FModel = new TReportTableModel(this);
    ReportView = Named(new QTableView(this), "ReportView", "Vorschau");
    ReportView->setModel(FModel);
    ReportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ReportView->setAlternatingRowColors(true);
    ReportView->setWordWrap(false);
    // Tab leaves the table for the buttons; the arrows move in it.
    ReportView->setTabKeyNavigation(false);
    ReportView->verticalHeader()->hide();
    ReportView->horizontalHeader()->setStretchLastSection(true);

    SummaryLabel = Named(new QLabel(this), "SummaryLabel", "Zusammenfassung");
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    BtnRefresh = Button("Aktualisieren", "BtnRefresh", this);
    BtnRefresh->setShortcut(QKeySequence::Refresh);
    BtnRefresh->setToolTip(QStringLiteral("Die Auswertung aus den Buchungen neu erstellen (") +
                           QKeySequence(QKeySequence::Refresh).toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
    BtnPrint = Button("Drucken...", "BtnPrint", this);
    BtnSavePdf = Button("Als PDF speichern...", "BtnSavePdf", this);
    BtnSaveCsv = Button("Als CSV speichern...", "BtnSaveCsv", this);
    BtnClose = Button("Schließen", "BtnClose", this);

    auto* grid = new QGridLayout;
    grid->addWidget(LblKind, 0, 0);
    grid->addWidget(CbKind, 0, 1, Qt::AlignLeft);
    grid->addWidget(LblPeriod, 1, 0);
    auto* period = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{RbMonth, DeMonth, RbRange, DeFrom, LblTo, DeTo})
        period->addWidget(w);
    period->addStretch(1);
    grid->addLayout(period, 1, 1);
    // One filter row: the employee for the time record, the project for
    // the hours per order.
    auto* filter = new QHBoxLayout;
    filter->addWidget(CbEmployee);
    filter->addWidget(EdProject);
    filter->addStretch(1);
    grid->addWidget(LblEmployee, 2, 0);
    grid->addWidget(LblProject, 2, 0);
    grid->addLayout(filter, 2, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtnRefresh, BtnPrint, BtnSavePdf, BtnSaveCsv})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ReportView, 1);
    layout->addWidget(SummaryLabel);
    layout->addLayout(buttons);

    setTabOrder(CbKind, RbMonth);
    setTabOrder(RbMonth, DeMonth);
    setTabOrder(DeMonth, RbRange);
    setTabOrder(RbRange, DeFrom);
    setTabOrder(DeFrom, DeTo);
    setTabOrder(DeTo, CbEmployee);
    setTabOrder(CbEmployee, EdProject);
    setTabOrder(EdProject, ReportView);
    setTabOrder(ReportView, BtnRefresh);

    // The month before today's, as quarnelctl reports without a period.
    {
        FSetting = true;
        const auto [first, last] =
            PreviousMonth(TDayTime::FromDateTime(session.Clock().Now()).Date);
        DeMonth->setDate(ToDate(first));
        DeFrom->setDate(ToDate(first));
        DeTo->setDate(ToDate(last));
        RbMonth->setChecked(true);
        FSetting = false;
    }
    FillEmployees();
    KindChanged();
    PeriodModeChanged();

    FProjectTimer = new QTimer(this);
    FProjectTimer->setSingleShot(true);
    FProjectTimer->setInterval(300);
    connect(FProjectTimer, &QTimer::timeout, this, &TReportsForm::Refresh);

    auto refresh = [this] {
        if (!FSetting)
            Refresh();
    };
    connect(CbKind, &QComboBox::currentIndexChanged, this, [this] {
        KindChanged();
        if (!FSetting)
            Refresh();
    });
    connect(RbMonth, &QRadioButton::toggled, this, [this] {
        PeriodModeChanged();
        if (!FSetting)
            Refresh();
    });
    connect(DeMonth, &QDateEdit::dateChanged, this, [this] {
        ShowMonthInRange();
        if (!FSetting)
            Refresh();
    });
    connect(DeFrom, &QDateEdit::dateChanged, this, refresh);
    connect(DeTo, &QDateEdit::dateChanged, this, refresh);
    connect(CbEmployee, &QComboBox::currentIndexChanged, this, refresh);
    connect(EdProject, &QLineEdit::textChanged, this, [this] { FProjectTimer->start(); });
    connect(EdProject, &QLineEdit::returnPressed, this, [this] {
        FProjectTimer->stop();
        Refresh();
    });
    connect(BtnRefresh, &QPushButton::clicked, this, [this] {
        FillEmployees();
        Refresh();
    });
    connect(BtnPrint, &QPushButton::clicked, this, &TReportsForm::PrintClick);
    connect(BtnSavePdf, &QPushButton::clicked, this, &TReportsForm::SavePdfClick);
    connect(BtnSaveCsv, &QPushButton::clicked, this, &TReportsForm::SaveCsvClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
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
    return CbKind->currentIndex() == 1 ? TKind::Orders : TKind::Times;
}

std::optional<std::pair<TDateTime, TDateTime>> TReportsForm::Period() const
{
    if (RbMonth->isChecked())
        return MonthOf(FromQDate(DeMonth->date()));
    const TDateTime from = FromQDate(DeFrom->date());
    const TDateTime to = FromQDate(DeTo->date());
    if (to < from)
        return std::nullopt;
    return std::pair(from, to);
}

void TReportsForm::FillEmployees()
{
    const QVariant chosen = CbEmployee->currentData();
    const bool setting = FSetting;
    FSetting = true;
    CbEmployee->clear();
    CbEmployee->addItem(QStringLiteral("Alle Mitarbeiter"));
    for (const TReportEmployee& e : ReportEmployees(FSession.MasterData(), FSession.Bookings()))
        CbEmployee->addItem(
            ToQ(e.Name) + QStringLiteral(" (") + QString::number(e.Nr) + QLatin1Char(')'), e.Nr);
    const int at = chosen.isValid() ? CbEmployee->findData(chosen) : 0;
    CbEmployee->setCurrentIndex(at >= 0 ? at : 0);
    FSetting = setting;
}

void TReportsForm::KindChanged()
{
    const bool times = Kind() == TKind::Times;
    LblEmployee->setVisible(times);
    CbEmployee->setVisible(times);
    LblProject->setVisible(!times);
    EdProject->setVisible(!times);
}

void TReportsForm::ShowMonthInRange()
{
    const bool setting = FSetting;
    FSetting = true;
    const auto [first, last] = MonthOf(FromQDate(DeMonth->date()));
    DeFrom->setDate(ToDate(first));
    DeTo->setDate(ToDate(last));
    FSetting = setting;
}

void TReportsForm::PeriodModeChanged()
{
    const bool month = RbMonth->isChecked();
    if (month)
        ShowMonthInRange();
    DeMonth->setEnabled(month);
    DeFrom->setEnabled(!month);
    LblTo->setEnabled(!month);
    DeTo->setEnabled(!month);
}

void TReportsForm::Refresh()
{
    FProjectTimer->stop();
    FTimes.reset();
    FOrders.reset();
    bool canWrite = true;
    const std::optional<std::pair<TDateTime, TDateTime>> period = Period();
    if (!period) {
        FModel->SetRows(Kind() == TKind::Times ? TimesReportHeaders() : OrdersReportHeaders(), {});
        FSummary = QStringLiteral("Kein Zeitraum: \"von\" ") + DeFrom->text() +
                   QStringLiteral(" liegt nach \"bis\" ") + DeTo->text() + QLatin1Char('.');
        canWrite = false;
    } else {
        TBusy busy(FBusy);
        try {
            const auto [from, to] = *period;
            const TDateTime today = TDayTime::FromDateTime(FSession.Clock().Now()).Date;
            const QString periodText = ToQ(PeriodText(from, to)) + QStringLiteral(": ");
            if (Kind() == TKind::Times) {
                std::optional<int32_t> employee;
                if (const QVariant nr = CbEmployee->currentData(); nr.isValid())
                    employee = nr.toInt();
                FTimes = BuildTimesReport(FSession.Bookings(), FSession.Settings(),
                                          FSession.MasterData(), today, from, to, employee);
                std::vector<std::vector<std::string>> rows = TimesReportRows(*FTimes);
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
                               Count(FTimes->Employees.size(), "Mitarbeiter", "Mitarbeiter") +
                               QStringLiteral(", ") + Count(rows.size(), "Tag", "Tage") +
                               QStringLiteral(", ") + ToQ(HoursMinutes(minutes)) +
                               QStringLiteral(" Std. Arbeitszeit, ") +
                               Count(notes, "Hinweis", "Hinweise") + QLatin1Char('.');
                // Pers.-Nr., Pause, Arbeitszeit and Buchungen are numbers.
                FModel->SetRows(TimesReportHeaders(), std::move(rows), {0, 5, 6, 7});
            } else {
                const std::string prefix = Trim(FromQ(EdProject->text()));
                FOrders = BuildOrdersReport(FSession.Bookings(), FSession.Settings(),
                                            FSession.MasterData(), today, from, to, prefix,
                                            ReportDocumentTexts(FSession));
                std::vector<std::vector<std::string>> rows = OrdersReportRows(*FOrders);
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
                    for (const TOrdersReport::TOrder& order : FOrders->Orders)
                        bookings += order.Bookings;
                    FSummary = periodText + Count(FOrders->Orders.size(), "Auftrag", "Aufträge") +
                               QStringLiteral(", ") +
                               Count(static_cast<size_t>(bookings), "Buchung", "Buchungen") +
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
        ReportView->resizeColumnsToContents();
    }
    SummaryLabel->setText(FSummary);
    for (QPushButton* b : {BtnPrint, BtnSavePdf, BtnSaveCsv})
        b->setEnabled(canWrite);
}

QString TReportsForm::Summary() const
{
    return FSummary;
}

QString TReportsForm::DocumentHtml() const
{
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
    return windowTitle();
}

QString TReportsForm::SuggestedFile(const QString& extension) const
{
    QString name = Kind() == TKind::Times ? QStringLiteral("Arbeitszeitnachweis_")
                                          : QStringLiteral("Stunden_je_Auftrag_");
    const std::optional<std::pair<TDateTime, TDateTime>> period = Period();
    if (RbMonth->isChecked() || !period)
        name += DeMonth->date().toString(QStringLiteral("yyyy-MM"));
    else
        name += ToQ(FormatDateTime("yyyy-mm-dd", period->first) + "_" +
                    FormatDateTime("yyyy-mm-dd", period->second));
    const std::filesystem::path folder = SuggestedExportFile(FSession).parent_path();
    return QDir(ToQ(folder.string())).filePath(name + QLatin1Char('.') + extension);
}

bool TReportsForm::WriteFile(const QString& file, const std::string& bytes)
{
    const std::string error = WriteFileWhole(FromQ(file), bytes);
    if (error.empty())
        return true;
    TDialogCommand dialogs(FUi, Command);
    ShowError(FUi, "Die Datei \"" + FromQ(file) + "\" konnte nicht geschrieben werden: " + error);
    return false;
}

bool TReportsForm::SaveCsv(const QString& file)
{
    return WriteFile(file, CsvTable(FModel->Headers(), FModel->Rows(), ';', true));
}

bool TReportsForm::SavePdf(const QString& file)
{
    QByteArray pdf;
    {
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
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(DocumentTitle());
    if (!ChoosePrinter(printer))
        return;
    PrintTo(printer);
    if (printer.printerState() == QPrinter::Error) {
        TDialogCommand dialogs(FUi, Command);
        ShowError(FUi, "Der Druck von \"" + FromQ(DocumentTitle()) + "\" ist fehlgeschlagen.");
    }
}

void TReportsForm::SavePdfClick()
{
    const QString file = ChooseSaveFile(QStringLiteral("Als PDF speichern"), SuggestedFile("pdf"),
                                        QStringLiteral("PDF-Dateien (*.pdf)"));
    if (!file.isEmpty())
        SavePdf(file);
}

void TReportsForm::SaveCsvClick()
{
    const QString file = ChooseSaveFile(QStringLiteral("Als CSV speichern"), SuggestedFile("csv"),
                                        QStringLiteral("CSV-Dateien (*.csv)"));
    if (!file.isEmpty())
        SaveCsv(file);
}
