/*
 * Tests the manual scan terminal window by opening it on a fake installation and a fake tick
 * clock, then driving it with simulated reader keystrokes, field edits and button clicks. The
 * fixture rebuilds the clock, the installation and the form on every Open, and each test reads
 * back the form's sent scans, its list rows, focus, warnings and the scan files written to the
 * installation directory. Time-based behaviour (the letter prefix window and the automatic send
 * timer) is driven only by advancing the fake clock, so every millisecond in the expectations is
 * exact. The last tests read the written files back as scans and turn them into a project booking.
 */
#include "gui/terminals/ManualScanU.h"

#include "TerminalTestSupport.h"
#include "booking/DomainData.h"
#include "booking/ZeManualScan.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/ExchangeFiles.h"
#include "gui/terminals/ProjektwaehlenU.h"
#include "gui/terminals/TerminalFields.h"
#include "persist/Text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

// Tick count the fake clock starts at unless a test passes another; the form's initial prefix tick
// is expected exactly 500 ticks before it.
const int32_t StartTick = 1000000;

class ManualScanTest : public ::testing::Test
{
protected:
    // Builds a fresh window: the form takes the installation's session and Ui and the clock by
    // reference, so it is destroyed before the installation and clock it uses are replaced, and
    // Prepare runs before the form is shown and activated.
    void Open(const TzeSettings& settings = {}, int32_t startTick = StartTick,
              TzeSession::TDocumentLoad documents = TzeSession::TDocumentLoad::Now)
    {
        Form.reset();
        Inst.reset();
        Ticks = std::make_unique<TFakeTickClock>(startTick);
        Inst = std::make_unique<TTerminalInstallation>(settings, std::vector<std::string>{"/S"},
                                                       documents);
        Form = std::make_unique<TManualScanForm>(*Inst->Session, Inst->Ui, *Ticks);
        Form->Prepare();
        ShowActive(*Form);
    }

    // Looks a child of the form up by object name and casts it to T, QWidget unless given.
    template <class T = QWidget> T* Field(const char* name) const
    {
        return ChildNamed<T>(*Form, name);
    }
    TTerminalComboBox* Personal() const { return Field<TTerminalComboBox>("cbPersonal"); }
    QLineEdit* Project() const { return Field<QLineEdit>("edProjekt"); }
    TTerminalComboBox* CostCentre() const { return Field<TTerminalComboBox>("edKostenstelle"); }
    TTerminalComboBox* CostType() const { return Field<TTerminalComboBox>("edKostenart"); }
    QLineEdit* Text() const { return Field<QLineEdit>("edBuchungstext"); }
    std::string Focused() const { return FocusedName(*Form); }
    // Number of entries the form has sent so far; LastSent is only valid when this is above zero.
    size_t Sent() const { return Form->Scans().size(); }
    const TzeManualScan& LastSent() const { return *Form->Scans().back(); }
    // Scan files FilesLike finds in the installation directory for the MS prefix and the .scn
    // extension, that is, the entries written but not yet picked up.
    std::vector<fs::path> ScanFiles() const { return FilesLike(Inst->Dir.Path(), "MS", ".scn"); }

    // Reader keys with the fake clock running 20 ms between keys.
    void Scan(const std::string& barcode, bool enter = true)
    {
        TypeBarcode(barcode, enter, Ticks.get());
    }

    std::unique_ptr<TFakeTickClock> Ticks;
    std::unique_ptr<TTerminalInstallation> Inst;
    std::unique_ptr<TManualScanForm> Form;
};

// Default settings with TimeScanStart switched on, which the tests below show turns on the
// half-second letter window and the 200 ms automatic send.
TzeSettings TimedSettings()
{
    TzeSettings settings;
    settings.TimeScanStart = true;
    return settings;
}

} // namespace

