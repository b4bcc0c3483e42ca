#pragma once

#include "booking/ExportPreview.h"
#include "gui/common/FileDialogs.h"
#include "gui/common/UserConfiguration.h"

#include <QDialog>

#include <filesystem>

class QLabel;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTableView;
class TExportPreviewModel;
class TzeSession;

// The export preview, shown by the export command before its file dialog:
// every booking the export would write with what the working-time rules
// make of it, the totals per employee and day, and every booking held back
// with its reason. Modal; answers true when the user chose "Exportieren".
// Nothing is marked or written.
bool ShowExportPreview(TzeSession& session, IFileDialogs& files, QWidget* parent);

// The preview window: a summary line, one tab per part of the preview with
// a read-only table, and the buttons to export, cancel, print and save the
// preview as PDF or CSV. The preview is computed once, when the window is
// made, as the export would run at that moment; the window only reads the
// session. "Exportieren" is disabled when the export would write nothing
// or would stop with an error: the summary says why.
class TExportPreviewForm final : public QDialog
{
    Q_OBJECT
public:
    // files asks for the files to save and the printer.
    TExportPreviewForm(TzeSession& session, IFileDialogs& files, QWidget* parent = nullptr);

    const TExportPreview& Preview() const { return FPreview; }
    // The summary of the window's first line, also printed.
    QString Summary() const;

    // The whole preview as a document on the printer (title, summary, one
    // table per part).
    void PrintTo(QPrinter& printer) const;
    // Write the preview to file; an error is shown to the user and answered
    // false. The CSV is that of quarnelctl's dry run, for a spreadsheet set
    // to German: ';' between fields, UTF-8 with byte order mark.
    bool SaveCsv(const QString& file);
    bool SavePdf(const QString& file);

    QLabel* SummaryLabel() const { return FSummaryLabel; }
    QTabWidget* PageControl() const { return FPageControl; }
    QTableView* LinesView() const { return FLinesView; }
    QTableView* DaysView() const { return FDaysView; }
    QTableView* HeldBackView() const { return FHeldBackView; }
    QTableView* WarningsView() const { return FWarningsView; }
    QPushButton* BtnExport() const { return FBtnExport; }
    QPushButton* BtnCancel() const { return FBtnCancel; }
    QPushButton* BtnPrint() const { return FBtnPrint; }
    QPushButton* BtnSavePdf() const { return FBtnSavePdf; }
    QPushButton* BtnSaveCsv() const { return FBtnSaveCsv; }

private:
    void PrintClick();
    void SavePdfClick();
    void SaveCsvClick();
    QString SuggestedFile(const QString& extension) const;
    QString DocumentHtml() const;

    TzeSession& FSession;
    IFileDialogs& FFiles;
    TExportPreview FPreview;
    std::vector<TExportPreviewModel*> FModels; // in the order of the tabs
    QLabel* FSummaryLabel = nullptr;
    QTabWidget* FPageControl = nullptr;
    QTableView* FLinesView = nullptr;
    QTableView* FDaysView = nullptr;
    QTableView* FHeldBackView = nullptr;
    QTableView* FWarningsView = nullptr;
    QPushButton* FBtnExport = nullptr;
    QPushButton* FBtnCancel = nullptr;
    QPushButton* FBtnPrint = nullptr;
    QPushButton* FBtnSavePdf = nullptr;
    QPushButton* FBtnSaveCsv = nullptr;
};
