/*
 * Drives the manual-entry terminal dialog through a test installation and checks its layout, its
 * field and booking checks, its booking list and the file it writes on finishing. A fixture builds
 * a fresh installation and form for each test, finds controls by object name, and feeds them texts
 * or key presses. Every message box the form raises is recorded in Inst->Ui.Messages, so checks
 * read its text, type, buttons and caption, and Inst->Ui.Answers scripts the replies to questions.
 * Enter in the text field adds a booking to the form's list; finishing writes a .mbn file into the
 * installation directory, which ReadManualBookings then takes over. Two fixture-free tests cover
 * employee completion and the text folding it matches with.
 */
#include "gui/terminals/InputTerminalU.h"

#include "TerminalTestSupport.h"
#include "booking/MasterData.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/ExchangeFiles.h"
#include "gui/terminals/ProjektwaehlenU.h"
#include "gui/terminals/TerminalFields.h"
#include "gui/widgets/TimeEdit.h"
#include "persist/NoxStreams.h"
#include "persist/Streams.h"
#include "persist/Text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

// Holds one installation and one form per test; the accessors find the form's controls by object
// name, so they depend on the names the tab-order test lists.
class InputTerminalTest : public ::testing::Test
{
protected:
    // The defaults give the usual case: default settings, documents loaded at once, and the form
    // shown and active so focus and key presses reach it; the loading tests pass Background, None
    // or show=false instead.
    void Open(const TzeSettings& settings = {},
              TzeSession::TDocumentLoad documents = TzeSession::TDocumentLoad::Now,
              bool show = true)
    {
        // The form is destroyed before the installation it was built from, so it never outlives
        // the session and UI handed to its constructor.
        Form.reset();
        Inst.reset();
        Inst = std::make_unique<TTerminalInstallation>(settings, std::vector<std::string>{"/I"},
                                                       documents);
        Form = std::make_unique<TInputTerminalForm>(*Inst->Session, Inst->Ui);
        if (show)
            ShowActive(*Form);
    }

    // Looks a control up by object name below the form and returns it as T; plain QWidget suits
    // checks that need no specific type.
    template <class T = QWidget> T* Field(const char* name) const
    {
        return ChildNamed<T>(*Form, name);
    }
    TTerminalComboBox* Employee() const { return Field<TTerminalComboBox>("ComboBox1"); }
    QLineEdit* Project() const { return Field<QLineEdit>("edProjektName"); }
    QLineEdit* WageType() const { return Field<QLineEdit>("edLohnart"); }
    TTimeEdit* Start() const { return Field<TTimeEdit>("edStart"); }
    TTimeEdit* Stop() const { return Field<TTimeEdit>("edStop"); }
    QLineEdit* Text() const { return Field<QLineEdit>("edBuchungsText"); }
    TTerminalComboBox* CostCentre() const { return Field<TTerminalComboBox>("edKostenstelle"); }
    QDateEdit* Date() const { return Field<QDateEdit>("DateEdit1"); }
    // Object name of the widget that currently has the focus in the form, compared against the
    // field names above.
    std::string Focused() const { return FocusedName(*Form); }

    // Sets the four texts directly without moving the focus; the checks under test then run on the
    // later Enter. Times hold only digits and colons, hence Latin-1; the project goes in as UTF-8.
    void Fill(const char* employee, const char* project, const char* start, const char* stop)
    {
        Employee()->SetText(employee);
        Project()->setText(QString::fromUtf8(project));
        Start()->setText(QString::fromLatin1(start));
        Stop()->setText(QString::fromLatin1(stop));
    }

    // Enter in the booking text field: the window's default button.
    void PressEnterInText()
    {
        // The focus is put in the booking text field so that Return reaches the window's default
        // button from there.
        Text()->setFocus();
        // Earlier messages are dropped so each press can be checked for exactly the boxes it
        // raised.
        Inst->Ui.Messages.clear();
        PressKey(Qt::Key_Return, QStringLiteral("\r"));
    }

    // Types text into a field and leaves it for the booking text field,
    // which has no check of its own.
    void TypeAndLeave(QWidget* field, const char* text)
    {
        // The field gets the focus before it is cleared so the typed keys land in it; combo boxes
        // clear their edit text, line edits their text.
        field->setFocus();
        if (auto* combo = qobject_cast<QComboBox*>(field))
            combo->clearEditText();
        else if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->clear();
        // Keys go to the focus widget, as they would from a keyboard.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(text));
        // A click elsewhere first closes an open completion list.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Moving the focus away from the typed field is what runs that field's exit check.
        Text()->setFocus();
    }

    // Only combo boxes and line edits are passed in; for a combo box the selection lives in its
    // line edit.
    static QString SelectedText(QWidget* field)
    {
        if (auto* combo = qobject_cast<QComboBox*>(field))
            return combo->lineEdit()->selectedText();
        return qobject_cast<QLineEdit*>(field)->selectedText();
    }

    // Text of the given row in the list's first column, which the header test shows is the
    // employee column.
    std::string RowText(int row) const
    {
        return FromQ(Field<QTreeView>("Tree")->model()->index(row, 0).data().toString());
    }

    // Owns the session, the UI double with its messages and answers, the clock and the directory
    // used by the tests.
    std::unique_ptr<TTerminalInstallation> Inst;
    // The dialog under test, rebuilt on each Open.
    std::unique_ptr<TInputTerminalForm> Form;
};

} // namespace