TEST_F(ManualScanTest, WindowListFieldsNamesAndClock)
{
    Open();
    EXPECT_EQ(Form->objectName(), "TManualScanForm");
    EXPECT_EQ(Form->windowTitle(), "Quarnel – Scanterminal");
    EXPECT_EQ(Form->size(), QSize(836, 249));
    EXPECT_EQ(Field<QGroupBox>("GroupBox1")->title(), " Bereits erfasste Scans ");
    auto* tree = Field<QTreeWidget>("Tree");
    // Header captions and column widths are paired by index with the five tree columns.
    const char* headers[] = {"Mitarbeiter", "Projekt", "Kostenstelle", "Datum / Zeit",
                             "Buchungstext"};
    const int widths[] = {200, 200, 150, 150, 150};
    ASSERT_EQ(tree->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(FromQ(tree->headerItem()->text(c)), headers[c]);
        EXPECT_EQ(tree->header()->sectionSize(c), widths[c]);
    }
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    struct
    {
        const char* Label;
        const char* Caption;
        const char* Field;
    } labels[] = {{"Label1", "Mitarbeiter", "cbPersonal"},
                  {"Label2", "Projekt", "edProjekt"},
                  {"lbKostenstelle", "Kostenstelle", "edKostenstelle"},
                  {"lbKostenart", "Kostenart", "edKostenart"},
                  {"lbBuchungstext", "Buchungstext", "edBuchungstext"}};
    for (const auto& l : labels) {
        EXPECT_EQ(FromQ(Field<QLabel>(l.Label)->text()), l.Caption);
        EXPECT_EQ(Field<QLabel>(l.Label)->buddy(), Field(l.Field));
        EXPECT_EQ(FromQ(Field(l.Field)->accessibleName()), l.Caption);
    }
    EXPECT_EQ(Field<QPushButton>("btnOk")->text(), "OK");
    EXPECT_EQ(Field<QPushButton>("BitBtn1")->text(), "Schließen");
    EXPECT_EQ(Field<QPushButton>("BitBtn4")->text(), "Projekt ...");
    EXPECT_EQ(Field<QLabel>("Label4")->text(), "Datum / Uhrzeit");

    // Expected tab order; the walk below follows nextInFocusChain from the employee field until it
    // comes back round, keeping only these names so that other focusable widgets in the chain do
    // not count.
    const std::vector<std::string> order = {"cbPersonal",  "edProjekt",      "edKostenstelle",
                                            "edKostenart", "edBuchungstext", "btnOk",
                                            "BitBtn1",     "BitBtn4",        "Tree"};
    std::vector<std::string> chain;
    std::set<std::string> names;
    QWidget* w = Personal();
    do {
        if (std::find(order.begin(), order.end(), FromQ(w->objectName())) != order.end()) {
            chain.push_back(FromQ(w->objectName()));
            const std::string name =
                FromQ(w->accessibleName().isEmpty() ? w->property("text").toString()
                                                    : w->accessibleName());
            // Each listed control's caption, taken from its accessible name or else its text
            // property, must be unique in the chain.
            EXPECT_TRUE(names.insert(name).second) << name;
        }
        w = w->nextInFocusChain();
    } while (w != Personal());
    EXPECT_EQ(chain, order);

    // Pick lists, empty fields, the key state of Execute.
    EXPECT_EQ(Personal()->count(), 3);
    EXPECT_EQ(CostCentre()->itemText(1), "Montage");
    EXPECT_EQ(CostType()->itemText(3), "Fremdleistung");
    EXPECT_EQ(Personal()->Text(), "");
    EXPECT_EQ(CostType()->Text(), "");
    // The form starts with the Enter character code as its last key, the same value a scan ending
    // in Enter leaves behind.
    EXPECT_EQ(Form->LastKey(), 13);
    // The prefix tick starts half a second back, so a letter typed at the very first tick is
    // exactly 500 ms after it, which the timed test shows still counts as text.
    EXPECT_EQ(Form->LastPrefixTick(), StartTick - 500);
    EXPECT_FALSE(Form->Keytimer().IsActive());
    EXPECT_EQ(Focused(), "cbPersonal");

    // The running clock.
    auto* clock = Field<QLabel>("lbDateTime");
    EXPECT_EQ(FromQ(clock->text()),
              FormatDateTime("ddd, dd.mm.yyyy hh:nn:ss", TTerminalInstallation::StartTime()));
    EXPECT_TRUE(clock->text().endsWith(", 02.03.2015 10:00:00"));
    // The new clock time shows only after the fake tick clock has run a full 1000 ms; at 999 ms
    // the label still shows the old time, so the refresh follows the tick clock.
    Inst->Clock.Set(TTerminalInstallation::StartTime() + 61 * OneSecond);
    Ticks->Advance(999);
    EXPECT_TRUE(clock->text().endsWith("10:00:00"));
    Ticks->Advance(1);
    EXPECT_TRUE(clock->text().endsWith("10:01:01")) << FromQ(clock->text());
}

