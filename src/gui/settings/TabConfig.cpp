/*
 * The configuration page of the settings window. It builds its groups of fields, fills them from
 * the session's settings in Attach, and from then on writes each field's change straight back into
 * those settings through the connections ConnectFields makes. The ERP data directory is handled
 * apart: a typed or chosen folder is only taken once PERSONAL.DBF is found from it, and the master
 * data is then reloaded; a refused folder stays in the field, tinted, with the reason as tooltip.
 * The personalised-scanner grid edits the session's scanner list through its model, with buttons
 * to append and delete records.
 */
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

// Written with CR LF breaks; Lines turns them into "\n" before the text becomes the group's
// tooltip.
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

// Two columns of fixed widths and no sorting, so the grid shows the scanners in the model's order.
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

TTabConfig::TTabConfig(TzeSession& session, IUserDialogs& ui, IFileDialogs& files, QWidget* parent)
    : TSettingsPage(parent), FFiles(&files)
{
    setObjectName(QStringLiteral("TabConfig"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // The left column gets three parts of the width, the right column two.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    FgbVordaDataPath = Group("gbVordaDataPath", " Vorda Datenverzeichnis ", this);
    {
        auto* row = new QHBoxLayout(FgbVordaDataPath);
        FedVordaDataPath = new QLineEdit(FgbVordaDataPath);
        FedVordaDataPath->setObjectName(QStringLiteral("edVordaDataPath"));
        FbtnVordaDataPath = new QToolButton(FgbVordaDataPath);
        FbtnVordaDataPath->setObjectName(QStringLiteral("btnVordaDataPath"));
        FbtnVordaDataPath->setText(QStringLiteral("…"));
        FbtnVordaDataPath->setToolTip(QStringLiteral("Datenverzeichnis auswählen"));
        FbtnVordaDataPath->setAccessibleName(FbtnVordaDataPath->toolTip());
        row->addWidget(LabelFor("Datenverzeichnis", FedVordaDataPath, FgbVordaDataPath));
        row->addWidget(FedVordaDataPath, 1);
        row->addWidget(FbtnVordaDataPath);
    }
    // The hint stays hidden until ShowErpFolderNeeded shows it, and an accepted directory hides it
    // again; it sits above the directory group.
    FlblErpNeeded = new QLabel(QString::fromUtf8(ErpFolderNeededText), this);
    FlblErpNeeded->setObjectName(QStringLiteral("lblErpNeeded"));
    FlblErpNeeded->setAccessibleName(QStringLiteral("Hinweis zum Datenverzeichnis"));
    FlblErpNeeded->setWordWrap(true);
    FlblErpNeeded->hide();
    left->addWidget(FlblErpNeeded);
    left->addWidget(FgbVordaDataPath);

    FgbPersonalScanner = Group("gbPersonalScanner", " personalisierte Scanner ", this);
    {
        auto* box = new QVBoxLayout(FgbPersonalScanner);
        auto* model = new TPersonalScannerTableModel(session);
        FPersonalScannerView = NewRecordGrid(QStringLiteral("PersonalscannerTree"), model,
                                             PersonalscannerTreeLayout(), ui, FgbPersonalScanner);
        FPersonalScannerView->setAccessibleName(QStringLiteral("personalisierte Scanner"));
        // Cells open their editors by CellEditTriggers, which BitBtn1Click relies on when it moves
        // into a new scanner's first cell.
        FPersonalScannerView->setEditTriggers(CellEditTriggers);
        // Filled once here, before the grid is shown.
        model->Fill();
        box->addWidget(FPersonalScannerView, 1);
        auto* buttons = new QHBoxLayout;
        FBitBtn1 = new QPushButton(QStringLiteral("Neu"), FgbPersonalScanner);
        FBitBtn1->setObjectName(QStringLiteral("BitBtn1"));
        FBitBtn2 = new QPushButton(QStringLiteral("Löschen"), FgbPersonalScanner);
        FBitBtn2->setObjectName(QStringLiteral("BitBtn2"));
        buttons->addWidget(FBitBtn1);
        buttons->addWidget(FBitBtn2);
        buttons->addStretch();
        box->addLayout(buttons);
    }
    left->addWidget(FgbPersonalScanner, 1);

    FgbPnrFormat = Group("gbPnrFormat", " Projektnummernformat ", this);
    {
        auto* row = new QHBoxLayout(FgbPnrFormat);
        FedPnrFormat = new QLineEdit(FgbPnrFormat);
        FedPnrFormat->setObjectName(QStringLiteral("edPnrFormat"));
        FedPnrFormat->setAccessibleName(QStringLiteral("Projektnummernformat"));
        row->addWidget(FedPnrFormat);
    }
    left->addWidget(FgbPnrFormat);

    FgbOldItems = Group("gbOldItems", " Alte Buchungen löschen ", this);
    FgbOldItems->setToolTip(Lines(OldItemsHint));
    {
        auto* row = new QHBoxLayout(FgbOldItems);
        // Days from 1 to 99999999.
        FOldItems = NumberField("OldItems", 1, 99999999, FgbOldItems);
        row->addWidget(LabelFor("Buchungen löschen die älter als", FOldItems, FgbOldItems));
        row->addWidget(FOldItems);
        row->addWidget(new QLabel(QStringLiteral("Tage sind"), FgbOldItems));
        row->addStretch();
    }
    right->addWidget(FgbOldItems);

    FgbAutoRead = Group("gbAutoRead", " Einlesen manueller Buchungen ", this);
    {
        auto* grid = new QGridLayout(FgbAutoRead);
        FcbAutoReadManual =
            CheckBox("cbAutoReadManual", "manuelle Buchungen automatisch einlesen", FgbAutoRead);
        // Seconds from 1 to 999999; the field is enabled only while the check box above it is on,
        // see cbAutoReadManualClick.
        FedAutoReadInterval = NumberField("edAutoReadInterval", 1, 999999, FgbAutoRead);
        grid->addWidget(FcbAutoReadManual, 0, 0, 1, 4);
        grid->addWidget(LabelFor("Intervall", FedAutoReadInterval, FgbAutoRead), 1, 0);
        grid->addWidget(FedAutoReadInterval, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Sekunden"), FgbAutoRead), 1, 2);
        grid->setColumnStretch(3, 1);
    }
    right->addWidget(FgbAutoRead);

    FgbManualBookings = Group("gbManualBookings", " manuelle Buchungen ", this);
    {
        auto* grid = new QGridLayout(FgbManualBookings);
        FcbLohnarterfassen = CheckBox("cbLohnarterfassen", "Lohnart erfassen", FgbManualBookings);
        FcbKostenstelleErfassen =
            CheckBox("cbKostenstelleErfassen", "Kostenstelle erfassen", FgbManualBookings);
        FcbBuchungstexterfassen =
            CheckBox("cbBuchungstexterfassen", "Buchungstext erfassen", FgbManualBookings);
        FcbKostenarterfassen =
            CheckBox("cbKostenarterfassen", "Kostenart erfassen", FgbManualBookings);
        FcbTreeDropdown = CheckBox("cbTreeDropdown", "Dropdownboxen zeigen", FgbManualBookings);
        FcbTimeScanStart =
            CheckBox("cbTimeScanStart", "Scanbeginn über Zeit erkennen", FgbManualBookings);
        FedKommenScan = new QLineEdit(FgbManualBookings);
        FedKommenScan->setObjectName(QStringLiteral("edKommenScan"));
        int row = 0;
        // The six check boxes take one row each across both columns, so the Kommen scan label and
        // field land in row 6.
        for (QCheckBox* box : {FcbLohnarterfassen, FcbKostenstelleErfassen, FcbBuchungstexterfassen,
                               FcbKostenarterfassen, FcbTreeDropdown, FcbTimeScanStart})
            grid->addWidget(box, row++, 0, 1, 2);
        grid->addWidget(LabelFor("Scan für Kommen", FedKommenScan, FgbManualBookings), row, 0);
        grid->addWidget(FedKommenScan, row, 1);
        grid->setColumnStretch(1, 1);
    }
    right->addWidget(FgbManualBookings);

    FgbExport = Group("gbExport", " Exportoptionen ", this);
    {
        auto* box = new QVBoxLayout(FgbExport);
        FcbDontExportToday =
            CheckBox("cbDontExportToday", "Aktuellen Tag nicht exportieren", FgbExport);
        box->addWidget(FcbDontExportToday);
    }
    right->addWidget(FgbExport);
    right->addStretch();

    // This connection only enables the interval field; the one writing AutoReadManual into the
    // settings is made later in ConnectFields.
    connect(FbtnVordaDataPath, &QToolButton::clicked, this, &TTabConfig::btnVordaDataPathClick);
    connect(FcbAutoReadManual, &QCheckBox::toggled, this, &TTabConfig::cbAutoReadManualClick);
    Attach(session, ui);
}

void TTabConfig::Attach(TzeSession& session, IUserDialogs& ui)
{
    FSession = &session;
    FUi = &ui;
    const TzeSettings& settings = session.Settings();
    // setText leaves the field unmodified, so editingFinished and the leave check treat only text
    // typed afterwards as a new directory.
    FedVordaDataPath->setText(ToQ(settings.VordaDataPath));
    FedVordaDataPath->setModified(false);
    FedPnrFormat->setText(ToQ(settings.ProjectNumberFormat));
    // A value out of range from an edited file shows as the nearest bound;
    // the settings keep it until the field is changed.
    FOldItems->setValue(settings.OldItems);
    FcbAutoReadManual->setChecked(settings.AutoReadManual);
    FedAutoReadInterval->setValue(settings.AutoReadInterval);
    FcbLohnarterfassen->setChecked(settings.LohnartErfassen);
    FcbKostenstelleErfassen->setChecked(settings.KostenstelleErfassen);
    FcbBuchungstexterfassen->setChecked(settings.BuchungstextErfassen);
    FcbKostenarterfassen->setChecked(settings.KostenartErfassen);
    FcbTreeDropdown->setChecked(settings.TreeDropDown);
    FcbTimeScanStart->setChecked(settings.TimeScanStart);
    FedKommenScan->setText(ToQ(settings.KommenScan));
    FcbDontExportToday->setChecked(settings.DontExportToday);
    // Called directly because toggled is emitted only when the state changes, and the interval
    // field must match the loaded value either way.
    cbAutoReadManualClick();
    // Connected only after all fields are filled, so filling them writes nothing back into the
    // settings and emits no TextsChanged.
    ConnectFields();
    // A directory typed but not yet confirmed (the window closes while the
    // field has the focus) is taken like one confirmed.
    LeaveCheck = [this] {
        if (FedVordaDataPath->isModified())
            edVordaDataPathEditingDone();
        return true;
    };
}

void TTabConfig::ConnectFields()
{
    TzeSession& session = *FSession;
    // Each handler asks the session for its settings at the moment of the change instead of
    // holding a reference to them.
    auto settings = [&session]() -> TzeSettings& { return session.Settings(); };
    // Connects a check box's toggled signal to a setter, with the page as context, so the
    // connection ends with the page.
    auto box = [this](QCheckBox* control, auto apply) {
        connect(control, &QCheckBox::toggled, this, apply);
    };
    box(FcbAutoReadManual, [settings](bool on) { settings().AutoReadManual = on; });
    box(FcbLohnarterfassen, [settings](bool on) { settings().LohnartErfassen = on; });
    box(FcbKostenstelleErfassen, [settings](bool on) { settings().KostenstelleErfassen = on; });
    box(FcbBuchungstexterfassen, [settings](bool on) { settings().BuchungstextErfassen = on; });
    box(FcbKostenarterfassen, [settings](bool on) { settings().KostenartErfassen = on; });
    box(FcbTreeDropdown, [settings](bool on) { settings().TreeDropDown = on; });
    box(FcbTimeScanStart, [settings](bool on) { settings().TimeScanStart = on; });
    box(FcbDontExportToday, [settings](bool on) { settings().DontExportToday = on; });
    // The spin boxes' ranges bound what is written here: 1..99999999 days and 1..999999 seconds.
    connect(FOldItems, &QSpinBox::valueChanged, this,
            [settings](int days) { settings().OldItems = days; });
    connect(FedAutoReadInterval, &QSpinBox::valueChanged, this,
            [settings](int seconds) { settings().AutoReadInterval = seconds; });
    connect(FedKommenScan, &QLineEdit::textChanged, this,
            [settings](const QString& text) { settings().KommenScan = FromQ(text); });
    connect(FedPnrFormat, &QLineEdit::textChanged, this, [&session](const QString& text) {
        session.Settings().ProjectNumberFormat = FromQ(text);
        // Project checks and the documents' subjects depend on the format.
        emit session.TextsChanged();
    });
    // editingFinished comes on Return and when the focus leaves; the modified check skips it when
    // the text is unchanged since it was last taken, so just passing through the field neither
    // checks the folder nor reloads the data.
    connect(FedVordaDataPath, &QLineEdit::editingFinished, this, [this] {
        if (FedVordaDataPath->isModified())
            edVordaDataPathEditingDone();
    });
    connect(FBitBtn1, &QPushButton::clicked, this, &TTabConfig::BitBtn1Click);
    connect(FBitBtn2, &QPushButton::clicked, this, &TTabConfig::BitBtn2Click);
}

void TTabConfig::edVordaDataPathEditingDone()
{
    // Cleared first, so that after an early return or a refusal the same text is not checked again
    // on the next editingFinished or leave; only a new edit retries.
    FedVordaDataPath->setModified(false);
    if (!FSession)
        return;
    // Also the messages of loading the ERP data from there.
    TDialogCommand command(*FUi, "Einstellungen");
    QString dir = FedVordaDataPath->text();
    // A blank text is ignored: the settings keep their directory and the field keeps the blank.
    if (dir.trimmed().isEmpty())
        return;
    // The ERP's own paths end with "\"; here the platform's separator is
    // added when the text ends with neither.
    if (!dir.endsWith(QLatin1Char('\\')) && !dir.endsWith(QLatin1Char('/')))
        dir += QChar(char16_t(std::filesystem::path::preferred_separator));
    const std::string text = FromQ(dir);
    // The folder counts only when the ERP's personnel file is found from it; the session's
    // directory is passed along, the same base the message below uses for a relative text.
    if (!LocateErpFile(text, "ADRESSEN\\PERSONAL.DBF", FSession->Dir()).Exists()) {
        // Refused: the settings keep the directory that works; the field
        // keeps the text, marked, so that it can be corrected.
        std::error_code ec;
        // Backslashes are turned into '/' before the path is built, so an ERP-style text such as
        // "Daten\Vorda\" splits into folders on any platform, and a relative one is then placed
        // under the session's directory.
        std::filesystem::path folder = std::filesystem::path(FromQ(
            QDir::fromNativeSeparators(QString(dir).replace(QLatin1Char('\\'), QLatin1Char('/')))));
        if (folder.is_relative())
            folder = FSession->Dir() / folder;
        const std::string shown = FromQ(FedVordaDataPath->text().trimmed());
        // is_directory with an error code answers false when the folder can't be examined, so such
        // a folder is reported as not existing.
        const std::string message =
            std::filesystem::is_directory(folder, ec)
                ? "Im Ordner " + shown + " gibt es keine ERP-Daten (ADRESSEN/PERSONAL.DBF fehlt)."
                : "Den Ordner " + shown + " gibt es nicht.";
        // The "refused" property, the red tint and the tooltip mark the field until a directory is
        // accepted.
        FedVordaDataPath->setProperty("refused", true);
        FedVordaDataPath->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd6d6; }"));
        FedVordaDataPath->setToolTip(ToQ(message));
        ShowError(*FUi, message);
        return;
    }
    // Both marks are cleared here, including "needed" from ShowErpFolderNeeded, and the hint is
    // hidden.
    FedVordaDataPath->setProperty("refused", false);
    FedVordaDataPath->setProperty("needed", false);
    FedVordaDataPath->setStyleSheet({});
    FedVordaDataPath->setToolTip({});
    FlblErpNeeded->hide();
    // The field shows the text with the separator added, for example "C:\Daten\", and is marked
    // unmodified so that this text is not taken a second time.
    FedVordaDataPath->setText(dir);
    FedVordaDataPath->setModified(false);
    // The settings get exactly the string shown; the master data is then reloaded from there, with
    // its messages under the command opened above.
    FSession->Settings().VordaDataPath = text;
    FSession->ReloadMasterData();
}

// Marks the directory field yellow, with the hint as its tooltip, shows the hint and moves the
// focus there; only an accepted directory clears this.
void TTabConfig::ShowErpFolderNeeded()
{
    FedVordaDataPath->setProperty("needed", true);
    FedVordaDataPath->setStyleSheet(QStringLiteral("QLineEdit { background: #fff3b0; }"));
    FedVordaDataPath->setToolTip(FlblErpNeeded->text());
    FlblErpNeeded->show();
    FedVordaDataPath->setFocus(Qt::OtherFocusReason);
}

void TTabConfig::btnVordaDataPathClick()
{
    QString start = FedVordaDataPath->text();
    // A relative text is resolved against the session's directory, so the dialog opens at the
    // folder it names; an absolute text is passed unchanged.
    if (FSession && QDir::isRelativePath(start))
        start = QDir(ToQ(FSession->Dir().string())).filePath(start);
    const QString chosen = FFiles->ChooseFolder(this, QStringLiteral("Datenverzeichnis"), start);
    // A cancelled dialog gives an empty name and leaves the field as it was.
    if (chosen.isEmpty())
        return;
    // The chosen folder is shown with native separators and taken at once, as if it had been typed
    // and confirmed.
    FedVordaDataPath->setText(QDir::toNativeSeparators(chosen));
    edVordaDataPathEditingDone();
}

void TTabConfig::cbAutoReadManualClick()
{
    // Also called from Attach, so the field follows the loaded value as well as each click.
    FedAutoReadInterval->setEnabled(FcbAutoReadManual->isChecked());
}

void TTabConfig::BitBtn1Click()
{
    if (!FSession)
        return;
    // A scanner with an empty id and 0 is appended to the session's list; its row in the model is
    // then found through RowOf.
    TzePersonalScanner* scanner =
        FSession->AppendPersonalScanner(std::make_unique<TzePersonalScanner>("", 0));
    TRecordTableModel* model = FPersonalScannerView->RecordModel();
    const QModelIndex cell =
        FPersonalScannerView->ViewIndex(model->index(model->RowOf(scanner), 0));
    // When the new record has no cell in the view, it stays added, but no cell is selected or
    // edited.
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
    // The default answer is No, and any answer but Yes leaves the list unchanged.
    if (FUi->Ask(TMsgType::Confirmation, DeleteScannersQuestion, TMsgButtons::YesNo,
                 TMsgResult::No) != TMsgResult::Yes)
        return;
    std::vector<const TzePersonalScanner*> scanners;
    // All selected records are collected first and handed over in one call, so the deletion does
    // not run while the selection is still being read.
    for (const TNoxPersistent* record : FPersonalScannerView->SelectedRecords())
        scanners.push_back(static_cast<const TzePersonalScanner*>(record));
    FSession->DeletePersonalScanners(scanners);
}