TEST_F(InputTerminalTest, WindowControlsCaptionsHintsAndTabOrder)
{
    Open();
    EXPECT_EQ(Form->objectName(), "TInputTerminalForm");
    EXPECT_EQ(Form->windowTitle(), "Quarnel – Eingabeterminal");
    EXPECT_EQ(Form->size(), QSize(670, 480));
    // Each label must show its caption, name its field as buddy and give that field the same
    // accessible name.
    struct
    {
        const char* Label;
        const char* Caption;
        const char* Field;
    } labels[] = {{"Label1", "Mitarbeiter", "ComboBox1"},
                  {"Label2", "Projekt", "edProjektName"},
                  {"lbLohnart", "Lohnart", "edLohnart"},
                  {"Label3", "Datum", "DateEdit1"},
                  {"Label4", "Beginn", "edStart"},
                  {"Label5", "Ende", "edStop"},
                  {"lbBuchungstext", "Buchungstext", "edBuchungsText"},
                  {"lbKostenstelle", "Kostenstelle", "edKostenstelle"}};
    for (const auto& l : labels) {
        auto* label = Field<QLabel>(l.Label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(FromQ(label->text()), l.Caption);
        EXPECT_EQ(label->buddy(), Field(l.Field)) << l.Label;
        EXPECT_EQ(FromQ(Field(l.Field)->accessibleName()), l.Caption);
    }
    EXPECT_EQ(Field<QPushButton>("BitBtn1")->text(), "Übernehmen und Neueingabe");
    EXPECT_TRUE(Field<QPushButton>("BitBtn1")->isDefault());
    EXPECT_EQ(Field<QPushButton>("BitBtn2")->text(), "Eingabe abschließen");
    EXPECT_EQ(Field<QPushButton>("BitBtn3")->text(), "Schließen");
    EXPECT_EQ(Field<QPushButton>("BitBtn4")->text(), "Projekt ...");
    // Tooltips are checked for the project, date, start, stop and text fields; the date edit also
    // needs its calendar popup.
    EXPECT_EQ(Project()->toolTip(), "Geben Sie die Projekt oder Auftragsnummer ein");
    EXPECT_EQ(Date()->toolTip(), "Datum der Tätigkeit");
    EXPECT_EQ(Start()->toolTip(), "Uhrzeit des Tätigkeitsbeginns");
    EXPECT_EQ(Stop()->toolTip(), "Uhrzeit des Tätigkeitsendes");
    EXPECT_EQ(Text()->toolTip(), "Hier können Sie einen Buchungstext eingeben");
    EXPECT_TRUE(Date()->calendarPopup());

    // Initial texts and pick lists.
    EXPECT_EQ(WageType()->text(), "001");
    // The booking text starts with the same default that an emptied text field falls back to when
    // a booking is made.
    EXPECT_EQ(Text()->text(), "manuelle Buchung");
    EXPECT_EQ(Start()->displayText(), "");
    EXPECT_FALSE(Start()->time().isValid());
    // The date is taken from the installation's clock at opening; the finishing test shows it
    // following a later clock.
    EXPECT_EQ(Date()->date(), QDate(2015, 3, 2));
    EXPECT_EQ(Employee()->Text(), "");
    // Three employees and two cost centres come from the installation's master data, yet neither
    // combo box starts with a text.
    ASSERT_EQ(Employee()->count(), 3);
    EXPECT_EQ(Employee()->itemText(2), "Anna Schmidt");
    ASSERT_EQ(CostCentre()->count(), 2);
    EXPECT_EQ(CostCentre()->itemText(0), "Werkstatt");
    EXPECT_EQ(CostCentre()->Text(), "");
    EXPECT_EQ(Focused(), "ComboBox1");

    // Tab order: the fields, the buttons, the list, "Projekt ...", the cost
    // centre; the accessible names of reachable controls are unique.
    const std::vector<std::string> order = {
        "ComboBox1", "edProjektName",  "edLohnart",     "DateEdit1", "edStart",
        "edStop",    "edBuchungsText", "BitBtn1",       "BitBtn2",   "BitBtn3",
        "Tree",      "BitBtn4",        "edKostenstelle"};
    // Walks the focus chain once, from the employee field round to it again, keeping only listed
    // controls that take Tab focus, so labels and other widgets in the chain are skipped.
    std::vector<std::string> chain;
    std::set<std::string> names;
    QWidget* w = Employee();
    do {
        if (std::find(order.begin(), order.end(), FromQ(w->objectName())) != order.end() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            chain.push_back(FromQ(w->objectName()));
            // A control without an accessible name is identified by its text property, where
            // buttons carry their captions; every name must be non-empty and occur only once.
            const std::string name =
                FromQ(w->accessibleName().isEmpty() ? w->property("text").toString()
                                                    : w->accessibleName());
            EXPECT_FALSE(name.empty()) << chain.back();
            EXPECT_TRUE(names.insert(name).second) << name;
        }
        w = w->nextInFocusChain();
    } while (w != Employee());
    EXPECT_EQ(chain, order);
}

TEST_F(InputTerminalTest, ChecksRunInOrderWithTheirBoxesAndLeaveTheFields)
{
    Open();
    const std::string enterPersonal =
        "Bitte geben Sie eine gültige Personalnummer ein oder wählen aus der Liste";
    const std::string beginText = "Bitte geben Sie eine gültige Uhrzeit bei Beginn ein!";
    const std::string endText = "Bitte geben Sie eine gültige Uhrzeit bei Ende ein!";
    const std::string order = "Die Endezeit kann nicht kleiner sein als die Startzeit!";
    // Each case lets the earlier checks pass and fails the one under test, so the order of the
    // checks shows: employee, project, begin, end, then end before begin; Focus is the field the
    // failing check returns to.
    struct
    {
        const char* Employee;
        const char* Project;
        const char* Start;
        const char* Stop;
        std::string Message;
        TMsgButtons Buttons;
        const char* Focus;
    } cases[] = {
        {"", "", "", "", enterPersonal, TMsgButtons::Ok, "ComboBox1"},
        {"Niemand", "P1234/15", "08:00:00", "10:00:00", enterPersonal, TMsgButtons::Ok,
         "ComboBox1"},
        {"Maier", "", "", "", "Das Projekt darf nicht leer sein", TMsgButtons::Ok, "edProjektName"},
        {"Maier", "X1234/15", "08:00:00", "10:00:00",
         "Das Projekt muss mit \"A\" oder \"P\" beginnen", TMsgButtons::Ok, "edProjektName"},
        {"Maier", "P1234/15", "", "", beginText, TMsgButtons::Ok, "edStart"},
        {"Maier", "P1234/15", "00:00:00", "10:00:00", beginText, TMsgButtons::Ok, "edStart"},
        {"Maier", "P1234/15", "25:00:00", "10:00:00", beginText, TMsgButtons::Ok, "edStart"},
        {"Maier", "P1234/15", "08:00:00", "", endText, TMsgButtons::Ok, "edStop"},
        {"Maier", "P1234/15", "08:00:00", "08:00:00", order, TMsgButtons::Cancel, "edStop"},
        {"Maier", "P1234/15", "10:00:00", "08:00:00", order, TMsgButtons::Cancel, "edStop"},
    };
    // Fill overwrites all four fields on each pass, so one case's texts cannot hide the next
    // case's error.
    for (const auto& c : cases) {
        Fill(c.Employee, c.Project, c.Start, c.Stop);
        // A one-digit wage type shows that a refused booking leaves it unpadded, whereas a taken
        // booking turns 7 into 007.
        WageType()->setText("7");
        PressEnterInText();
        // Exactly one box per Enter: the first failing check ends the run, and no booking is
        // added.
        ASSERT_EQ(Inst->Ui.Messages.size(), 1u) << c.Message;
        EXPECT_EQ(Inst->Ui.Messages[0].Text, c.Message);
        EXPECT_EQ(Inst->Ui.Messages[0].Type, TMsgType::Error) << c.Message;
        EXPECT_EQ(Inst->Ui.Messages[0].Buttons, c.Buttons) << c.Message;
        // The box's title names the terminal ("Quarnel – Eingabeterminal").
        EXPECT_EQ(Inst->Ui.Messages[0].Command, "Eingabeterminal") << c.Message;
        EXPECT_EQ(Focused(), c.Focus) << c.Message;
        EXPECT_TRUE(Form->Bookings().empty()) << c.Message;
        // Nothing changed, not even the wage type's padding.
        EXPECT_EQ(Employee()->Text(), c.Employee);
        EXPECT_EQ(FromQ(Project()->text()), c.Project);
        EXPECT_EQ(WageType()->text(), "7");
        // The time fields may show a time in their own format.
        EXPECT_EQ(Stop()->time(), QTime::fromString(QString::fromLatin1(c.Stop), "HH:mm:ss"));
    }
    // No refused booking writes a file.
    EXPECT_TRUE(FilesLike(Inst->Dir.Path(), "", ".mbn").empty());
}

TEST_F(InputTerminalTest, BookingTakesTheFieldsAndTheNextBeginsAtTheLastEnd)
{
    Open();
    // The employee is typed in lower case and still accepted; the list shows the name as the
    // master data spells it.
    Fill("maier", "P1234/15", "08:00:00", "10:30:00");
    Date()->setDate(QDate(2015, 3, 3));
    CostCentre()->SetText("Werkstatt");
    Text()->setText("Dach decken");
    PressEnterInText();
    EXPECT_TRUE(Inst->Ui.Messages.empty()) << Inst->Ui.Texts().front();
    ASSERT_EQ(Form->Bookings().size(), 1u);
    const TzeProjektBuchung& b = *Form->Bookings()[0];
    // Maier has number 17 in the master data, as the field-exit test also shows by turning 17 into
    // Maier.
    EXPECT_EQ(b.Employee, 17);
    EXPECT_EQ(b.ScannerId, "manual");
    // The booked project is the project number, a dollar sign and the wage type padded to three
    // digits.
    EXPECT_EQ(b.Project, "P1234/15$001");
    // ScanBegin and Begin both come from the start field.
    EXPECT_EQ(b.ScanBegin, EncodeDateTime(2015, 3, 3, 8, 0, 0));
    EXPECT_EQ(b.Begin, EncodeDateTime(2015, 3, 3, 8, 0, 0));
    EXPECT_EQ(b.End, EncodeDateTime(2015, 3, 3, 10, 30, 0));
    EXPECT_EQ(b.BookingText, "Dach decken");
    EXPECT_EQ(b.CostCentre, "Werkstatt");
    EXPECT_EQ(RowText(0), "Maier");

    // The next booking of the same person starts where this one ended.
    EXPECT_EQ(Start()->text(), "10:30");
    EXPECT_EQ(Stop()->text(), "");
    EXPECT_EQ(Project()->text(), "");
    EXPECT_EQ(Focused(), "edProjektName");
    EXPECT_EQ(Employee()->Text(), "maier");
    EXPECT_EQ(Date()->date(), QDate(2015, 3, 3));
    EXPECT_EQ(CostCentre()->Text(), "Werkstatt");
    EXPECT_EQ(Text()->text(), "Dach decken");

    Project()->setText("A0815/14");
    Stop()->setText("12:00:00");
    // An emptied text field books the default text, as the second booking below shows.
    Text()->clear();
    PressEnterInText();
    ASSERT_EQ(Form->Bookings().size(), 2u);
    const TzeProjektBuchung& second = *Form->Bookings()[1];
    EXPECT_EQ(second.Begin, EncodeDateTime(2015, 3, 3, 10, 30, 0));
    EXPECT_EQ(second.End, EncodeDateTime(2015, 3, 3, 12, 0, 0));
    EXPECT_EQ(second.Project, "A0815/14$001");
    EXPECT_EQ(second.BookingText, "manuelle Buchung"); // an empty text
    EXPECT_EQ(Field<QTreeView>("Tree")->model()->rowCount(), 2);
}

TEST_F(InputTerminalTest, WageTypeIsPaddedAndWrittenBack)
{
    Open();
    // The wage type is padded with leading zeros to three digits: 7 becomes 007, an empty field
    // 000, 01 becomes 001, and a longer value such as 1234 stays whole.
    struct
    {
        const char* Field;
        const char* Shown;
        const char* Project;
    } cases[] = {{"7", "007", "P1234/15$007"},
                 {"", "000", "P1234/15$000"},
                 {"01", "001", "P1234/15$001"},
                 {"1234", "1234", "P1234/15$1234"}};
    // The form's list keeps growing across the cases, so the expected size counts up with them.
    size_t count = 0;
    for (const auto& c : cases) {
        Fill("Maier", "P1234/15", "08:00:00", "09:00:00");
        WageType()->setText(c.Field);
        PressEnterInText();
        ASSERT_EQ(Form->Bookings().size(), ++count) << c.Field;
        EXPECT_EQ(Form->Bookings().back()->Project, c.Project);
        // The padded value is written back into the field once the booking is taken.
        EXPECT_EQ(WageType()->text(), c.Shown);
    }
}

TEST_F(InputTerminalTest, SwitchedOffFieldsAreHiddenAndKeepTheirTexts)
{
    TzeSettings settings;
    settings.LohnartErfassen = false;
    settings.KostenstelleErfassen = false;
    settings.BuchungstextErfassen = false;
    Open(settings);
    // All three switched-off fields and their labels are hidden.
    for (const char* name : {"edLohnart", "lbLohnart", "edKostenstelle", "lbKostenstelle",
                             "edBuchungsText", "lbBuchungstext"})
        EXPECT_FALSE(Field(name)->isVisible()) << name;
    Fill("Huber", "P1234/15", "08:00:00", "09:00:00");
    // With the text field hidden, Return is pressed in the stop field and still makes the booking.
    Stop()->setFocus();
    Inst->Ui.Messages.clear();
    PressKey(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(Form->Bookings().size(), 1u);
    // Huber is number 18 in the master data.
    EXPECT_EQ(Form->Bookings()[0]->Employee, 18);
    EXPECT_EQ(Form->Bookings()[0]->Project, "P1234/15$001");
    // The hidden fields keep their initial texts: wage type 001, an empty cost centre and the
    // default booking text.
    EXPECT_EQ(Form->Bookings()[0]->CostCentre, "");
    EXPECT_EQ(Form->Bookings()[0]->BookingText, "manuelle Buchung");
}

TEST_F(InputTerminalTest, FieldExitsTurnNumbersIntoNamesOrWarn)
{
    Open();
    const std::string noNumber = "Dies ist keine gültige Personalnummer!";
    const std::string notFound = "Diese Personalnummer wurde nicht gefunden!";
    const std::string noCostCentre = "Die angegebene Kostenstelle ist nicht vorhanden!";
    struct
    {
        const char* Field;
        const char* Typed;
        const char* After;
        std::string Warning; // empty: none
    } cases[] = {
        {"ComboBox1", "17", "Maier", ""},
        {"ComboBox1", "maier", "maier", ""},
        {"ComboBox1", "17x", "17x", noNumber},
        {"ComboBox1", "99", "99", notFound},
        {"ComboBox1", "", "", ""},
        {"edProjektName", "P12a4/15", "P12a4/15", "Projektnummer darf nur aus 4 Ziffern bestehen!"},
        {"edProjektName", "P1234/1x", "P1234/1x", "ungültige Jahresangabe in der Projektnummer"},
        {"edProjektName", "E", "E", ""},
        {"edProjektName", "", "", ""},
        {"edKostenstelle", "0012", "Werkstatt", ""},
        {"edKostenstelle", "werkstatt", "werkstatt", ""},
        {"edKostenstelle", "12", "12", noCostCentre},
        {"edKostenstelle", "0013", "0013", noCostCentre},
    };
    // Messages are cleared per case so each exit is checked only for its own warning.
    for (const auto& c : cases) {
        Inst->Ui.Messages.clear();
        QWidget* field = Field(c.Field);
        TypeAndLeave(field, c.Typed);
        // A combo box is read through its current text, a line edit through its text.
        const QString after = qobject_cast<QComboBox*>(field)
                                  ? qobject_cast<QComboBox*>(field)->currentText()
                                  : qobject_cast<QLineEdit*>(field)->text();
        EXPECT_EQ(FromQ(after), c.After) << c.Field << " " << c.Typed;
        if (c.Warning.empty()) {
            EXPECT_TRUE(Inst->Ui.Messages.empty()) << c.Field << " " << c.Typed;
        } else {
            ASSERT_EQ(Inst->Ui.Messages.size(), 1u) << c.Field << " " << c.Typed;
            EXPECT_EQ(Inst->Ui.Messages[0].Text, c.Warning);
            EXPECT_EQ(Inst->Ui.Messages[0].Type, TMsgType::Warning);
            EXPECT_EQ(Inst->Ui.Messages[0].Buttons, TMsgButtons::Ok);
        }
        // A refused text gets the focus back, selected to be typed over.
        if (c.Warning.empty()) {
            EXPECT_EQ(Focused(), "edBuchungsText");
        } else {
            EXPECT_EQ(Focused(), c.Field);
            // The whole typed text is selected, so the next keys type over it.
            EXPECT_EQ(FromQ(SelectedText(field)), c.Typed);
        }
    }
}

TEST_F(InputTerminalTest, FinishingWritesOneFileAlsoWithoutBookingsAndStartsOver)
{
    Open();
    Fill("Maier", "P1234/15", "08:00:00", "09:00:00");
    WageType()->setText("5");
    CostCentre()->SetText("Montage");
    Text()->setText("Text bleibt");
    // The clock's time fixes the file name and, after finishing, the new date and start time.
    Inst->Clock.Set(EncodeDateTime(2015, 3, 4, 11, 15, 30));
    // With nothing listed, finishing asks no question, as the confirmation test shows.
    Field<QPushButton>("BitBtn2")->click();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_FALSE(Form->isVisible());

    // The name starts with manual__ and then holds the clock's date and time with month and day
    // padded by a space to two characters.
    const auto files = FilesLike(Inst->Dir.Path(), "manual__", ".mbn");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), "manual__2015_ 3_ 4-11_15_30_ 0_0.mbn");
    // An empty list is written as a single integer 0 through the Nox writer, so the file holds
    // exactly those bytes.
    TMemoryStream expected;
    TNoxWriteReader writer(expected);
    writer.WriteInteger(0);
    EXPECT_EQ(ReadFileBytes(files[0]), expected.Bytes());
    EXPECT_TRUE(FilesLike(Inst->Dir.Path(), "", ".bsy").empty());

    // Starting over: the person and the project go, the wage type, the day
    // and the times start anew, text and cost centre stay.
    EXPECT_EQ(Employee()->Text(), "");
    EXPECT_EQ(Project()->text(), "");
    EXPECT_EQ(WageType()->text(), "001");
    EXPECT_EQ(Date()->date(), QDate(2015, 3, 4));
    // The new start is the clock's time with seconds, unlike the 10:30 taken over from a booking.
    EXPECT_EQ(Start()->text(), "11:15:30");
    EXPECT_EQ(Stop()->text(), "");
    EXPECT_EQ(Text()->text(), "Text bleibt");
    EXPECT_EQ(CostCentre()->Text(), "Montage");
    // The form was hidden by finishing; shown again, the focus goes back to the employee field.
    ShowActive(*Form);
    EXPECT_EQ(Focused(), "ComboBox1");

    // The pick-up archives the empty file and takes over nothing.
    TzeProjektBuchungslist bookings;
    // Reading returns false because the file holds no bookings, yet it still moves the file into
    // the Archiv folder.
    EXPECT_FALSE(ReadManualBookings(Inst->Dir.Path(), bookings, Inst->Ui));
    EXPECT_TRUE(FilesLike(Inst->Dir.Path(), "", ".mbn").empty());
    EXPECT_EQ(FilesLike(Inst->Dir / "Archiv", "manual__", ".mbn").size(), 1u);
}

