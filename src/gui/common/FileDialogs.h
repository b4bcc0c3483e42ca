#pragma once

#include <QString>

#include <filesystem>

class QPrinter;
class QWidget;

// The file, folder and printer questions of the windows, handed in beside
// IUserDialogs so that tests answer them without a modal dialog. Each
// question is modal to parent; an empty answer (or false) means the user
// cancelled.
class IFileDialogs
{
public:
    virtual ~IFileDialogs() = default;
    // A file to write: caption, the suggested path, the filter ("CSV-Dateien
    // (*.csv)"). Replacing an existing file is confirmed in the dialog.
    virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter) = 0;
    // The export's file sd, opened in the folder of offered with its name
    // (SuggestedExportFile). An existing file is replaced without asking:
    // what the export replaces is kept in Archiv.
    virtual std::filesystem::path SaveExportFile(QWidget* parent,
                                                 const std::filesystem::path& offered) = 0;
    // A folder: caption, the folder it starts in.
    virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
    // The print dialog over printer: true when the user set it up to print.
    virtual bool Print(QWidget* parent, QPrinter& printer) = 0;
};

// The toolkit's dialogs.
class TQtFileDialogs final : public IFileDialogs
{
public:
    QString SaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override;
    std::filesystem::path SaveExportFile(QWidget* parent,
                                         const std::filesystem::path& offered) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
};

// The one TQtFileDialogs, for a window that is handed none.
IFileDialogs& QtFileDialogs();
