#include "gui/settings/TabConfig.h"

#include "booking/Settings.h"
#include "booking/ZePersonalScanner.h"
#include "erp/ErpPaths.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/views/RecordGrid.h"
#include "models/PersonalScannerTableModel.h"
#include "models/RecordTableModel.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

using namespace SettingsWidgets;

namespace {

const char* const OldItemsHint =
    "Auf den Seiten \"Scans\", \"Projektbuchungen\" und \"Archiv\" können Sie mit der "
    "rechten\r\nMaustaste ein Kontextmenü öffnen, das den Menüpunkt \"Alte Buchungen "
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

TViewLayout PersonalscannerTreeLayout()
{
    using P = TPersonalScannerTableModel;
    TViewLayout layout;
    layout.Columns = {{P::colScannerId, 100}, {P::colMitarbeiter, 180}};
    layout.SelectRows = false;
    layout.GridLines = false;
    layout.Sortable = false;
    layout.Colours = TRowColours::Default;
    return layout;
}

} // namespace

TTabConfig::TTabConfig(TzeSession& session, IUserDialogs& ui, QWidget* parent)
    : TSettingsPage(parent)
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
    lblErpNeeded = new QLabel(QString::fromUtf8(ErpFolderNeededText), this);
    lblErpNeeded->setObjectName(QStringLiteral("lblErpNeeded"));
    lblErpNeeded->setAccessibleName(QStringLiteral("Hinweis zum Datenverzeichnis"));
    lblErpNeeded->setWordWrap(true);
    lblErpNeeded->hide();
    left->addWidget(lblErpNeeded);
    left->addWidget(gbVordaDataPath);

    gbPersonalScanner = Group("gbPersonalScanner", " personalisierte Scanner ", this);
    {
        auto* box = new QVBoxLayout(gbPersonalScanner);
        auto* model = new TPersonalScannerTableModel(session);
        FPersonalScannerView = NewRecordGrid(QStringLiteral("PersonalscannerTree"), model,
                                             PersonalscannerTreeLayout(), ui, gbPersonalScanner);
        FPersonalScannerView->setAccessibleName(QStringLiteral("personalisierte Scanner"));
        FPersonalScannerView->setEditTriggers(CellEditTriggers);
        model->Fill();
        box->addWidget(FPersonalScannerView, 1);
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
        grid->addWidget(LabelFor("Scan für Kommen", edKommenScan, gbManualBookings), row, 0);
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

    ChooseDirectory = [](QWidget* owner, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Datenverzeichnis"), start);
    };
    connect(btnVordaDataPath, &QToolButton::clicked, this, &TTabConfig::btnVordaDataPathClick);
    connect(cbAutoReadManual, &QCheckBox::toggled, this, &TTabConfig::cbAutoReadManualClick);
    Attach(session, ui);
}

void TTabConfig::Attach(TzeSession& session, IUserDialogs& ui)
{
    FSession = &session;
    FUi = &ui;
    const TzeSettings& settings = session.Settings();
    edVordaDataPath->setText(ToQ(settings.VordaDataPath));
    edVordaDataPath->setModified(false);
    edPnrFormat->setText(ToQ(settings.ProjectNumberFormat));
    // A value out of range from an edited file shows as the nearest bound;
    // the settings keep it until the field is changed.
    OldItems->setValue(settings.OldItems);
    cbAutoReadManual->setChecked(settings.AutoReadManual);
    edAutoReadInterval->setValue(settings.AutoReadInterval);
    cbLohnarterfassen->setChecked(settings.LohnartErfassen);
    cbKostenstelleErfassen->setChecked(settings.KostenstelleErfassen);
    cbBuchungstexterfassen->setChecked(settings.BuchungstextErfassen);
    cbKostenarterfassen->setChecked(settings.KostenartErfassen);
    cbTreeDropdown->setChecked(settings.TreeDropDown);
    cbTimeScanStart->setChecked(settings.TimeScanStart);
    edKommenScan->setText(ToQ(settings.KommenScan));
    cbDontExportToday->setChecked(settings.DontExportToday);
    cbAutoReadManualClick();
    ConnectFields();
    // A directory typed but not yet confirmed (the window closes while the
    // field has the focus) is taken like one confirmed.
    LeaveCheck = [this] {
        if (edVordaDataPath->isModified())
            edVordaDataPathEditingDone();
        return true;
    };
}