TEST_F(InputTerminalTest, TypedBookingReachesTheBookingListOfAnotherSession)
{
    Open();
    Employee()->setFocus();
    // Typing 17 and pressing Tab replaces the number by the name and moves on to the project.
    QTest::keyClicks(QApplication::focusWidget(), "17");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Employee()->Text(), "Maier");
    EXPECT_EQ(Focused(), "edProjektName");
    QTest::keyClicks(QApplication::focusWidget(), "P1234/15");
    PressKey(Qt::Key_Tab);
    // Ctrl+A selects the preset 001 so the typed 7 replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "DateEdit1");
    Date()->setDate(QDate(2015, 2, 27));
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "edStart");
    // Digits alone fill the time edit, here giving 07:30; the stop stays in the focus and is not
    // left before the cost centre is typed.
    QTest::keyClicks(QApplication::focusWidget(), "073000");
    PressKey(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "114500");
    EXPECT_EQ(Start()->text(), "07:30");
    EXPECT_EQ(Stop()->time(), QTime(11, 45));
    // Cost centre 0012 becomes Werkstatt on leaving the field.
    TypeAndLeave(CostCentre(), "0012");
    Text()->setText("Dachrinne");
    PressEnterInText();
    EXPECT_TRUE(Inst->Ui.Messages.empty());
    ASSERT_EQ(Form->Bookings().size(), 1u);
    // Finishing writes the booking and empties both the form's list and the list's model.
    Field<QPushButton>("BitBtn2")->click();
    EXPECT_TRUE(Form->Bookings().empty());
    EXPECT_EQ(Field<QTreeView>("Tree")->model()->rowCount(), 0);

    // The main window's session picks the file up.
    auto office = Inst->StartSession({});
    ASSERT_EQ(office->RunMode(), rmNormal);
    bool taken = false;
    office->ChangeBookings([&](TzeProjektBuchungslist& list) {
        taken = ReadManualBookings(office->Dir(), list, Inst->Ui);
    });
    EXPECT_TRUE(taken);
    ASSERT_EQ(office->Bookings().Count(), 1);
    const TzeProjektBuchung& b = *office->Bookings().Item(0);
    EXPECT_EQ(b.Employee, 17);
    EXPECT_EQ(b.ScannerId, "manual");
    // The typed 7 reaches the file padded as 007.
    EXPECT_EQ(b.Project, "P1234/15$007");
    EXPECT_EQ(b.ScanBegin, EncodeDateTime(2015, 2, 27, 7, 30, 0));
    EXPECT_EQ(b.Begin, EncodeDateTime(2015, 2, 27, 7, 30, 0));
    EXPECT_EQ(b.End, EncodeDateTime(2015, 2, 27, 11, 45, 0));
    EXPECT_EQ(b.BookingText, "Dachrinne");
    EXPECT_EQ(b.CostCentre, "Werkstatt");
    EXPECT_EQ(b.GetColumnText(0, office->MasterData()), "Maier");
    // The extra session is shut down before the fixture tears the installation down.
    office->ShutDown({});
}

