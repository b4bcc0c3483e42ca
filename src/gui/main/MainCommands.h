#pragma once

#include <QPointer>

#include <functional>

class IBusyGuard;
class IFileDialogs;
class IUserDialogs;
class QWidget;
class TReportsForm;
class TZeiterfassung_Mainform;
class TzeSession;

// The main window's toolbar commands on the whole lists that need no
// scanner: the export with its preview and file dialog, the window
// "Auswertungen", the reorganisation of the bookings and the info window.
// Each runs as a command of the window (busy learns when it starts and
// ends) and reports to the window's status bar.
class TMainCommands
{
public:
    // exportPreview: the export's preview, true goes on; none: the preview
    // window.
    TMainCommands(TZeiterfassung_Mainform& window, IBusyGuard& busy, IUserDialogs& ui,
                  IFileDialogs& files, std::function<bool(TzeSession&, QWidget*)> exportPreview);

    // Preview, file dialog, export; the views are refilled in every case.
    void btnExportClick();
    // Opens the window "Auswertungen" (one per main window), or brings it
    // to the front with its report made again from the lists.
    void btnReportsClick();
    // Rebuilds every current booking from the scans, after a warning.
    void btnReorganizeClick();
    void btnInfoClick();

    // The window "Auswertungen" once opened, else none.
    TReportsForm* ReportsForm() const { return FReportsForm; }

private:
    TZeiterfassung_Mainform& FWindow;
    IBusyGuard& FBusy;
    IUserDialogs& FUi;
    IFileDialogs& FFiles;
    std::function<bool(TzeSession&, QWidget*)> FExportPreview;
    QPointer<TReportsForm> FReportsForm;
};
