/*
 * Shows what an export would write before it runs. The preview is computed once from the session
 * when the dialog is built, and each preview part gets a read-only table with its own model, on a
 * tab captioned with its row count. A summary counts the exported, held-back, warning and note
 * entries and names any error that would stop the export. From the same preview the dialog prints,
 * saves a PDF rendered from generated HTML, or saves a CSV. Only Export accepts the dialog.
 */
#include "gui/dialogs/ExportPreviewForm.h"

#include "booking/Settings.h"
#include "gui/common/Builders.h"
#include "gui/common/UserConfiguration.h"
#include "models/ExportPreviewModel.h"
#include "persist/DateTime.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Builds a read-only, row-selecting table for one preview part. The columns are sized once to the
// rows present at creation, and the model's title becomes the view's accessible name.
QTableView* View(TExportPreviewModel* model, const char* name, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setAccessibleName(model->Title());
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->resizeColumnsToContents();
    return view;
}

} // namespace

// Runs the dialog modally; it returns true only when the user chose Export, and false for Cancel
// or closing the window.
bool ShowExportPreview(TzeSession& session, IFileDialogs& files, QWidget* parent)
{
    TExportPreviewForm form(session, files, parent);
    return form.exec() == QDialog::Accepted;
}

// FPreview is computed in the initializer list, before the body builds the summary and the models
// from it.
TExportPreviewForm::TExportPreviewForm(TzeSession& session, IFileDialogs& files, QWidget* parent)
    : QDialog(parent), FSession(session), FFiles(files), FPreview(ComputeExportPreview(session))
{
    setObjectName(QStringLiteral("TExportPreviewForm"));
    setWindowTitle(QStringLiteral("Exportvorschau"));
    // Fits a 1024×768 screen; the columns scroll where they need more.
    resize(1000, 600);
    // The start size is set before KeepWindowSize, which takes it as the default and then applies
    // the size the user kept.
    KeepWindowSize(*this, objectName());

    auto* layout = new QVBoxLayout(this);
    FSummaryLabel = new QLabel(Summary(), this);
    FSummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    FSummaryLabel->setAccessibleName(QStringLiteral("Zusammenfassung"));
    FSummaryLabel->setWordWrap(true);
    FSummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(FSummaryLabel);

    FPageControl = new QTabWidget(this);
    FPageControl->setObjectName(QStringLiteral("PageControl"));
    FPageControl->setAccessibleName(QStringLiteral("Teile der Vorschau"));
    const TzeSettings& settings = session.Settings();
    const TzeMasterData& masterData = session.MasterData();
    QTableView** views[] = {&FLinesView, &FDaysView, &FHeldBackView, &FWarningsView};
    const char* names[] = {"LinesView", "DaysView", "HeldBackView", "WarningsView"};
    // The preview part at index i gets the view member and object name at the same index. The
    // models are kept in FModels in tab order, and DocumentHtml repeats that order.
    for (size_t i = 0; i < std::size(ExportPreviewParts); ++i) {
        auto* model =
            new TExportPreviewModel(FPreview, ExportPreviewParts[i], settings, masterData, this);
        FModels.push_back(model);
        *views[i] = View(model, names[i], FPageControl);
        FPageControl->addTab(*views[i], model->Title() + QStringLiteral(" (") +
                                            QString::number(model->rowCount()) + QLatin1Char(')'));
    }
    layout->addWidget(FPageControl, 1);

    auto* buttons = new QHBoxLayout;
    FBtnPrint = Button("Drucken...", "BtnPrint", this);
    FBtnSavePdf = Button("Als PDF speichern...", "BtnSavePdf", this);
    FBtnSaveCsv = Button("Als CSV speichern...", "BtnSaveCsv", this);
    FBtnExport = Button("Exportieren", "BtnExport", this);
    FBtnCancel = Button("Abbrechen", "BtnCancel", this);
    for (QPushButton* b : {FBtnPrint, FBtnSavePdf, FBtnSaveCsv})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(FBtnExport);
    buttons->addWidget(FBtnCancel);
    layout->addLayout(buttons);

    // Exporting nothing, or into an export that stops with an error, is no
    // choice: the summary names the reason, cancelling stays.
    const bool canExport = !FPreview.Lines.empty() && FPreview.Error.empty();
    // Export is the default button only when it is enabled; otherwise Cancel is, so Enter never
    // lands on a disabled button.
    FBtnExport->setEnabled(canExport);
    (canExport ? FBtnExport : FBtnCancel)->setDefault(true);

    connect(FBtnExport, &QPushButton::clicked, this, &QDialog::accept);
    connect(FBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FBtnPrint, &QPushButton::clicked, this, &TExportPreviewForm::PrintClick);
    connect(FBtnSavePdf, &QPushButton::clicked, this, &TExportPreviewForm::SavePdfClick);
    connect(FBtnSaveCsv, &QPushButton::clicked, this, &TExportPreviewForm::SaveCsvClick);
}