TEST_F(InputTerminalTest, ListShowsLoadingUntilTheDocumentsArrive)
{
    // Documents load in the background and the form is not shown, so the booking is made by
    // calling BitBtn1Click directly.
    Open({}, TzeSession::TDocumentLoad::Background, false);
    ASSERT_TRUE(Inst->Session->DocumentsLoading());
    Fill("Anna Schmidt", "P1234/15", "08:00:00", "09:00:00");
    Form->BitBtn1Click();
    ASSERT_EQ(Form->Bookings().size(), 1u);
    // While documents are still loading, the employee column shows a placeholder instead of the
    // name.
    EXPECT_EQ(RowText(0), "wird geladen...");
    // The spy is attached before waiting so the refresh emitted when the documents arrive is
    // caught.
    QSignalSpy repaint(Field<QTreeView>("Tree")->model(), &QAbstractItemModel::dataChanged);
    // Events are processed until the session has its documents; the test stops here if they never
    // arrive.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Inst->Session->Docs() != nullptr; }));
    EXPECT_EQ(RowText(0), "Anna Schmidt");
    EXPECT_GE(repaint.count(), 1);
}

TEST_F(InputTerminalTest, ProjectButtonOpensTheChooserOnlyWithDocuments)
{
    // With no documents loaded, the project button must not open the chooser.
    Open({}, TzeSession::TDocumentLoad::None);
    ASSERT_EQ(Inst->Session->Docs(), nullptr);
    bool opened = false;
    // The zero timer fires once the click lets the event loop run; any modal other than the form
    // counts as an opened chooser and is closed.
    QTimer::singleShot(0, Form.get(), [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != Form.get()) {
            opened = true;
            modal->close();
        }
    });
    Field<QPushButton>("BitBtn4")->click();
    QApplication::processEvents();
    EXPECT_FALSE(opened);

    Form.reset();
    Open();
    // The chooser opens with a row selected according to this text; the checks below expect
    // A0815/14.
    Project()->setText("UO00815");
    std::string preselected;
    // The timer runs inside the chooser's modal loop: it reads the first column of the selected
    // row and confirms with the chooser's BitBtn1.
    QTimer::singleShot(0, Form.get(), [&] {
        auto* chooser = qobject_cast<TProjektwaehlenform*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        const QModelIndex current = chooser->Tree()->currentIndex();
        preselected = FromQ(current.siblingAtColumn(0).data().toString());
        chooser->findChild<QPushButton*>("BitBtn1")->click();
    });
    Field<QPushButton>("BitBtn4")->click();
    EXPECT_EQ(preselected, "A0815/14");
    // Confirming writes the chosen number back into the project field.
    EXPECT_EQ(Project()->text(), "A0815/14");
}

