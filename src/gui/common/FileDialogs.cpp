/*
 * Answers the file, folder and printer questions with the toolkit's modal dialogs. SaveExportFile
 * builds its own dialog so that it can set the object and spoken names, the csv suffix and filter,
 * and skip the overwrite confirmation. The other questions use the static convenience calls.
 * QtFileDialogs hands out one shared instance.
 */
#include "gui/common/FileDialogs.h"

#include "persist/Text.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

QString TQtFileDialogs::SaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

std::filesystem::path TQtFileDialogs::SaveExportFile(QWidget* parent,
                                                     const std::filesystem::path& offered)
{
    QFileDialog sd(parent);
    sd.setObjectName(QStringLiteral("sd"));
    sd.setAccessibleName(QStringLiteral("Export speichern"));
    sd.setAcceptMode(QFileDialog::AcceptSave);
    sd.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets ".csv" appended.
    sd.setDefaultSuffix(QStringLiteral("csv"));
    sd.setNameFilter(QStringLiteral("CSV Format (*.csv)"));
    // The export replaces its file without asking; what it replaces is
    // kept in Archiv.
    sd.setOption(QFileDialog::DontConfirmOverwrite);
    // An empty offered path leaves the dialog in its default folder with no name selected.
    if (!offered.empty()) {
        sd.setDirectory(ToQ(offered.parent_path().string()));
        sd.selectFile(ToQ(offered.filename().string()));
    }
    // A cancel, or an accept with no file, gives the empty path that callers take as cancelled.
    if (sd.exec() != QDialog::Accepted || sd.selectedFiles().isEmpty())
        return {};
    return FromQ(sd.selectedFiles().constFirst());
}

QString TQtFileDialogs::ChooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool TQtFileDialogs::Print(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    return dialog.exec() == QDialog::Accepted;
}

IFileDialogs& QtFileDialogs()
{
    // The function-local static is created on the first call and lives until the program ends.
    static TQtFileDialogs dialogs;
    return dialogs;
}
