#pragma once

#include "gui/common/FileDialogs.h"
#include "gui/settings/SettingsPage.h"

#include <functional>

class IUserDialogs;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TRecordView;
class TzeSession;

// The page "Einstellungen" (TabConfig): the ERP data directory, the
// personal scanners, the project number format, the age for deleting old
// entries, the pick-up of the terminals' files, the options of the manual
// bookings and of the export. Each control shows a field of the settings;
// a change goes into the settings at once (the pick-up's two fields act
// from the next start), the data directory when editing it ends.
class TTabConfig final : public TSettingsPage
{
    Q_OBJECT
public:
    static constexpr const char* DeleteScannersQuestion =
        "Die markierten personalisierten Scanner aus der Liste löschen?";

    // Shows session's settings and its personal scanners (the view
    // PersonalscannerTree in the group " personalisierte Scanner "), writes
    // changes back and runs the page's commands through session; ui asks
    // the questions, files the directory chooser of the browse button. All
    // must outlive the page.
    TTabConfig(TzeSession& session, IUserDialogs& ui, IFileDialogs& files,
               QWidget* parent = nullptr);

    TRecordView* PersonalscannerTree() const { return FPersonalScannerView; }

    // Editing of the data directory ended: a directory holding the ERP's
    // ADRESSEN/PERSONAL.DBF becomes the data directory (with a separator at
    // its end) and the master data are reloaded from it. Any other text is
    // refused with a message naming what is missing and the field is marked
    // (property "refused", a red background, the message as its tooltip);
    // the settings keep the directory they had.
    void edVordaDataPathEditingDone();
    // The interval field is enabled exactly when the pick-up is on; the
    // running timer is left alone.
    void cbAutoReadManualClick();
    // "Neu": a new personal scanner, its "Scanner ID" being edited.
    void BitBtn1Click();
    // "Löschen": the selected personal scanners, after the question.
    void BitBtn2Click();
    // A new installation without ERP data: the field is marked (property
    // "needed", a yellow background) and lblErpNeeded says what is needed.
    void ShowErpFolderNeeded();

    static constexpr const char* ErpFolderNeededText =
        "Quarnel braucht die Stammdaten von Vorda (Mitarbeiter, Kostenstellen): Bitte tragen Sie "
        "hier den Ordner der Vorda-Daten ein, in dem ADRESSEN/PERSONAL.DBF liegt.";

    QGroupBox* gbVordaDataPath() const { return FgbVordaDataPath; }
    QLineEdit* edVordaDataPath() const { return FedVordaDataPath; }
    QToolButton* btnVordaDataPath() const { return FbtnVordaDataPath; } // chooses the directory
    QGroupBox* gbPersonalScanner() const { return FgbPersonalScanner; }
    QPushButton* BitBtn1() const { return FBitBtn1; } // "Neu"
    QPushButton* BitBtn2() const { return FBitBtn2; } // "Löschen"
    QGroupBox* gbPnrFormat() const { return FgbPnrFormat; }
    QLineEdit* edPnrFormat() const { return FedPnrFormat; }
    QGroupBox* gbOldItems() const { return FgbOldItems; }
    QSpinBox* OldItems() const { return FOldItems; }
    QGroupBox* gbAutoRead() const { return FgbAutoRead; }
    QCheckBox* cbAutoReadManual() const { return FcbAutoReadManual; }
    QSpinBox* edAutoReadInterval() const { return FedAutoReadInterval; }
    QGroupBox* gbManualBookings() const { return FgbManualBookings; }
    QCheckBox* cbLohnarterfassen() const { return FcbLohnarterfassen; }
    QCheckBox* cbKostenstelleErfassen() const { return FcbKostenstelleErfassen; }
    QCheckBox* cbBuchungstexterfassen() const { return FcbBuchungstexterfassen; }
    QCheckBox* cbKostenarterfassen() const { return FcbKostenarterfassen; }
    QCheckBox* cbTreeDropdown() const { return FcbTreeDropdown; }
    QCheckBox* cbTimeScanStart() const { return FcbTimeScanStart; }
    QLineEdit* edKommenScan() const { return FedKommenScan; }
    QGroupBox* gbExport() const { return FgbExport; }
    QCheckBox* cbDontExportToday() const { return FcbDontExportToday; }
    QLabel* lblErpNeeded() const { return FlblErpNeeded; } // hidden unless ShowErpFolderNeeded

private:
    void Attach(TzeSession& session, IUserDialogs& ui);
    void btnVordaDataPathClick();
    // Writes the text fields, numbers and boxes into the settings.
    void ConnectFields();

    TRecordView* FPersonalScannerView = nullptr;
    TzeSession* FSession = nullptr;
    IUserDialogs* FUi = nullptr;
    IFileDialogs* FFiles = nullptr;
    QGroupBox* FgbVordaDataPath = nullptr;
    QLabel* FlblErpNeeded = nullptr;
    QLineEdit* FedVordaDataPath = nullptr;
    QToolButton* FbtnVordaDataPath = nullptr;
    QGroupBox* FgbPersonalScanner = nullptr;
    QPushButton* FBitBtn1 = nullptr;
    QPushButton* FBitBtn2 = nullptr;
    QGroupBox* FgbPnrFormat = nullptr;
    QLineEdit* FedPnrFormat = nullptr;
    QGroupBox* FgbOldItems = nullptr;
    QSpinBox* FOldItems = nullptr;
    QGroupBox* FgbAutoRead = nullptr;
    QCheckBox* FcbAutoReadManual = nullptr;
    QSpinBox* FedAutoReadInterval = nullptr;
    QGroupBox* FgbManualBookings = nullptr;
    QCheckBox* FcbLohnarterfassen = nullptr;
    QCheckBox* FcbKostenstelleErfassen = nullptr;
    QCheckBox* FcbBuchungstexterfassen = nullptr;
    QCheckBox* FcbKostenarterfassen = nullptr;
    QCheckBox* FcbTreeDropdown = nullptr;
    QCheckBox* FcbTimeScanStart = nullptr;
    QLineEdit* FedKommenScan = nullptr;
    QGroupBox* FgbExport = nullptr;
    QCheckBox* FcbDontExportToday = nullptr;
};
