/*
 * A scan terminal dialog: the window sees each key before the focused control does, and prefix
 * keys (as from a barcode scanner) pick the field the following characters go into. OK turns the
 * fields into one manual scan, lists it in the tree and writes it into the session directory, then
 * clears the fields for the next scan. A one-second timer keeps the clock label current. When
 * TimeScanStart is on, a 200 ms key timer is re-armed after each key and presses OK once the
 * fields are filled. Execute must run Prepare, which loads the lists and resets the key state,
 * before each modal run.
 */
#include "gui/terminals/ManualScanU.h"

#include "booking/MasterData.h"
#include "booking/ProjectCode.h"
#include "booking/ZeManualScan.h"
#include "erp/ExchangeFiles.h"
#include "gui/common/UserConfiguration.h"
#include "gui/terminals/ProjektwaehlenU.h"
#include "gui/terminals/TerminalFields.h"
#include "gui/terminals/TickClock.h"
#include "gui/terminals/VirtualKeys.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Virtual-key codes the key handling tells apart.
enum : int
{
    vkEnter = 13,
    vkShift = 16,
    vkA = 65,
    vkE = 69,
    vkK = 75,
    vkM = 77,
    vkO = 79,
    vkP = 80,
    vkNumpad1 = 97,
    vkNumpad5 = 101,
    vkAdd = 107,
    vkSubtract = 109,
    vkDivide = 111,
    vkF1 = 112,
};

// A field-selecting key counts only this long after the last one when
// TimeScanStart is on; keys that come sooner are part of a barcode.
constexpr int32_t PrefixPauseMs = 500;
// Pause after the last key after which a filled form is submitted by the key timer.
constexpr int KeytimerMs = 200;
constexpr int ClockMs = 1000;

// True only for a project starting with A or P in either case; an empty project gives false. Only
// such projects get the cost type and wage type suffixes in btnOkClick.
bool IsProjectKind(const std::string& project)
{
    if (project.empty())
        return false;
    const char kind = project[0];
    return kind == 'A' || kind == 'P' || kind == 'a' || kind == 'p';
}

} // namespace

