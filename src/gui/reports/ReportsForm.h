#pragma once

#include "booking/WorkReports.h"
#include "gui/common/FileDialogs.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <utility>

class IBusyGuard;
class IUserDialogs;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
class TReportTableModel;
class TzeSession;

// The window "Auswertungen": the working-time record per employee and day
// ("Arbeitszeitnachweis") or the hours per order ("Stunden je Auftrag") of a
// month or of a period from ... to, for all employees or one (for orders:
// the projects that begin with a text), shown as the rows of its CSV file,
// printed, saved as PDF or as CSV.
//
// Not modal: the main window's grids stay usable beside it. The window
// only reads the session's lists (it works in the read-only run mode as
// well) and keeps no pointer into them: it holds the report it made, which
// "Aktualisieren" makes again from the lists as they are then. Changing the
// kind, the period or the filter makes the report again at once (the
// project text after a short pause in typing); the ERP documents arriving
// fill in "Betreff" and "Kunde".
class TReportsForm final : public QDialog
{
    Q_OBJECT
public:
    enum class TKind
    {
        Times, // "Arbeitszeitnachweis"
        Orders // "Stunden je Auftrag"
    };

    // busy, when given, learns when the window works on a command (the
    // main window holds its pick-up back meanwhile). Messages go to ui
    // under the command "Auswertungen"; files asks for the files to save
    // and the printer.
    TReportsForm(TzeSession& session, IUserDialogs& ui, IFileDialogs& files,
                 QWidget* parent = nullptr, IBusyGuard* busy = nullptr);
    ~TReportsForm() override;

    // Makes the report again from the session's lists and the controls.
    void Refresh();
    // The employees of the filter again (the master data changed), keeping
    // the one chosen where it is still there.
    void FillEmployees();

    TKind Kind() const;
    // The period the controls give; none when "von" lies after "bis".
    std::optional<std::pair<TDateTime, TDateTime>> Period() const;
    // The line under the table (also read by the screen reader).
    QString Summary() const;
    // What the last Refresh made; none when the period was refused or the
    // other kind is shown.
    const std::optional<TTimesReport>& TimesReport() const { return FTimes; }
    const std::optional<TOrdersReport>& OrdersReport() const { return FOrders; }
    // The file name offered for saving: "Arbeitszeitnachweis_2026-11.pdf"
    // for a whole month, else with both dates, in the folder of the user's
    // last export.
    QString SuggestedFile(const QString& extension) const;

    // Writes the shown report to file, whole or not at all; an error is
    // shown to the user and answered false. The CSV holds the table's rows
    // for a spreadsheet set to German: ';' between fields, UTF-8 with byte
    // order mark. The PDF is the printed form.
    bool SaveCsv(const QString& file);
    bool SavePdf(const QString& file);
    // The printed form on the printer.
    void PrintTo(QPrinter& printer) const;

    QLabel* LblKind() const { return FLblKind; }
    QComboBox* CbKind() const { return FCbKind; }
    QLabel* LblPeriod() const { return FLblPeriod; }
    QRadioButton* RbMonth() const { return FRbMonth; }
    QDateEdit* DeMonth() const { return FDeMonth; }
    QRadioButton* RbRange() const { return FRbRange; }
    QDateEdit* DeFrom() const { return FDeFrom; }
    QLabel* LblTo() const { return FLblTo; }
    QDateEdit* DeTo() const { return FDeTo; }
    QLabel* LblEmployee() const { return FLblEmployee; }
    QComboBox* CbEmployee() const { return FCbEmployee; }
    QLabel* LblProject() const { return FLblProject; }
    QLineEdit* EdProject() const { return FEdProject; }
    QTableView* ReportView() const { return FReportView; }
    QLabel* SummaryLabel() const { return FSummaryLabel; }
    QPushButton* BtnRefresh() const { return FBtnRefresh; }
    QPushButton* BtnPrint() const { return FBtnPrint; }
    QPushButton* BtnSavePdf() const { return FBtnSavePdf; }
    QPushButton* BtnSaveCsv() const { return FBtnSaveCsv; }
    QPushButton* BtnClose() const { return FBtnClose; }

private:
    void KindChanged();
    void PeriodModeChanged();
    // The range's fields show the month while it is chosen, so that
    // "Zeitraum von" starts from it.
    void ShowMonthInRange();
    void PrintClick();
    void SavePdfClick();
    void SaveCsvClick();
    bool WriteFile(const QString& file, const std::string& bytes);
    QString DocumentHtml() const;
    QString DocumentTitle() const;

    TzeSession& FSession;
    IUserDialogs& FUi;
    IFileDialogs& FFiles;
    IBusyGuard* FBusy;
    TReportTableModel* FModel;
    QTimer* FProjectTimer;
    std::optional<TTimesReport> FTimes;
    std::optional<TOrdersReport> FOrders;
    QString FSummary;
    // While the controls are set from code: no report per change.
    bool FSetting = false;
    QLabel* FLblKind = nullptr;
    QComboBox* FCbKind = nullptr;
    QLabel* FLblPeriod = nullptr;
    QRadioButton* FRbMonth = nullptr;
    QDateEdit* FDeMonth = nullptr;
    QRadioButton* FRbRange = nullptr;
    QDateEdit* FDeFrom = nullptr;
    QLabel* FLblTo = nullptr;
    QDateEdit* FDeTo = nullptr;
    QLabel* FLblEmployee = nullptr;
    QComboBox* FCbEmployee = nullptr;
    QLabel* FLblProject = nullptr;
    QLineEdit* FEdProject = nullptr;
    QTableView* FReportView = nullptr;
    QLabel* FSummaryLabel = nullptr;
    QPushButton* FBtnRefresh = nullptr;
    QPushButton* FBtnPrint = nullptr;
    QPushButton* FBtnSavePdf = nullptr;
    QPushButton* FBtnSaveCsv = nullptr;
    QPushButton* FBtnClose = nullptr;
};
