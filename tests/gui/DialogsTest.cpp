// The GUI's answers to the core's questions: message boxes in German and
// the choice of the settings file.

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "gui/dialogs/GuiDialogs.h"
#include "gui/dialogs/WhichIniToUseForm.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

// The lambda passed to WhenModal gets the modal widget that the following Message call opens. It
// has to click a button itself, or the blocking call would not return.
TEST(GuiDialogs, RetryBoxHasOnlyTheGermanRetryButton)
{
    TGuiDialogs dialogs;
    QStringList buttons;
    QString text;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        text = box->text();
        // Mnemonic ampersands are removed so that only the visible label is compared, e.g.
        // "&Wiederholen" becomes "Wiederholen".
        for (QAbstractButton* b : box->buttons())
            buttons << b->text().remove(QLatin1Char('&'));
        // The box has a single button, and clicking it must come back from Message as
        // TMsgResult::Retry.
        box->buttons().front()->click();
    });
    EXPECT_EQ(
        dialogs.Message(TMsgType::Error, "Falsche Projektnummer!\r\nZeile 2", TMsgButtons::Retry),
        TMsgResult::Retry);
    EXPECT_EQ(buttons, QStringList{"Wiederholen"});
    EXPECT_EQ(text, "Falsche Projektnummer!\nZeile 2");

    // The list is reused for the second box, so the labels of the first box are dropped first.
    buttons.clear();
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        for (QAbstractButton* b : box->buttons())
            buttons << b->text().remove(QLatin1Char('&'));
        // The button is looked up by its standard role rather than by its place, so No is clicked
        // whatever order the style lays the buttons out in.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(dialogs.Message(TMsgType::Confirmation, "Wirklich?", TMsgButtons::YesNoCancel),
              TMsgResult::No);
    // Sorted because the order of a QMessageBox's buttons depends on the style. Only the set of
    // German labels is checked.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Abbrechen", "Ja", "Nein"}));
}

TEST(GuiDialogs, SettingsFileIsChosenInTwhichIniToUseForm)
{
    TGuiDialogs dialogs;
    // The handler picks row 1, so Choose must return the position in this vector, here 1 for the
    // second name.
    const std::vector<std::string> names = {"alt.ini", "Zeiterfassung.ini", "x.ini"};
    struct TSeen
    {
        QString Caption, Text, Label;
        QStringList Entries;
        // -2 is neither a row nor the -1 of "no current row", so a handler that never ran fails
        // the check of Selected.
        int Selected = -2;
        bool Default = false;
    } seen;
    WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TwhichIniToUseForm*>(modal);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->objectName(), "TwhichIniToUseForm");
        seen.Caption = form->windowTitle();
        seen.Text = form->Label1()->text();
        seen.Label = form->Label2()->text();
        for (int i = 0; i < form->ListBox1()->count(); ++i)
            seen.Entries << form->ListBox1()->item(i)->text();
        seen.Selected = form->ListBox1()->currentRow();
        seen.Default = form->BitBtn1()->isDefault();
        EXPECT_TRUE(form->Label1()->font().bold());
        // It may be made larger for long names, never smaller than its content.
        EXPECT_NE(form->minimumSize(), form->maximumSize());
        EXPECT_GE(form->minimumHeight(), form->minimumSizeHint().height());
        // This choice of row 1 before OK is what ties the expected return value 1 to the user's
        // click.
        form->ListBox1()->setCurrentRow(1);
        form->BitBtn1()->click();
    });
    EXPECT_EQ(dialogs.Choose("Bitte Konfigurationsdatei wählen",
                             "Sehr geehrter Anwender,\r\n\r\nin", "vorhandene INI Dateien", names),
              1);
    EXPECT_EQ(seen.Caption, "Bitte Konfigurationsdatei wählen");
    EXPECT_EQ(seen.Text, "Sehr geehrter Anwender,\n\nin");
    EXPECT_EQ(seen.Label, "vorhandene INI Dateien");
    EXPECT_EQ(seen.Entries, (QStringList{"alt.ini", "Zeiterfassung.ini", "x.ini"}));
    EXPECT_EQ(seen.Selected, 0); // OK always names a file
    EXPECT_TRUE(seen.Default);

    // Closed by its frame: no choice.
    WhenModal([](QWidget* modal) { modal->close(); });
    // -1 is distinct from every valid index 0..2, so a closed form cannot be mistaken for a
    // choice.
    EXPECT_EQ(dialogs.Choose("c", "t", "l", names), -1);
}
