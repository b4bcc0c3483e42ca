#pragma once

#include "gui/settings/SettingsPage.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The page "Einstellungen" (TabConfig): the ERP data directory, the
// personal scanners, the project number format, the age for deleting old
// entries, the pick-up of the terminals' files, the options of the manual
// bookings and of the export. Each control shows a field of the settings.
class TTabConfig final : public TSettingsPage
{
    Q_OBJECT
public:
    // personalScannerView is the view PersonalscannerTree; the page places
    // it in its group " personalisierte Scanner " and takes it over.
    explicit TTabConfig(QWidget* personalScannerView, QWidget* parent = nullptr);

    QGroupBox* gbVordaDataPath;
    QLineEdit* edVordaDataPath;
    QToolButton* btnVordaDataPath; // chooses the directory
    QGroupBox* gbPersonalScanner;
    QPushButton* BitBtn1; // "Neu"
    QPushButton* BitBtn2; // "Löschen"
    QGroupBox* gbPnrFormat;
    QLineEdit* edPnrFormat;
    QGroupBox* gbOldItems;
    QSpinBox* OldItems;
    QGroupBox* gbAutoRead;
    QCheckBox* cbAutoReadManual;
    QSpinBox* edAutoReadInterval;
    QGroupBox* gbManualBookings;
    QCheckBox* cbLohnarterfassen;
    QCheckBox* cbKostenstelleErfassen;
    QCheckBox* cbBuchungstexterfassen;
    QCheckBox* cbKostenarterfassen;
    QCheckBox* cbTreeDropdown;
    QCheckBox* cbTimeScanStart;
    QLineEdit* edKommenScan;
    QGroupBox* gbExport;
    QCheckBox* cbDontExportToday;
};