TEST_F(InputTerminalTest, RefusedFieldGetsTheFocusBackWithItsTextSelected)
{
    Open();
    struct
    {
        const char* Employee;
        const char* Project;
        const char* Start;
        const char* Stop;
        const char* Focus;
        const char* Selected;
    } cases[] = {
        {"Niemand", "P1234/15", "08:00", "10:00", "ComboBox1", "Niemand"},
        {"Maier", "X1234/15", "08:00", "10:00", "edProjektName", "X1234/15"},
        {"Maier", "P1234/15", "25:00", "10:00", "edStart", "25:00"},
        {"Maier", "P1234/15", "08:00", "8 Uhr", "edStop", "8 Uhr"},
        {"Maier", "P1234/15", "10:00", "08:00", "edStop", "08:00"},
    };
    for (const auto& c : cases) {
        Fill(c.Employee, c.Project, c.Start, c.Stop);
        PressEnterInText();
        ASSERT_EQ(Inst->Ui.Messages.size(), 1u) << c.Focus;
        EXPECT_EQ(Focused(), c.Focus);
        EXPECT_EQ(FromQ(SelectedText(Field(c.Focus))), c.Selected) << c.Focus;
    }
    // None of the refused Enters added a booking.
    EXPECT_TRUE(Form->Bookings().empty());
}