TEST_F(ManualScanTest, ReaderBarcodesFillTheFieldsAndOSends)
{
    Open();
    // The part after $ is split off as the wage type; employee 17 is shown by name and the Enter
    // moves the focus on.
    Scan("M17$002");
    EXPECT_EQ(Personal()->Text(), "Maier");
    EXPECT_EQ(Form->WageType(), "002");
    EXPECT_EQ(Focused(), "edProjekt");
    EXPECT_EQ(Form->LastKey(), 13);

    Scan("P1234");
    EXPECT_EQ(Project()->text(), "P1234"); // the P written by the window
    EXPECT_EQ(Focused(), "edKostenstelle");

    // A second Enter right after an Enter does not move on again.
    PressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(Focused(), "edKostenstelle");

    // O without Enter sends the entry at once: the project gets the badge's wage type appended as
    // $002 and the empty cost centre and text go along empty.
    Scan("O", false);
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(LastSent().Employee, 17);
    EXPECT_EQ(LastSent().Project, "P1234$002");
    EXPECT_EQ(LastSent().CostCentre, "");
    EXPECT_EQ(LastSent().BookingText, "");
    EXPECT_EQ(LastSent().ScanTime, TTerminalInstallation::StartTime());
    EXPECT_EQ(ScanFiles().size(), 1u);
    // No busy file is left behind once the entry has been written.
    EXPECT_TRUE(FilesLike(Inst->Dir.Path(), "MS", ".bsy").empty());
    EXPECT_TRUE(Inst->Ui.Messages.empty()) << Inst->Ui.Texts().front();
    // Ready for the next badge.
    EXPECT_EQ(Personal()->Text(), "");
    EXPECT_EQ(Project()->text(), "");
    EXPECT_EQ(Focused(), "cbPersonal");
    EXPECT_EQ(Form->LastKey(), 0); // the consumed O
    // The wage type outlives the reset of the fields, so it still belongs to the last badge read.
    EXPECT_EQ(Form->WageType(), "002");

    // E puts the end code in and the focus on OK; the reader's Enter presses
    // it. The end code gets no wage type.
    Scan("M18$003");
    EXPECT_EQ(Personal()->Text(), "Huber");
    Scan("E", false);
    EXPECT_EQ(Project()->text(), "E");
    EXPECT_EQ(Focused(), "btnOk");
    EXPECT_EQ(Sent(), 1u);
    PressKey(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(Sent(), 2u);
    EXPECT_EQ(LastSent().Employee, 18);
    // The end code is sent as it stands, without the $003 wage type of the second badge.
    EXPECT_EQ(LastSent().Project, "E");
    EXPECT_EQ(ScanFiles().size(), 2u);

    // The list: one row per entry, at the bottom, with the scan's texts.
    auto* tree = Field<QTreeWidget>("Tree");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    const TzeMasterData& master = Inst->Session->MasterData();
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(FromQ(tree->topLevelItem(row)->text(column)),
                      Form->Scans()[static_cast<size_t>(row)]->GetColumnText(column, master));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Maier");
    EXPECT_EQ(tree->topLevelItem(1)->text(1), "E");
}

TEST_F(ManualScanTest, WithoutTimeScanStartOnlyEnterAndShiftOpenTheFieldSelection)
{
    Open();
    Scan("M17");
    // A P typed without Shift after a digit is text.
    Personal()->setFocus();
    // The employee field still holds Maier after the scan; a digit followed by an unshifted p is
    // appended as plain text.
    PressKey(Qt::Key_1, "1");
    PressKey(Qt::Key_P, "p");
    EXPECT_EQ(Personal()->Text(), "Maier1p");
    EXPECT_EQ(Focused(), "cbPersonal");
    // After Shift it selects the project field.
    PressKey(Qt::Key_Shift, {}, Qt::ShiftModifier);
    PressKey(Qt::Key_P, "P", Qt::ShiftModifier);
    EXPECT_EQ(Focused(), "edProjekt");
    EXPECT_EQ(Project()->text(), "P");
    // Keypad keys select as their letters do, writing a, e, p.
    Scan("123");
    PressKey(Qt::Key_1, "1", Qt::KeypadModifier); // after Enter: keypad 1 is "a"
    EXPECT_EQ(Project()->text(), "a");
    PressKey(Qt::Key_Return, "\r");
    // After the Enter, F1 replaces the project text with p and leaves the focus where it is.
    PressKey(Qt::Key_F1);
    EXPECT_EQ(Project()->text(), "p");
    PressKey(Qt::Key_Shift, {}, Qt::ShiftModifier);
    PressKey(Qt::Key_5, "5", Qt::KeypadModifier);
    EXPECT_EQ(Project()->text(), "e");
    // The cursor stands behind the written letter, ready for the digits that follow.
    EXPECT_EQ(Project()->cursorPosition(), 1);
    PressKey(Qt::Key_Shift, {}, Qt::ShiftModifier);
    // Shift and keypad plus select the cost centre; Shift and keypad minus go back to the employee
    // field and clear it without sending anything.
    PressKey(Qt::Key_Plus, "+", Qt::KeypadModifier);
    EXPECT_EQ(Focused(), "edKostenstelle");
    PressKey(Qt::Key_Shift, {}, Qt::ShiftModifier);
    PressKey(Qt::Key_Minus, "-", Qt::KeypadModifier);
    EXPECT_EQ(Focused(), "cbPersonal");
    EXPECT_EQ(Personal()->Text(), "");
    EXPECT_TRUE(Form->Scans().empty());
}

TEST_F(ManualScanTest, WithTimeScanStartLettersWithinHalfASecondAreText)
{
    // Close to the wrap of the 32-bit tick count.
    Open(TimedSettings(), 2147483647 - 300);
    // Exactly half a second after the start the selection is not open yet.
    PressKey(Qt::Key_M, "M", Qt::ShiftModifier);
    EXPECT_EQ(Personal()->Text(), "M");
    Ticks->Advance(1);
    // Scan advances 20 ms before each key, so after the extra 1 ms the M lands 521 ms after the
    // prefix tick, past the window, and only 17 stays as text.
    Scan("M17", false); // the M 21 ms later: past the half second
    EXPECT_EQ(Personal()->Text(), "17");
    Ticks->Advance(100);
    // The second P comes 160 ms after the M prefix (start plus 181 against start plus 21), inside
    // the half second, so the whole barcode is appended to the employee field.
    Scan("P1234", false); // a second barcode too soon: all text
    EXPECT_EQ(Personal()->Text(), "17P1234");
    EXPECT_EQ(Project()->text(), "");
    EXPECT_EQ(Focused(), "cbPersonal");

    Ticks->Advance(501);
    // This P comes 761 ms after the last prefix and opens the project field; leaving the employee
    // field holding 17P1234 gives the one warning checked below.
    Scan("P1234", false);
    EXPECT_EQ(Focused(), "edProjekt");
    EXPECT_EQ(Project()->text(), "P1234");
    EXPECT_EQ(Inst->Ui.Texts(), std::vector<std::string>{"Dies ist keine gültige Personalnummer!"});
    // The prefix tick is the P's tick: four digits follow it at 20 ms each, so it lies 80 ms
    // before the current tick.
    EXPECT_EQ(Form->LastPrefixTick(), Ticks->TickCount() - 80);
}

TEST_F(ManualScanTest, WithTimeScanStartACompleteEntryIsSent200msAfterTheLastKey)
{
    Open(TimedSettings());
    Ticks->Advance(600);
    Scan("M17");
    Ticks->Advance(600);
    // The / part stays in the project; K0012 fills the cost centre by number, and the following 3
    // picks the cost type by index.
    Scan("P1234/14");
    Ticks->Advance(600);
    Scan("K0012");
    Scan("3");
    EXPECT_EQ(Focused(), "edBuchungstext");
    EXPECT_EQ(CostCentre()->Text(), "Werkstatt");
    EXPECT_EQ(CostType()->Text(), "Fremdleistung");
    // The booking text is switched on and empty: no automatic sending.
    EXPECT_FALSE(Form->Keytimer().IsActive());
    Ticks->Advance(1000);
    EXPECT_EQ(Sent(), 0u);

    // Six letters 30 ms apart; each key-down restarts the timer, so it runs 200 ms from the last
    // letter and fires exactly at the 200th millisecond below.
    TypeBarcode("Schutt", false, Ticks.get(), 30);
    EXPECT_TRUE(Form->Keytimer().IsActive());
    Ticks->Advance(199);
    EXPECT_EQ(Sent(), 0u);
    Ticks->Advance(1);
    ASSERT_EQ(Sent(), 1u);
    EXPECT_FALSE(Form->Keytimer().IsActive());
    // Cost type index 3 is sent as ###003 after the project; no wage type was read with this
    // badge.
    EXPECT_EQ(LastSent().Project, "P1234/14###003");
    EXPECT_EQ(LastSent().CostCentre, "Werkstatt");
    EXPECT_EQ(LastSent().BookingText, "Schutt");
    EXPECT_EQ(Focused(), "cbPersonal");
    EXPECT_EQ(Text()->text(), "Schutt"); // kept for the next entry
    Ticks->Advance(1000);
    EXPECT_EQ(Sent(), 1u);
    EXPECT_TRUE(Inst->Ui.Messages.empty());
}

TEST_F(ManualScanTest, WithTimeScanStartTheEndCodeAndTheArrivalScanNeedNoMoreFields)
{
    TzeSettings settings = TimedSettings();
    // The arrival code, which the form may send without cost centre, cost type or text once the
    // project field holds it.
    settings.KommenScan = "P0001/15";
    Open(settings);
    Ticks->Advance(600);
    Scan("M17");
    Ticks->Advance(600);
    Scan("P1234/14");
    Ticks->Advance(1000);
    EXPECT_EQ(Sent(), 0u) << "cost centre, cost type and text are empty";

    // The end code alone moves the focus to OK and starts the timer, which sends it 200 ms later.
    Scan("E", false);
    EXPECT_EQ(Focused(), "btnOk");
    EXPECT_TRUE(Form->Keytimer().IsActive());
    Ticks->Advance(200);
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(LastSent().Project, "E");

    Ticks->Advance(600);
    Scan("M18");
    Ticks->Advance(600);
    Scan("P0001/1", false);
    EXPECT_FALSE(Form->Keytimer().IsActive()); // the last digit is not in yet
    Scan("5");                                 // its Enter sees the arrival code
    EXPECT_TRUE(Form->Keytimer().IsActive());
    // 150 ms into the timer plus 199 ms after the restart: 349 ms in all without a send, showing
    // the count started again at the Right key.
    Ticks->Advance(150);
    PressKey(Qt::Key_Right); // any key-down stops the timer; this one starts it anew
    Ticks->Advance(199);
    EXPECT_EQ(Sent(), 1u);
    Ticks->Advance(1);
    ASSERT_EQ(Sent(), 2u);
    EXPECT_EQ(LastSent().Employee, 18);
    EXPECT_EQ(LastSent().Project, "P0001/15");
}

TEST_F(ManualScanTest, WithoutTimeScanStartThePauseSendsNothing)
{
    Open();
    Scan("M17");
    Scan("P1234/14");
    Scan("K0012");
    Scan("3");
    Text()->setText("Schutt");
    // Without TimeScanStart the timer never starts, so even 5 s later nothing is sent until OK is
    // clicked.
    TypeBarcode("xy", false, Ticks.get());
    EXPECT_FALSE(Form->Keytimer().IsActive());
    Ticks->Advance(5000);
    EXPECT_EQ(Sent(), 0u);
    Field<QPushButton>("btnOk")->click();
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(LastSent().Project, "P1234/14###003");
    // The text set directly and the two letters typed after it are sent together.
    EXPECT_EQ(LastSent().BookingText, "Schuttxy");
}

TEST_F(ManualScanTest, CostTypeByNameOrIndexAndWageTypeOnlyForProjectsAndOrders)
{
    Open();
    // The badge's wage type.
    Personal()->setFocus();
    // Moving the focus out of the employee field splits off the wage type 5 used by every case
    // below.
    Personal()->SetText("17$5");
    Project()->setFocus();
    ASSERT_EQ(Form->WageType(), "5");
    struct
    {
        const char* Project;
        const char* CostType;
        const char* Sent;
    } cases[] = {
        {"P1234", "Fremdleistung", "P1234###003$5"},
        {"P1234", "fremdleistung", "P1234###003$5"},
        {"P1234", "3", "P1234###003$5"},
        {"P1234", "0", "P1234###000$5"},
        {"A0815/14", "Material", "A0815/14###001$5"},
        {"a0815/14", "1", "a0815/14###001$5"},
        {"p12", "", "p12$5"},
        {"P1234", "4", "P1234$5"}, // no such index
        {"P1234", "-1", "P1234$5"},
        {"P1234", "Holz", "P1234$5"},
        {"E", "3", "E"},
        {"E17", "3", "E17"},
        {"e", "", "e"},
    };
    size_t count = 0;
    for (const auto& c : cases) {
        Personal()->SetText("Maier");
        Project()->setText(c.Project);
        CostType()->SetText(c.CostType);
        Form->btnOkClick();
        ASSERT_EQ(Sent(), ++count) << c.Project << " " << c.CostType;
        EXPECT_EQ(LastSent().Project, c.Sent) << c.Project << " " << c.CostType;
        // Every send clears the cost type, so each case starts from an empty one.
        EXPECT_EQ(CostType()->Text(), "");
    }
    // Neither an unknown employee nor a faulty project sends, silently.
    for (auto [personal, project] :
         {std::pair{"Niemand", "P1234"}, std::pair{"Maier", "X1234"}, std::pair{"Maier", ""}}) {
        Personal()->SetText(personal);
        Project()->setText(project);
        Form->btnOkClick();
        EXPECT_EQ(Sent(), count) << personal << " " << project;
        EXPECT_EQ(Personal()->Text(), personal);
        EXPECT_EQ(FromQ(Project()->text()), project);
    }
    EXPECT_TRUE(Inst->Ui.Messages.empty());
}

TEST_F(ManualScanTest, FieldExitsSplitTheWageTypeAndTurnNumbersIntoNames)
{
    Open();
    const std::string noNumber = "Dies ist keine gültige Personalnummer!";
    const std::string notFound = "Diese Personalnummer wurde nicht gefunden!";
    struct
    {
        const char* Field;
        const char* Typed;
        const char* After;
        const char* WageType;
        std::string Warning;
    } cases[] = {
        {"cbPersonal", "17$002", "Maier", "002", ""},
        {"cbPersonal", "17", "Maier", "", ""},
        {"cbPersonal", "maier$9", "maier", "9", ""},
        {"cbPersonal", "99$1", "99", "1", notFound},
        {"cbPersonal", "17x", "17x", "", noNumber},
        {"cbPersonal", "", "", "", ""}, // empty: the wage type stays as it was
        {"edProjekt", "P12a4/15", "P12a4/15", "", "Projektnummer darf nur aus 4 Ziffern bestehen!"},
        {"edProjekt", "X", "X", "", "Das Projekt muss mit \"A\" oder \"P\" beginnen"},
        {"edKostenstelle", "0012", "Werkstatt", "", ""},
        {"edKostenstelle", "12", "12", "", "Die angegebene Kostenstelle ist nicht vorhanden!"},
        {"edKostenart", "3", "Fremdleistung", "", ""},
        {"edKostenart", "0001", "Material", "", ""},
        {"edKostenart", "lohn", "lohn", "", ""},
        {"edKostenart", "12", "12", "", "Die angegebene Kostenart ist nicht vorhanden!"},
    };
    for (const auto& c : cases) {
        Inst->Ui.Messages.clear();
        QWidget* field = Field(c.Field);
        field->setFocus();
        // Combo boxes and line edits are emptied through their own calls before the typing starts.
        if (auto* combo = qobject_cast<QComboBox*>(field))
            combo->clearEditText();
        else
            qobject_cast<QLineEdit*>(field)->clear();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.Typed));
        Text()->setFocus();
        const QString after = qobject_cast<QComboBox*>(field)
                                  ? qobject_cast<QComboBox*>(field)->currentText()
                                  : qobject_cast<QLineEdit*>(field)->text();
        EXPECT_EQ(FromQ(after), c.After) << c.Field << " " << c.Typed;
        EXPECT_EQ(Form->WageType(), c.WageType) << c.Field << " " << c.Typed;
        if (c.Warning.empty()) {
            EXPECT_TRUE(Inst->Ui.Messages.empty()) << c.Field << " " << c.Typed;
        } else {
            ASSERT_EQ(Inst->Ui.Messages.size(), 1u) << c.Field << " " << c.Typed;
            EXPECT_EQ(Inst->Ui.Messages[0].Text, c.Warning);
            EXPECT_EQ(Inst->Ui.Messages[0].Type, TMsgType::Warning);
            EXPECT_EQ(Inst->Ui.Messages[0].Buttons, TMsgButtons::Ok);
            // The box's title names the terminal ("Quarnel – Scanterminal").
            EXPECT_EQ(Inst->Ui.Messages[0].Command, "Scanterminal");
        }
        EXPECT_EQ(Focused(), "edBuchungstext");
        // Empties the employee field after its cases so the next case starts without a leftover
        // employee text.
        if (std::string(c.Field) == "cbPersonal")
            Personal()->SetText({});
    }
}