// Both timers are created here, but only the clock is started; the key timer is started only by
// ArmKeytimer.
TManualScanForm::TManualScanForm(TzeSession& session, IUserDialogs& ui, ITickClock& ticks,
                                 QWidget* parent)
    : QDialog(parent), FSession(session), FUi(ui), FTicks(ticks),
      FRandom(std::make_unique<TTickSeededRandom>(static_cast<uint32_t>(ticks.TickCount()))),
      FTimer1(ticks.CreateTimer(ClockMs, [this] { Timer1Timer(); })),
      FKeytimer(ticks.CreateTimer(KeytimerMs, [this] { KeytimerTimer(); }))
{
    setObjectName(QStringLiteral("TManualScanForm"));
    setWindowTitle(QStringLiteral("Quarnel – Scanterminal"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(836, 249);
    KeepWindowSize(*this, objectName());

    auto* group = new QGroupBox(QStringLiteral(" Bereits erfasste Scans "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    Tree = new QTreeWidget(group);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setAccessibleName(QStringLiteral("Bereits erfasste Scans"));
    Tree->setRootIsDecorated(false);
    Tree->setUniformRowHeights(true);
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setHeaderLabels({QStringLiteral("Mitarbeiter"), QStringLiteral("Projekt"),
                           QStringLiteral("Kostenstelle"), QStringLiteral("Datum / Zeit"),
                           QStringLiteral("Buchungstext")});
    // One width per header label; the loop below covers all five columns.
    const int widths[] = {200, 200, 150, 150, 150};
    for (int column = 0; column < 5; ++column)
        Tree->header()->resizeSection(column, widths[column]);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(Tree);

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    auto makeLabel = [Panel1](const char* name, const char* text) {
        auto* label = new QLabel(QString::fromUtf8(text), Panel1);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    auto* Label1 = makeLabel("Label1", "Mitarbeiter");
    cbPersonal = new TTerminalComboBox(Panel1);
    cbPersonal->setObjectName(QStringLiteral("cbPersonal"));
    LabelField(Label1, cbPersonal);
    auto* Label2 = makeLabel("Label2", "Projekt");
    edProjekt = new QLineEdit(Panel1);
    edProjekt->setObjectName(QStringLiteral("edProjekt"));
    LabelField(Label2, edProjekt);
    lbKostenstelle = makeLabel("lbKostenstelle", "Kostenstelle");
    edKostenstelle = new TTerminalComboBox(Panel1);
    edKostenstelle->setObjectName(QStringLiteral("edKostenstelle"));
    LabelField(lbKostenstelle, edKostenstelle);
    lbKostenart = makeLabel("lbKostenart", "Kostenart");
    edKostenart = new TTerminalComboBox(Panel1);
    edKostenart->setObjectName(QStringLiteral("edKostenart"));
    LabelField(lbKostenart, edKostenart);
    lbBuchungstext = makeLabel("lbBuchungstext", "Buchungstext");
    edBuchungstext = new QLineEdit(Panel1);
    edBuchungstext->setObjectName(QStringLiteral("edBuchungstext"));
    LabelField(lbBuchungstext, edBuchungstext);
    btnOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"),
                            Panel1);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                              QStringLiteral("Schließen"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn4 = new QPushButton(QStringLiteral("Projekt ..."), Panel1);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    auto* Label4 = makeLabel("Label4", "Datum / Uhrzeit");
    lbDateTime = makeLabel("lbDateTime", "");

    // Row 0 holds the labels and row 1 the fields. The project chooser button sits in column 1,
    // which gets no stretch, so the button keeps its own width.
    auto* fields = new QGridLayout(Panel1);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(cbPersonal, 1, 0);
    fields->addWidget(Label2, 0, 2);
    fields->addWidget(BitBtn4, 1, 1);
    fields->addWidget(edProjekt, 1, 2);
    fields->addWidget(lbKostenstelle, 0, 3);
    fields->addWidget(edKostenstelle, 1, 3);
    fields->addWidget(lbKostenart, 0, 4);
    fields->addWidget(edKostenart, 1, 4);
    fields->addWidget(lbBuchungstext, 0, 5);
    fields->addWidget(edBuchungstext, 1, 5);
    for (int column : {0, 2, 3, 4, 5})
        fields->setColumnStretch(column, 1);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(Label4);
    bottomRow->addWidget(lbDateTime);
    bottomRow->addStretch(1);
    bottomRow->addWidget(btnOk);
    bottomRow->addWidget(BitBtn1);
    fields->addLayout(bottomRow, 2, 0, 1, 6);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(group);
    splitter->addWidget(Panel1);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // This list sets the tab order and also names the controls whose keys are previewed below.
    QWidget* tabOrder[] = {cbPersonal, edProjekt, edKostenstelle, edKostenart, edBuchungstext,
                           btnOk,      BitBtn1,   BitBtn4,        Tree};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Key preview: the window handles each key-down before the control
    // with the focus. A key a control passes on to its parents is not seen
    // a second time, as only these controls are watched.
    for (QWidget* control : tabOrder)
        control->installEventFilter(this);

    connect(btnOk, &QPushButton::clicked, this, &TManualScanForm::btnOkClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TManualScanForm::BitBtn4Click);
    OnFieldExit(cbPersonal, [this] { cbPersonalExit(); });
    OnFieldExit(edProjekt, [this] { edProjektExit(); });
    OnFieldExit(edKostenstelle, [this] { edKostenstelleExit(); });
    OnFieldExit(edKostenart, [this] { edKostenartExit(); });

    FormCreate();
    FTimer1->Start();
    cbPersonal->setFocus();
}

TManualScanForm::~TManualScanForm() = default;

// Shows or hides the optional fields as the settings say. A hidden cost centre also changes how
// FormKeyDown treats K, and FocusField skips hidden fields.
void TManualScanForm::FormCreate()
{
    const TzeSettings& settings = FSession.Settings();
    edKostenstelle->setVisible(settings.KostenstelleErfassen);
    lbKostenstelle->setVisible(settings.KostenstelleErfassen);
    edBuchungstext->setVisible(settings.BuchungstextErfassen);
    lbBuchungstext->setVisible(settings.BuchungstextErfassen);
    edKostenart->setVisible(settings.KostenartErfassen);
    lbKostenart->setVisible(settings.KostenartErfassen);
}

// Run before each modal run. It reseeds the random source from the tick count and refills the
// three lists from the current master data.
void TManualScanForm::Prepare()
{
    FRandom = std::make_unique<TTickSeededRandom>(static_cast<uint32_t>(FTicks.TickCount()));
    const TzeMasterData& master = FSession.MasterData();
    cbPersonal->SetItems(master.PersonalNames());
    edKostenstelle->SetItems(master.CostCentreNames());
    edKostenart->SetItems(KstNames(*master.KostenartenList));
    if (!FSession.Settings().TreeDropDown) {
        BitBtn4->hide();
        cbPersonal->SetSimple(true);
        edKostenstelle->SetSimple(true);
        edKostenart->SetSimple(true);
    }
    // Counts as if Enter had just been pressed, so without TimeScanStart the first key may select
    // a field.
    FLastKey = vkEnter;
    // Puts the last prefix PrefixPauseMs back in time, using unsigned arithmetic so a wrap does
    // not overflow. Example: at tick 10000 it becomes 9500, and a key at 10001 gives 501 > 500, so
    // the selection is open.
    FLastPrefixTick = static_cast<int32_t>(static_cast<uint32_t>(FTicks.TickCount()) -
                                           static_cast<uint32_t>(PrefixPauseMs));
    // Fills the clock label at once rather than a second later.
    Timer1Timer();
}

void TManualScanForm::Execute()
{
    Prepare();
    exec();
}

void TManualScanForm::Timer1Timer()
{
    lbDateTime->setText(ToQ(FormatDateTime("ddd, dd.mm.yyyy hh:nn:ss", FSession.Clock().Now())));
}

// Walks the focus chain from field onward; if it comes back round to field without finding a
// control that can take the focus, nothing gets it.
void TManualScanForm::FocusField(QWidget* field)
{
    // A field switched off cannot take the focus; the next control after it
    // that can does.
    QWidget* target = field;
    while (target && !(target->isVisibleTo(this) && target->isEnabled() &&
                       (target->focusPolicy() & Qt::TabFocus))) {
        target = target->nextInFocusChain();
        if (target == field)
            return;
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// key is in and out: setting it to 0 marks it consumed, and eventFilter then keeps it from the
// control. The keys below select a field only while selectionOpen is true.
void TManualScanForm::FormKeyDown(int& key)
{
    FKeytimer->Stop();
    const int32_t now = FTicks.TickCount();
    // With TimeScanStart on, the selection is open once more than 500 ms have passed since the
    // last prefix. Example: a prefix at 1000 and an M at 1300 gives 300, so the M is typed as part
    // of the barcode. Otherwise the last key must have been Enter or Shift.
    const bool selectionOpen = FSession.Settings().TimeScanStart
                                   ? TicksSince(FLastPrefixTick, now) > PrefixPauseMs
                                   : FLastKey == vkEnter || FLastKey == vkShift;
    if (selectionOpen) {
        switch (key) {
        case vkM:
        case vkSubtract:
            FocusField(cbPersonal);
            cbPersonal->SetText({});
            FLastPrefixTick = now;
            key = 0;
            break;
        case vkE:
            // Project E with the focus on OK; ArmKeytimer then starts the timer if an employee is
            // filled in.
            edProjekt->setText(QStringLiteral("E"));
            FocusField(btnOk);
            FLastPrefixTick = now;
            key = 0;
            break;
        case vkA:
        case vkP:
        case vkNumpad1:
        case vkNumpad5:
        case vkF1:
            FocusField(edProjekt);
            // The key code itself becomes the first character: vkA (65) gives A, vkNumpad1 (97)
            // gives a. This is why IsProjectKind also accepts lower case.
            edProjekt->setText(QString(QChar(key)));
            // The cursor goes after the prefix, so the rest of the barcode is appended to it.
            edProjekt->setCursorPosition(1);
            FLastPrefixTick = now;
            key = 0;
            break;
        case vkK:
        case vkAdd:
            // With the cost centre switched off a K is no field selection:
            // the barcode stays visible where it was typed.
            if (!edKostenstelle->isVisibleTo(this))
                break;
            FocusField(edKostenstelle);
            edKostenstelle->SetText({});
            FLastPrefixTick = now;
            key = 0;
            break;
        case vkO:
        case vkDivide:
            btnOkClick();
            key = 0;
            break;
        default:
            break;
        }
    }
    // An Enter moves on to the next control unless the previous key was also Enter or a button has
    // the focus, so two Enters in a row move only once.
    if (FLastKey != vkEnter && key == vkEnter && !qobject_cast<QAbstractButton*>(focusWidget()))
        focusNextPrevChild(true);
    // A consumed key is stored as 0, so without TimeScanStart the next prefix needs another Enter
    // or Shift first.
    FLastKey = key;
    // The timer was stopped at the start, so it runs from the last key only.
    ArmKeytimer();
}

// Runs before the pressed key reaches its field, so the texts checked here lack that key.
// btnOkClick reads them again when the timer fires.
void TManualScanForm::ArmKeytimer()
{
    const TzeSettings& settings = FSession.Settings();
    if (!settings.TimeScanStart)
        return;
    const std::string personal = cbPersonal->Text();
    const std::string project = FromQ(edProjekt->text());
    bool allFilled = !personal.empty() && !project.empty();
    if (settings.KostenstelleErfassen)
        allFilled = allFilled && !edKostenstelle->Text().empty();
    if (settings.KostenartErfassen)
        allFilled = allFilled && !edKostenart->Text().empty();
    if (settings.BuchungstextErfassen)
        allFilled = allFilled && !edBuchungstext->text().isEmpty();
    // The form counts as ready in three cases: every field enabled in the settings is filled; an
    // employee is given with project E; or an employee is given with a project equal to a
    // non-empty KommenScan.
    if (allFilled || (!personal.empty() && project == "E") ||
        (!settings.KommenScan.empty() && !personal.empty() && project == settings.KommenScan))
        FKeytimer->Start();
}

// Stopped first so the timer fires only once per arming.
void TManualScanForm::KeytimerTimer()
{
    FKeytimer->Stop();
    btnOkClick();
}

// An empty field returns early and keeps the previous wage type.
void TManualScanForm::cbPersonalExit()
{
    std::string text = cbPersonal->Text();
    if (text.empty())
        return;
    // Example: 1234$07 leaves 1234 as the employee text and keeps 07 as the wage type that
    // btnOkClick appends.
    if (size_t dollar = text.find('$'); dollar != std::string::npos) {
        FWageType = text.substr(dollar + 1);
        cbPersonal->SetText(text.substr(0, dollar));
    } else {
        FWageType.clear();
    }
    CheckEmployeeField(*cbPersonal, FSession.MasterData(), FUi);
}

// Only warns on leaving the field. btnOkClick checks the project again and does nothing with an
// invalid one.
void TManualScanForm::edProjektExit()
{
    const std::string text = FromQ(edProjekt->text());
    if (text.empty())
        return;
    const std::string error = CheckProject(text, FSession.Settings().ProjectNumberFormat);
    if (!error.empty())
        ShowWarning(FUi, error);
}

// The text must match as typed; unlike the cost type, no zeros are added.
void TManualScanForm::edKostenstelleExit()
{
    CheckKstField(*edKostenstelle, edKostenstelle->Text(), *FSession.MasterData().KostenstellenList,
                  FUi, "Die angegebene Kostenstelle ist nicht vorhanden!");
}

void TManualScanForm::edKostenartExit()
{
    // Unlike a cost centre, a cost type may be typed without its leading
    // zeros: 3 finds 0003.
    QString number = edKostenart->currentText();
    // Longer numbers stay as they are, and an empty field is looked up as 0000.
    while (number.size() < 4)
        number.prepend(QLatin1Char('0'));
    CheckKstField(*edKostenart, FromQ(number), *FSession.MasterData().KostenartenList, FUi,
                  "Die angegebene Kostenart ist nicht vorhanden!");
}

// Does nothing without documents. The chooser starts from the current project, and a cancelled
// choice leaves the field unchanged.
void TManualScanForm::BitBtn4Click()
{
    const TVordaDocList* docs = FSession.Docs();
    if (!docs)
        return;
    TProjektwaehlenform chooser(*docs, this);
    std::string project = FromQ(edProjekt->text());
    if (!chooser.Choose(project))
        return;
    edProjekt->setText(ToQ(project));
    FocusField(edKostenstelle);
    // Shift as the last key reopens the field selection when TimeScanStart is off.
    FLastKey = vkShift;
}

void TManualScanForm::btnOkClick()
{
    const TzeMasterData& master = FSession.MasterData();
    const int employee = master.IndexOfPersonalName(cbPersonal->Text());
    std::string project = FromQ(edProjekt->text());
    // An unknown employee or an invalid project returns without a message, and the fields keep
    // their contents.
    if (employee < 0 || !CheckProject(project, FSession.Settings().ProjectNumberFormat).empty())
        return;

    if (IsProjectKind(project)) {
        const std::string costTypeText = edKostenart->Text();
        if (!costTypeText.empty()) {
            const TKstList& costTypes = *master.KostenartenList;
            // The cost type is looked up by name first, then as an index into the list: a 3 that
            // names no cost type selects item 3, counted from zero.
            TKst* costType = costTypes.FindByBez(costTypeText);
            int index = 0;
            if (!costType && TryStrToInt(costTypeText, index) && index >= 0 &&
                index < costTypes.Count())
                costType = costTypes.Item(index);
            // Example: P100 with a cost type and wage type 07 becomes P100###, then the cost
            // type's Nr3, then $07.
            if (costType)
                project += "###" + costType->Nr3();
        }
        if (!FWageType.empty())
            project += "$" + FWageType;
    }

    auto scan = std::make_unique<TzeManualScan>(
        master.PersonalList->Entries[static_cast<size_t>(employee)].Nr, project,
        edKostenstelle->Text(), FSession.Clock().Now(), FromQ(edBuchungstext->text()));
    auto* item = new QTreeWidgetItem(Tree);
    for (int column = 0; column < Tree->columnCount(); ++column)
        item->setText(column, ToQ(scan->GetColumnText(column, master)));
    Tree->scrollToItem(item);
    // The reference stays valid after the move, because moving the unique_ptr does not move the
    // scan it owns.
    TzeManualScan& written = *scan;
    FScans.push_back(std::move(scan));
    WriteManualScan(FSession.Dir(), written, *FRandom);

    // The booking text and the wage type are not cleared, so they carry over into the next scan.
    edKostenstelle->SetText({});
    edProjekt->clear();
    edKostenart->SetText({});
    cbPersonal->SetText({});
    FocusField(cbPersonal);
    // Lets the next key select a field again, as after an Enter.
    FLastKey = vkShift;
}

// A key is swallowed only when FormKeyDown set it to 0. A K with the cost centre hidden therefore
// still reaches the control.
bool TManualScanForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        int key = VirtualKeyCode(*static_cast<QKeyEvent*>(event));
        const int pressed = key;
        FormKeyDown(key);
        if (pressed != 0 && key == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Escape is swallowed, so only the Schließen button or the window frame ends the dialog.
void TManualScanForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // The close button is no cancel button.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An Enter the focused field did not use has moved the focus on;
        // it must not also press the button the focus may have moved to. A
        // focused button takes its Enter itself.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