void TTabConfig::ConnectFields()
{
    TzeSession& session = *FSession;
    auto settings = [&session]() -> TzeSettings& { return session.Settings(); };
    auto box = [this](QCheckBox* control, auto apply) {
        connect(control, &QCheckBox::toggled, this, apply);
    };
    box(cbAutoReadManual, [settings](bool on) { settings().AutoReadManual = on; });
    box(cbLohnarterfassen, [settings](bool on) { settings().LohnartErfassen = on; });
    box(cbKostenstelleErfassen, [settings](bool on) { settings().KostenstelleErfassen = on; });
    box(cbBuchungstexterfassen, [settings](bool on) { settings().BuchungstextErfassen = on; });
    box(cbKostenarterfassen, [settings](bool on) { settings().KostenartErfassen = on; });
    box(cbTreeDropdown, [settings](bool on) { settings().TreeDropDown = on; });
    box(cbTimeScanStart, [settings](bool on) { settings().TimeScanStart = on; });
    box(cbDontExportToday, [settings](bool on) { settings().DontExportToday = on; });
    connect(OldItems, &QSpinBox::valueChanged, this,
            [settings](int days) { settings().OldItems = days; });
    connect(edAutoReadInterval, &QSpinBox::valueChanged, this,
            [settings](int seconds) { settings().AutoReadInterval = seconds; });
    connect(edKommenScan, &QLineEdit::textChanged, this,
            [settings](const QString& text) { settings().KommenScan = FromQ(text); });
    connect(edPnrFormat, &QLineEdit::textChanged, this, [&session](const QString& text) {
        session.Settings().ProjectNumberFormat = FromQ(text);
        // Project checks and the documents' subjects depend on the format.
        emit session.TextsChanged();
    });
    connect(edVordaDataPath, &QLineEdit::editingFinished, this, [this] {
        if (edVordaDataPath->isModified())
            edVordaDataPathEditingDone();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TTabConfig::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TTabConfig::BitBtn2Click);
}

void TTabConfig::edVordaDataPathEditingDone()
{
    edVordaDataPath->setModified(false);
    if (!FSession)
        return;
    // Also the messages of loading the ERP data from there.
    TDialogCommand command(*FUi, "Einstellungen");
    QString dir = edVordaDataPath->text();
    if (dir.trimmed().isEmpty())
        return;
    // The ERP's own paths end with "\"; here the platform's separator is
    // added when the text ends with neither.
    if (!dir.endsWith(QLatin1Char('\\')) && !dir.endsWith(QLatin1Char('/')))
        dir += QChar(char16_t(std::filesystem::path::preferred_separator));
    const std::string text = FromQ(dir);
    if (!LocateErpFile(text, "ADRESSEN\\PERSONAL.DBF", FSession->Dir()).Exists()) {
        // Refused: the settings keep the directory that works; the field
        // keeps the text, marked, so that it can be corrected.
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(FromQ(
            QDir::fromNativeSeparators(QString(dir).replace(QLatin1Char('\\'), QLatin1Char('/')))));
        if (folder.is_relative())
            folder = FSession->Dir() / folder;
        const std::string shown = FromQ(edVordaDataPath->text().trimmed());
        const std::string message =
            std::filesystem::is_directory(folder, ec)
                ? "Im Ordner " + shown + " gibt es keine ERP-Daten (ADRESSEN/PERSONAL.DBF fehlt)."
                : "Den Ordner " + shown + " gibt es nicht.";
        edVordaDataPath->setProperty("refused", true);
        edVordaDataPath->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd6d6; }"));
        edVordaDataPath->setToolTip(ToQ(message));
        ShowError(*FUi, message);
        return;
    }
    edVordaDataPath->setProperty("refused", false);
    edVordaDataPath->setProperty("needed", false);
    edVordaDataPath->setStyleSheet({});
    edVordaDataPath->setToolTip({});
    lblErpNeeded->hide();
    edVordaDataPath->setText(dir);
    edVordaDataPath->setModified(false);
    FSession->Settings().VordaDataPath = text;
    FSession->ReloadMasterData();
}

void TTabConfig::ShowErpFolderNeeded()
{
    edVordaDataPath->setProperty("needed", true);
    edVordaDataPath->setStyleSheet(QStringLiteral("QLineEdit { background: #fff3b0; }"));
    edVordaDataPath->setToolTip(lblErpNeeded->text());
    lblErpNeeded->show();
    edVordaDataPath->setFocus(Qt::OtherFocusReason);
}

void TTabConfig::btnVordaDataPathClick()
{
    QString start = edVordaDataPath->text();
    if (FSession && QDir::isRelativePath(start))
        start = QDir(ToQ(FSession->Dir().string())).filePath(start);
    const QString chosen = ChooseDirectory(this, start);
    if (chosen.isEmpty())
        return;
    edVordaDataPath->setText(QDir::toNativeSeparators(chosen));
    edVordaDataPathEditingDone();
}

void TTabConfig::cbAutoReadManualClick()
{
    edAutoReadInterval->setEnabled(cbAutoReadManual->isChecked());
}

void TTabConfig::BitBtn1Click()
{
    if (!FSession)
        return;
    TzePersonalScanner* scanner =
        FSession->AppendPersonalScanner(std::make_unique<TzePersonalScanner>("", 0));
    TRecordTableModel* model = FPersonalScannerView->RecordModel();
    const QModelIndex cell =
        FPersonalScannerView->ViewIndex(model->index(model->RowOf(scanner), 0));
    if (!cell.isValid())
        return;
    FPersonalScannerView->setFocus(Qt::OtherFocusReason);
    FPersonalScannerView->scrollTo(cell);
    FPersonalScannerView->setCurrentIndex(cell);
    // Focus on a cell may already have opened its editor.
    if (!FPersonalScannerView->IsEditing())
        FPersonalScannerView->edit(cell);
}

void TTabConfig::BitBtn2Click()
{
    if (!FSession)
        return;
    TDialogCommand command(*FUi, "Einstellungen");
    if (FUi->Ask(TMsgType::Confirmation, DeleteScannersQuestion, TMsgButtons::YesNo,
                 TMsgResult::No) != TMsgResult::Yes)
        return;
    std::vector<const TzePersonalScanner*> scanners;
    for (const TNoxPersistent* record : FPersonalScannerView->SelectedRecords())
        scanners.push_back(static_cast<const TzePersonalScanner*>(record));
    FSession->DeletePersonalScanners(scanners);
}