// Builds one sentence per non-empty part in a fixed order: the exported lines first (or the
// no-bookings sentence), the error last. Each count goes to Counted with a singular and a plural
// wording, and the sentences are joined by single spaces.
QString TExportPreviewForm::Summary() const
{
    QStringList parts;
    if (FPreview.Lines.empty())
        parts << QStringLiteral("Es gibt keine Buchungen zu exportieren.");
    else
        parts << Counted(FPreview.Lines.size(), "Buchung wird", "Buchungen werden") +
                     QStringLiteral(" exportiert.");
    if (!FPreview.HeldBack.empty())
        parts << Counted(FPreview.HeldBack.size(), "Buchung wird", "Buchungen werden") +
                     QStringLiteral(" zurückgehalten.");
    if (!FPreview.Warnings.empty())
        parts << Counted(FPreview.Warnings.size(), "Hinweis", "Hinweise") +
                     QStringLiteral(" zum Arbeitszeitgesetz.");
    if (!FPreview.Notes.empty())
        parts << Counted(FPreview.Notes.size(), "Pause", "Pausen") +
                     QStringLiteral(" über einem Projektwechsel: beim Export nicht abgezogen.");
    if (!FPreview.Error.empty())
        parts << QStringLiteral("Der Export würde abbrechen: ") + ToQ(FPreview.Error);
    return parts.join(QLatin1Char(' '));
}

// Renders the whole preview as HTML for printing and PDF: a heading, the time of the preview, the
// summary, then for each model a heading with its row count and either "keine" or a bordered table
// of header and display texts. Every text is HTML-escaped, so a '<' or '&' in a booking shows as
// itself.
QString TExportPreviewForm::DocumentHtml() const
{
    QString html = QStringLiteral("<html><body><h2>Exportvorschau</h2><p>Stand: ") +
                   ToQ(FormatDateTime("dd.mm.yyyy hh:nn", FPreview.Now)) +
                   QStringLiteral("</p><p>") + Summary().toHtmlEscaped() + QStringLiteral("</p>");
    for (const TExportPreviewModel* model : FModels) {
        html += QStringLiteral("<h3>") + model->Title().toHtmlEscaped() + QStringLiteral(" (") +
                QString::number(model->rowCount()) + QStringLiteral(")</h3>");
        if (model->rowCount() == 0) {
            html += QStringLiteral("<p>keine</p>");
            continue;
        }
        html += QStringLiteral(
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>");
        for (int c = 0; c < model->columnCount(); ++c)
            html += QStringLiteral("<th>") +
                    model->headerData(c, Qt::Horizontal).toString().toHtmlEscaped() +
                    QStringLiteral("</th>");
        html += QStringLiteral("</tr>");
        for (int r = 0; r < model->rowCount(); ++r) {
            html += QStringLiteral("<tr>");
            for (int c = 0; c < model->columnCount(); ++c)
                html += QStringLiteral("<td>") +
                        model->index(r, c).data().toString().toHtmlEscaped() +
                        QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }
    return html + QStringLiteral("</body></html>");
}

// The default font is set to 8 points before the HTML is loaded, so every text without its own
// size uses it.
void TExportPreviewForm::PrintTo(QPrinter& printer) const
{
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPointSize(8);
    document.setDefaultFont(font);
    document.setHtml(DocumentHtml());
    document.print(&printer);
}

// Writes the CSV with ';' as separator through QSaveFile. The target changes only when open, a
// complete write and commit all succeed; on any failure the old file stays, and the message
// carries the file's error text.
bool TExportPreviewForm::SaveCsv(const QString& file)
{
    const std::string csv =
        ExportPreviewCsv(FPreview, FSession.Settings(), FSession.MasterData(), ';', true);
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) &&
        out.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) &&
        out.commit())
        return true;
    FSession.Ui().Message(TMsgType::Error,
                          "Die Datei \"" + FromQ(file) +
                              "\" konnte nicht geschrieben werden: " + FromQ(out.errorString()));
    return false;
}