TEST_F(InputTerminalTest, EmployeeFieldCompletesNamesAndNumbers)
{
    Open();
    struct
    {
        const char* Typed;
        std::vector<std::string> Offered; // the names put in when chosen
    } cases[] = {
        {"mai", {"Maier"}},
        {"MAI", {"Maier"}},
        {"18", {"Huber"}},
        {"schmi", {"Anna Schmidt"}},
        {"a", {"Maier", "Anna Schmidt"}},
        {"1", {"Maier", "Huber"}},
        {"xyz", {}},
    };
    QCompleter* completer = Employee()->completer();
    ASSERT_NE(completer, nullptr);
    EXPECT_EQ(completer->completionMode(), QCompleter::PopupCompletion);
    for (const auto& c : cases) {
        Employee()->setFocus();
        Employee()->clearEditText();
        QTest::keyClicks(Employee()->lineEdit(), QString::fromUtf8(c.Typed));
        std::vector<std::string> offered;
        // setCurrentRow returns false past the last row, so this collects every offered completion
        // in order.
        for (int i = 0; completer->setCurrentRow(i); ++i)
            offered.push_back(FromQ(completer->currentCompletion()));
        EXPECT_EQ(offered, c.Offered) << c.Typed;
        // Nothing is put in without a choice.
        EXPECT_EQ(Employee()->Text(), c.Typed);
    }

    // Choosing an offer from the list puts in the name.
    Employee()->clearEditText();
    // 20 offers only Anna Schmidt; Down selects that offer in the popup and Return chooses it,
    // which puts in the name.
    QTest::keyClicks(Employee()->lineEdit(), "20");
    ASSERT_TRUE(completer->popup()->isVisible());
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(Employee()->Text(), "Anna Schmidt");
    EXPECT_TRUE(Inst->Ui.Messages.empty());
}