TEST_F(ManualScanTest, SentEntriesArePickedUpAsScansThatBecomeABooking)
{
    Open();
    Scan("M17$002");
    Scan("P1234/14");
    Scan("K0012");
    Text()->setText("Dach");
    Scan("O", false);
    Inst->Clock.Set(EncodeDateTime(2015, 3, 2, 12, 30, 0));
    Scan("M17");
    Scan("E");
    ASSERT_EQ(Sent(), 2u);
    ASSERT_EQ(ScanFiles().size(), 2u);

    TzeScanList scans;
    // Reading the scans moves each file into the Archiv subdirectory, so none is left at the top
    // level.
    EXPECT_TRUE(ReadManualScans(Inst->Dir.Path(), scans, Inst->Ui));
    EXPECT_TRUE(ScanFiles().empty());
    EXPECT_EQ(FilesLike(Inst->Dir / "Archiv", "MS", ".scn").size(), 2u);
    struct TRow
    {
        std::string Barcode, Text;
        TDateTime Time;
        bool operator<(const TRow& o) const { return Time < o.Time; }
    };
    // Each sent entry becomes several scans; the rows are sorted by time so the checks do not
    // depend on the order the files were read in.
    std::vector<TRow> rows;
    for (int i = 0; i < scans.Count(); ++i) {
        const TzeScan& s = *scans.Item(i);
        EXPECT_EQ(s.ScannerId, "manual");
        EXPECT_EQ(s.CodeType, "Code 128");
        rows.push_back({s.Barcode, s.BookingText, s.ScanTime});
    }
    std::sort(rows.begin(), rows.end());
    const TDateTime ten = TTerminalInstallation::StartTime();
    const TDateTime halfPastTwelve = EncodeDateTime(2015, 3, 2, 12, 30, 0);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].Barcode, "M17");
    EXPECT_EQ(rows[0].Time, ten);
    // The first entry gives three scans one second apart: badge at the entry time, project with
    // wage type and text one second later, and the cost centre by name as a K code after two
    // seconds.
    EXPECT_EQ(rows[1].Barcode, "P1234/14$002");
    EXPECT_EQ(rows[1].Text, "Dach");
    EXPECT_NEAR(rows[1].Time, ten + OneSecond, 1e-9);
    EXPECT_EQ(rows[2].Barcode, "KWerkstatt");
    EXPECT_NEAR(rows[2].Time, ten + 2 * OneSecond, 1e-9);
    // The second entry, sent at the new clock time, gives the badge and then the end code one
    // second later.
    EXPECT_EQ(rows[3].Barcode, "M17");
    EXPECT_EQ(rows[3].Time, halfPastTwelve);
    EXPECT_EQ(rows[4].Barcode, "E");
    EXPECT_NEAR(rows[4].Time, halfPastTwelve + OneSecond, 1e-9);

    TzeProjektBuchungslist bookings;
    TzePersonalScannerList personalScanners;
    // The five scans make one booking for employee 17: it begins at the project scan and ends at
    // the end code scan of the second entry.
    bookings.RebuildFromScans(scans, personalScanners);
    ASSERT_EQ(bookings.Count(), 1);
    const TzeProjektBuchung& b = *bookings.Item(0);
    EXPECT_EQ(b.Employee, 17);
    EXPECT_EQ(b.Project, "P1234/14$002");
    EXPECT_NEAR(b.Begin, ten + OneSecond, 1e-9);
    EXPECT_NEAR(b.End, halfPastTwelve + OneSecond, 1e-9);
    EXPECT_EQ(b.CostCentre, "Werkstatt");
    EXPECT_EQ(b.BookingText, "Dach");
}

