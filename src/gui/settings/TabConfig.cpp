#include "gui/settings/TabConfig.h"

#include "gui/settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

const char* const OldItemsHint =
    "Auf den Seiten \"Scans\", \"Projektbuchungen\" und \"Archiv\" können Sie mit der "
    "rechten\r\nMaustaste ein Kontextmenü öffnen, daß den Menüpunkt \"Alte Buchungen "
    "löschen\"\r\nbeinhaltet.\r\n\r\nLegen Sie hier fest, wie alt Buchungen sein müssen, damit "
    "sie mit dieser Funktion gelöscht werden.";

QCheckBox* CheckBox(const char* name, const char* caption, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

QSpinBox* NumberField(const char* name, int minimum, int maximum, QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    field->setObjectName(QString::fromUtf8(name));
    field->setRange(minimum, maximum);
    return field;
}

} // namespace

TTabConfig::TTabConfig(QWidget* personalScannerView, QWidget* parent) : TSettingsPage(parent)
{
    setObjectName(QStringLiteral("TabConfig"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    gbVordaDataPath = Group("gbVordaDataPath", " Vorda Datenverzeichnis ", this);
    {
        auto* row = new QHBoxLayout(gbVordaDataPath);
        edVordaDataPath = new QLineEdit(gbVordaDataPath);
        edVordaDataPath->setObjectName(QStringLiteral("edVordaDataPath"));
        btnVordaDataPath = new QToolButton(gbVordaDataPath);
        btnVordaDataPath->setObjectName(QStringLiteral("btnVordaDataPath"));
        btnVordaDataPath->setText(QStringLiteral("…"));
        btnVordaDataPath->setToolTip(QStringLiteral("Datenverzeichnis auswählen"));
        btnVordaDataPath->setAccessibleName(btnVordaDataPath->toolTip());
        row->addWidget(LabelFor("Datenverzeichnis", edVordaDataPath, gbVordaDataPath));
        row->addWidget(edVordaDataPath, 1);
        row->addWidget(btnVordaDataPath);
    }
    left->addWidget(gbVordaDataPath);

    gbPersonalScanner = Group("gbPersonalScanner", " personalisierte Scanner ", this);
    {
        auto* box = new QVBoxLayout(gbPersonalScanner);
        personalScannerView->setParent(gbPersonalScanner);
        box->addWidget(personalScannerView, 1);
        auto* buttons = new QHBoxLayout;
        BitBtn1 = new QPushButton(QStringLiteral("Neu"), gbPersonalScanner);
        BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
        BitBtn2 = new QPushButton(QStringLiteral("Löschen"), gbPersonalScanner);
        BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
        buttons->addWidget(BitBtn1);
        buttons->addWidget(BitBtn2);
        buttons->addStretch();
        box->addLayout(buttons);
    }
    left->addWidget(gbPersonalScanner, 1);

    gbPnrFormat = Group("gbPnrFormat", " Projektnummernformat ", this);
    {
        auto* row = new QHBoxLayout(gbPnrFormat);
        edPnrFormat = new QLineEdit(gbPnrFormat);
        edPnrFormat->setObjectName(QStringLiteral("edPnrFormat"));
        edPnrFormat->setAccessibleName(QStringLiteral("Projektnummernformat"));
        row->addWidget(edPnrFormat);
    }
    left->addWidget(gbPnrFormat);

    gbOldItems = Group("gbOldItems", " Alte Buchungen löschen ", this);
    gbOldItems->setToolTip(Lines(OldItemsHint));
    {
        auto* row = new QHBoxLayout(gbOldItems);
        OldItems = NumberField("OldItems", 1, 99999999, gbOldItems);
        row->addWidget(LabelFor("Buchungen löschen die älter als", OldItems, gbOldItems));
        row->addWidget(OldItems);
        row->addWidget(new QLabel(QStringLiteral("Tage sind"), gbOldItems));
        row->addStretch();
    }
    right->addWidget(gbOldItems);

    gbAutoRead = Group("gbAutoRead", " Einlesen manueller Buchungen ", this);
    {
        auto* grid = new QGridLayout(gbAutoRead);
        cbAutoReadManual =
            CheckBox("cbAutoReadManual", "manuelle Buchungen automatisch einlesen", gbAutoRead);
        edAutoReadInterval = NumberField("edAutoReadInterval", 1, 999999, gbAutoRead);
        grid->addWidget(cbAutoReadManual, 0, 0, 1, 4);
        grid->addWidget(LabelFor("Intervall", edAutoReadInterval, gbAutoRead), 1, 0);
        grid->addWidget(edAutoReadInterval, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Sekunden"), gbAutoRead), 1, 2);
        grid->setColumnStretch(3, 1);
    }
    right->addWidget(gbAutoRead);

    gbManualBookings = Group("gbManualBookings", " manuelle Buchungen ", this);
    {
        auto* grid = new QGridLayout(gbManualBookings);
        cbLohnarterfassen = CheckBox("cbLohnarterfassen", "Lohnart erfassen", gbManualBookings);
        cbKostenstelleErfassen =
            CheckBox("cbKostenstelleErfassen", "Kostenstelle erfassen", gbManualBookings);
        cbBuchungstexterfassen =
            CheckBox("cbBuchungstexterfassen", "Buchungstext erfassen", gbManualBookings);
        cbKostenarterfassen =
            CheckBox("cbKostenarterfassen", "Kostenart erfassen", gbManualBookings);
        cbTreeDropdown = CheckBox("cbTreeDropdown", "Dropdownboxen zeigen", gbManualBookings);
        cbTimeScanStart =
            CheckBox("cbTimeScanStart", "Scanbeginn über Zeit erkennen", gbManualBookings);
        edKommenScan = new QLineEdit(gbManualBookings);
        edKommenScan->setObjectName(QStringLiteral("edKommenScan"));
        int row = 0;
        for (QCheckBox* box : {cbLohnarterfassen, cbKostenstelleErfassen, cbBuchungstexterfassen,
                               cbKostenarterfassen, cbTreeDropdown, cbTimeScanStart})
            grid->addWidget(box, row++, 0, 1, 2);
        grid->addWidget(LabelFor("Scan für kommen", edKommenScan, gbManualBookings), row, 0);
        grid->addWidget(edKommenScan, row, 1);
        grid->setColumnStretch(1, 1);
    }
    right->addWidget(gbManualBookings);

    gbExport = Group("gbExport", " Exportoptionen ", this);
    {
        auto* box = new QVBoxLayout(gbExport);
        cbDontExportToday =
            CheckBox("cbDontExportToday", "Aktuellen Tag nicht exportieren", gbExport);
        box->addWidget(cbDontExportToday);
    }
    right->addWidget(gbExport);
    right->addStretch();
}