TEST(InputTerminalFields, EmployeeCompletionIgnoresUmlautsAndSharpS)
{
    TzeMasterData data;
    // Entries pair each name with its number, so 32 should offer Jürgen Müller.
    data.PersonalList->Entries = {{"Günter Groß", 31}, {"Jürgen Müller", 32}, {"Gunda Gross", 33}};
    QWidget window;
    auto* field = new TTerminalComboBox(&window);
    // The combo box gets the names as items, and CompleteEmployees attaches the completer matched
    // against the master data.
    field->SetItems(data.PersonalNames());
    CompleteEmployees(*field, data);
    // The window must be shown and active so the completion popup can appear and keys reach the
    // field.
    ShowActive(window);
    field->setFocus();
    struct
    {
        const char* Typed;
        std::vector<std::string> Offered;
    } cases[] = {
        {"gunter", {"Günter Groß"}},
        {"GÜNTER", {"Günter Groß"}},
        {"gross", {"Günter Groß", "Gunda Gross"}},
        {"groß", {"Günter Groß", "Gunda Gross"}},
        {"muller", {"Jürgen Müller"}},
        {"jurg", {"Jürgen Müller"}},
        {"32", {"Jürgen Müller"}},
    };
    QCompleter* completer = field->completer();
    ASSERT_NE(completer, nullptr);
    for (const auto& c : cases) {
        field->clearEditText();
        QTest::keyClicks(field->lineEdit(), QString::fromUtf8(c.Typed));
        std::vector<std::string> offered;
        for (int i = 0; completer->setCurrentRow(i); ++i)
            offered.push_back(FromQ(completer->currentCompletion()));
        EXPECT_EQ(offered, c.Offered) << c.Typed;
        // The popup is closed so the next case starts without an open list.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
}

TEST(InputTerminalFields, FoldingIgnoresCaseAccentsAndUmlauts)
{
    struct
    {
        const char* Text;
        const char* Folded;
    } cases[] = {{"Günter Groß", "gunter gross"},
                 {"ÄÖÜ äöü", "aou aou"},
                 {"José Müller-Lüdenscheidt", "jose muller-ludenscheidt"},
                 {"MAIER 17", "maier 17"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(FromQ(FoldForMatch(QString::fromUtf8(c.Text))), c.Folded) << c.Text;
}

TEST_F(InputTerminalTest, TabLeavesTheDateAndTheSeparatorMovesWithin)
{
    Open();
    // Starting from the wage type, one Tab lands in the date edit.
    WageType()->setFocus();
    PressKey(Qt::Key_Tab);
    ASSERT_EQ(Focused(), "DateEdit1");
    // Day, separator, month, separator, year.
    QTest::keyClicks(QApplication::focusWidget(), "3.4.2014");
    EXPECT_EQ(Date()->date(), QDate(2014, 4, 3));
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "edStart");
    // Digits meant for the begin go there and nowhere else.
    QTest::keyClicks(QApplication::focusWidget(), "0800");
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(Date()->date(), QDate(2014, 4, 3));
    EXPECT_EQ(Start()->text(), "08:00");
    EXPECT_EQ(Focused(), "edStop");

    // Back into the date: Shift+Tab leaves it too; the cursor keys move
    // between day, month and year.
    PressKey(Qt::Key_Backtab, {}, Qt::ShiftModifier);
    PressKey(Qt::Key_Backtab, {}, Qt::ShiftModifier);
    ASSERT_EQ(Focused(), "DateEdit1");
    // The cursor is pinned to the day section so the moves below start from a known place.
    Date()->setCurrentSection(QDateTimeEdit::DaySection);
    Date()->setSelectedSection(QDateTimeEdit::DaySection);
    // Right is pressed at most four times, until the cursor leaves the day section, and then it
    // must stand in the month.
    for (int i = 0; i < 4 && Date()->currentSection() == QDateTimeEdit::DaySection; ++i)
        PressKey(Qt::Key_Right);
    EXPECT_EQ(Date()->currentSection(), QDateTimeEdit::MonthSection);
    // Up changes the month section, taking April to May.
    PressKey(Qt::Key_Up);
    EXPECT_EQ(Date()->date(), QDate(2014, 5, 3));
    // Shift+Tab leaves the date backwards for the wage type.
    PressKey(Qt::Key_Backtab, {}, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), "edLohnart");
}

TEST_F(InputTerminalTest, ListShowsDateBeginEndAndProjectOfEachBooking)
{
    Open();
    // Times without seconds are accepted and listed with seconds.
    Fill("Maier", "P1234/15", "08:00", "10:30");
    Date()->setDate(QDate(2015, 3, 3));
    PressEnterInText();
    Project()->setText("A0815/14");
    Stop()->setText("12:00:00");
    PressEnterInText();
    ASSERT_EQ(Form->Bookings().size(), 2u);

    const QAbstractItemModel& model = *Field<QTreeView>("Tree")->model();
    // Five columns with a visible header: employee, date, begin, end, project.
    ASSERT_EQ(model.columnCount(), 5);
    std::vector<std::string> header;
    for (int column = 0; column < 5; ++column)
        header.push_back(FromQ(model.headerData(column, Qt::Horizontal).toString()));
    EXPECT_EQ(header,
              (std::vector<std::string>{"Mitarbeiter", "Datum", "Beginn", "Ende", "Projekt"}));
    EXPECT_FALSE(Field<QTreeView>("Tree")->isHeaderHidden());
    // Dates show as day.month.year, times with seconds, and projects with their wage type suffix.
    const std::vector<std::vector<std::string>> rows = {
        {"Maier", "03.03.2015", "08:00:00", "10:30:00", "P1234/15$001"},
        {"Maier", "03.03.2015", "10:30:00", "12:00:00", "A0815/14$001"}};
    for (int row = 0; row < 2; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < 5; ++column)
            cells.push_back(FromQ(model.index(row, column).data().toString()));
        EXPECT_EQ(cells, rows[static_cast<size_t>(row)]);
    }
}