TEST_F(ManualScanTest, SwitchedOffFieldsAndNoDropDown)
{
    TzeSettings settings;
    settings.KostenstelleErfassen = false;
    settings.KostenartErfassen = false;
    settings.BuchungstextErfassen = false;
    settings.TreeDropDown = false;
    Open(settings);
    // Switched-off fields, their labels and the project button are hidden.
    for (const char* name : {"edKostenstelle", "lbKostenstelle", "edKostenart", "lbKostenart",
                             "edBuchungstext", "lbBuchungstext", "BitBtn4"})
        EXPECT_FALSE(Field(name)->isVisible()) << name;
    for (TTerminalComboBox* combo : {Personal(), CostCentre(), CostType()}) {
        // With TreeDropDown off every combo is simple and showPopup opens no list, yet the items
        // are still loaded for matching typed names.
        EXPECT_TRUE(combo->IsSimple()) << FromQ(combo->objectName());
        combo->showPopup();
        EXPECT_FALSE(combo->view()->isVisible()) << FromQ(combo->objectName());
    }
    EXPECT_EQ(Personal()->count(), 3); // still typed against the names

    Scan("M17");
    // With the cost centre switched off a K barcode selects nothing: it
    // lands where the focus is and sends nothing.
    Scan("K0012", false);
    EXPECT_EQ(Focused(), "edProjekt");
    EXPECT_EQ(Project()->text(), "K0012");
    EXPECT_EQ(CostCentre()->Text(), "");

    Scan("P1234");
    // The next control after the project is OK; the Enter that moved the
    // focus there does not press it.
    EXPECT_EQ(Focused(), "btnOk");
    EXPECT_EQ(Sent(), 0u);
    PressKey(Qt::Key_Return, "\r");
    ASSERT_EQ(Sent(), 1u);
    EXPECT_EQ(LastSent().Project, "P1234");
}