bool TExportPreviewForm::SavePdf(const QString& file)
{
    // The printer writes a new file beside the chosen one, which replaces
    // it only when complete: a failed print keeps an older file. A folder
    // without write access shows in the printer's state only.
    bool saved = false;
    // The temporary file is created in the target's folder so that the rename stays within one
    // file system. It is closed at once so the printer can write to its name.
    QTemporaryFile temp(QFileInfo(file).absolutePath() + QStringLiteral("/.XXXXXX.pdf"));
    if (temp.open()) {
        temp.close();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temp.fileName());
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(QStringLiteral("Exportvorschau"));
        PrintTo(printer);
        // An empty file counts as a failed print even when the printer reports no error.
        if (printer.printerState() != QPrinter::Error && QFileInfo(temp.fileName()).size() > 0) {
            std::error_code ec;
            std::filesystem::rename(FromQ(temp.fileName()), FromQ(file), ec);
            saved = !ec;
            // After a successful rename the temporary name no longer exists, so auto-removal is
            // turned off. After a failed rename, the temporary file is removed when temp goes out
            // of scope.
            temp.setAutoRemove(!saved);
        }
    }
    if (!saved)
        FSession.Ui().Message(TMsgType::Error,
                              "Die Datei \"" + FromQ(file) + "\" konnte nicht geschrieben werden.");
    return saved;
}

// Offers "Exportvorschau.<extension>" in the folder of the settings' last export file. The home
// folder is used instead when no name is stored, the name has no folder part or that folder no
// longer exists; a folder check that fails counts as a missing folder.
QString TExportPreviewForm::SuggestedFile(const QString& extension) const
{
    // Beside the last export file when that folder still exists.
    QString dir = QDir::homePath();
    const std::string& last = FSession.Settings().LastExportName;
    if (!last.empty()) {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(last).parent_path();
        if (!folder.empty() && std::filesystem::is_directory(folder, ec))
            dir = ToQ(folder.string());
    }
    return QDir(dir).filePath(QStringLiteral("Exportvorschau.") + extension);
}

// Landscape and the document name are set before the print dialog, so it starts with them. Nothing
// prints when the dialogs' Print answers false.
void TExportPreviewForm::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Exportvorschau"));
    if (FFiles.Print(this, printer))
        PrintTo(printer);
}

// An empty file name writes nothing; SavePdf reports its own failures.
void TExportPreviewForm::SavePdfClick()
{
    QString file = FFiles.SaveFile(this, QStringLiteral("Als PDF speichern"), SuggestedFile("pdf"),
                                   QStringLiteral("PDF-Dateien (*.pdf)"));
    if (!file.isEmpty())
        SavePdf(file);
}

// Works like SavePdfClick, for the CSV.
void TExportPreviewForm::SaveCsvClick()
{
    QString file = FFiles.SaveFile(this, QStringLiteral("Als CSV speichern"), SuggestedFile("csv"),
                                   QStringLiteral("CSV-Dateien (*.csv)"));
    if (!file.isEmpty())
        SaveCsv(file);
}