TEST_F(InputTerminalTest, FinishingAsksWhenBookingsAreListedAndTellsHowManyWereWritten)
{
    Open();
    Fill("Maier", "P1234/15", "08:00", "09:00");
    PressEnterInText();
    // The second booking begins at 09:00, where the first one ended.
    Project()->setText("P1234/15");
    Stop()->setText("10:00");
    PressEnterInText();
    ASSERT_EQ(Form->Bookings().size(), 2u);

    // No: nothing written, the list and the window stay.
    Inst->Ui.Messages.clear();
    // The scripted No declines the question, so nothing is written and the list and window stay.
    Inst->Ui.Answers = {TMsgResult::No};
    Field<QPushButton>("BitBtn2")->click();
    ASSERT_EQ(Inst->Ui.Messages.size(), 1u);
    // The question gives the number of listed bookings.
    EXPECT_EQ(Inst->Ui.Messages[0].Text,
              "Sollen die 2 erfassten Buchungen jetzt geschrieben werden?");
    EXPECT_EQ(Inst->Ui.Messages[0].Type, TMsgType::Confirmation);
    EXPECT_EQ(Inst->Ui.Messages[0].Buttons, TMsgButtons::YesNo);
    EXPECT_TRUE(FilesLike(Inst->Dir.Path(), "", ".mbn").empty());
    EXPECT_EQ(Form->Bookings().size(), 2u);
    EXPECT_TRUE(Form->isVisible());

    // Yes: written, and the count said.
    Inst->Ui.Messages.clear();
    Inst->Ui.Answers = {TMsgResult::Yes};
    Field<QPushButton>("BitBtn2")->click();
    EXPECT_EQ(Inst->Ui.Texts(), (std::vector<std::string>{
                                    "Sollen die 2 erfassten Buchungen jetzt geschrieben werden?",
                                    "2 Buchungen wurden geschrieben."}));
    EXPECT_EQ(Inst->Ui.Messages[1].Type, TMsgType::Information);
    const auto files = FilesLike(Inst->Dir.Path(), "manual__", ".mbn");
    ASSERT_EQ(files.size(), 1u);
    TzeProjektBuchungslist written;
    // Reading the written file returns both bookings and takes the file over.
    EXPECT_TRUE(ReadManualBookings(Inst->Dir.Path(), written, Inst->Ui));
    EXPECT_EQ(written.Count(), 2);
    EXPECT_TRUE(Form->Bookings().empty());
    EXPECT_EQ(Form->result(), QDialog::Accepted);

    // Nothing listed: written without a question, nothing to count.
    Inst->Clock.Set(TTerminalInstallation::StartTime() + OneMinute);
    ShowActive(*Form);
    Inst->Ui.Messages.clear();
    // With the list empty, finishing asks nothing and still writes a file; it is the only one
    // because reading took over the earlier one.
    Field<QPushButton>("BitBtn2")->click();
    EXPECT_TRUE(Inst->Ui.Messages.empty());
    EXPECT_EQ(FilesLike(Inst->Dir.Path(), "manual__", ".mbn").size(), 1u);
}

// A signal (logout, Ctrl+C) asks nothing: the listed bookings are written
// as "Eingabe abschließen" writes them and the window closes as its close
// button does; with nothing listed no file is written.
TEST_F(InputTerminalTest, CloseForSignalWritesTheListedBookingsWithoutAQuestion)
{
    Open();
    Fill("Maier", "P1234/15", "08:00", "09:00");
    PressEnterInText();
    ASSERT_EQ(Form->Bookings().size(), 1u);
    Inst->Ui.Messages.clear();
    // Closing for a signal raises no box, ends with Rejected and writes the one listed booking.
    Form->CloseForSignal();
    EXPECT_TRUE(Inst->Ui.Messages.empty());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_TRUE(Form->Bookings().empty());
    EXPECT_EQ(FilesLike(Inst->Dir.Path(), "manual__", ".mbn").size(), 1u);
    TzeProjektBuchungslist written;
    EXPECT_TRUE(ReadManualBookings(Inst->Dir.Path(), written, Inst->Ui));
    ASSERT_EQ(written.Count(), 1);
    // rfind at position 0 tests for a prefix, since the wage type suffix follows the project
    // number.
    EXPECT_EQ(written[0]->Project.rfind("P1234/15", 0), 0u) << written[0]->Project;
    // Reading took the file over.
    const size_t files = FilesLike(Inst->Dir.Path(), "manual__", ".mbn").size();

    // Shown again with an empty list, a second signal close must leave the file count unchanged.
    ShowActive(*Form);
    Form->CloseForSignal();
    EXPECT_TRUE(Inst->Ui.Messages.empty());
    EXPECT_EQ(FilesLike(Inst->Dir.Path(), "manual__", ".mbn").size(), files);
}