TEST_F(ManualScanTest, ProjectButtonTakesTheChosenProjectAndMovesOn)
{
    Open();
    Project()->setText("PP01235");
    // The button runs the chooser modally and blocks, so a zero-delay timer queued first runs
    // inside the chooser's event loop and accepts its preselected project.
    QTimer::singleShot(0, Form.get(), [&] {
        auto* chooser = qobject_cast<TProjektwaehlenform*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->Tree()->currentIndex().isValid());
        chooser->findChild<QPushButton*>("BitBtn1")->click();
    });
    Field<QPushButton>("BitBtn4")->click();
    // The chosen project replaces PP01235 and the focus moves on to the cost centre.
    EXPECT_EQ(Project()->text(), "P1235/15");
    EXPECT_EQ(Focused(), "edKostenstelle");
    EXPECT_EQ(Form->LastKey(), 16);

    // Cancel leaves everything as it was.
    Project()->setText("P1");
    // Clicking BitBtn2 closes the chooser without a choice.
    QTimer::singleShot(0, Form.get(), [&] {
        if (QWidget* chooser = QApplication::activeModalWidget())
            chooser->findChild<QPushButton*>("BitBtn2")->click();
    });
    Field<QPushButton>("BitBtn4")->click();
    EXPECT_EQ(Project()->text(), "P1");
}

TEST_F(ManualScanTest, NewRowsComeAtTheBottomAndInView)
{
    Open();
    auto* tree = Field<QTreeWidget>("Tree");
    // Fifteen entries through OK with employee Huber, projects P1000 to P1014, each writing its
    // own scan file.
    for (int i = 0; i < 15; ++i) {
        Personal()->SetText("Huber");
        Project()->setText(QStringLiteral("P%1").arg(1000 + i));
        Form->btnOkClick();
    }
    ASSERT_EQ(tree->topLevelItemCount(), 15);
    EXPECT_EQ(tree->topLevelItem(14)->text(1), "P1014");
    // The newest row, at the bottom, must lie at least partly inside the visible viewport after
    // the last send.
    EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualItemRect(tree->topLevelItem(14))));
    EXPECT_EQ(ScanFiles().size(), 15u);
}
