/*
 * Shows the core's dialogs as Qt message boxes. Message and Ask both go through Show, and Show and
 * AskButtons share Prepare for the icon, the title and the line breaks. Every box first pauses the
 * progress window, if there is one. Progress and WaitForWork make the TProgressForm on first use
 * for FParent. SetParent drops that form, so the next report builds one for the new parent. Choose
 * hands the list to TwhichIniToUseForm.
 */
#include "gui/dialogs/GuiDialogs.h"

#include "gui/dialogs/ProgressForm.h"
#include "gui/dialogs/WhichIniToUseForm.h"
#include "persist/Text.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>

QString MessageTitle(const std::string& command)
{
    if (command.empty())
        return QStringLiteral("Quarnel");
    return QStringLiteral("Quarnel – ") + ToQ(command);
}

TGuiDialogs::TGuiDialogs(QWidget* parent) : FParent(parent) {}

TGuiDialogs::~TGuiDialogs() = default;

void TGuiDialogs::Progress(const std::string& what, long long done, long long total)
{
    // The form is built only when progress is first reported, so work without progress never makes
    // the window.
    if (!FProgress)
        FProgress = std::make_unique<TProgressForm>(FParent);
    FProgress->Report(what, done, total);
}

void TGuiDialogs::WaitForWork(const TWork& work)
{
    if (!FProgress)
        FProgress = std::make_unique<TProgressForm>(FParent);
    FProgress->WaitFor(work);
}

void TGuiDialogs::FinishProgress()
{
    if (FProgress)
        FProgress->Finish();
}

void TGuiDialogs::SetParent(QWidget* parent)
{
    // The old form goes at once, hiding it if shown. It belonged to the old parent.
    FProgress.reset();
    FParent = parent;
}

TMsgResult TGuiDialogs::Message(TMsgType type, const std::string& text, TMsgButtons buttons)
{
    return Show(type, text, buttons, std::nullopt);
}

TMsgResult TGuiDialogs::Ask(TMsgType type, const std::string& text, TMsgButtons buttons,
                            TMsgResult defaultButton)
{
    return Show(type, text, buttons, defaultButton);
}

void TGuiDialogs::Prepare(QMessageBox& box, TMsgType type, const std::string& text)
{
    switch (type) {
    case TMsgType::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgType::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgType::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMsgType::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case TMsgType::Plain:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // Command() names the running command, for example "Quarnel – Export", or just "Quarnel" when
    // empty.
    box.setWindowTitle(MessageTitle(Command()));
    // The texts carry CR LF or lone CR line breaks.
    QString body = ToQ(text);
    // CR LF is replaced first, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(body);
}

// Answers the index of the clicked button. Every button has the action role, so only the given
// default is also the escape button. When no shown button was clicked, as when the box closes with
// no escape button, the answer is defaultButton as passed, even when it is out of range. With
// buttons A, B, C and default 1, Escape clicks B and answers 1.
int TGuiDialogs::AskButtons(TMsgType type, const std::string& text,
                            const std::vector<std::string>& buttons, int defaultButton)
{
    if (FProgress)
        FProgress->Pause();
    QMessageBox box(FParent);
    Prepare(box, type, text);
    std::vector<QPushButton*> shown;
    for (size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button = box.addButton(ToQ(buttons[i]), QMessageBox::ActionRole);
        // Object names Button0, Button1 and so on make each button findable.
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        shown.push_back(button);
    }
    // A negative or too large default sets neither a default nor an escape button.
    if (defaultButton >= 0 && static_cast<size_t>(defaultButton) < shown.size()) {
        box.setDefaultButton(shown[static_cast<size_t>(defaultButton)]);
        box.setEscapeButton(shown[static_cast<size_t>(defaultButton)]);
    }
    box.exec();
    const auto chosen = std::find(shown.begin(), shown.end(), box.clickedButton());
    return chosen == shown.end() ? defaultButton : static_cast<int>(chosen - shown.begin());
}

TMsgResult TGuiDialogs::Show(TMsgType type, const std::string& text, TMsgButtons buttons,
                             std::optional<TMsgResult> defaultButton)
{
    if (FProgress)
        FProgress->Pause();
    // A box in the middle of long work: the normal pointer while it is up.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The guard runs on every return and restores exactly the one cursor pushed above.
    auto restore = qScopeGuard([busy] {
        if (busy)
            QApplication::restoreOverrideCursor();
    });
    QMessageBox box(FParent);
    Prepare(box, type, text);
    switch (buttons) {
    case TMsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case TMsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case TMsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case TMsgButtons::Retry:
        box.setStandardButtons(QMessageBox::Retry);
        break;
    case TMsgButtons::Cancel:
        box.setStandardButtons(QMessageBox::Cancel);
        break;
    }
    if (defaultButton) {
        // Any result other than Yes, No, Ok or Retry maps to Cancel.
        const QMessageBox::StandardButton button =
            *defaultButton == TMsgResult::Yes     ? QMessageBox::Yes
            : *defaultButton == TMsgResult::No    ? QMessageBox::No
            : *defaultButton == TMsgResult::Ok    ? QMessageBox::Ok
            : *defaultButton == TMsgResult::Retry ? QMessageBox::Retry
                                                  : QMessageBox::Cancel;
        // When the box lacks that button, as with Yes on an Ok box, button() answers null and no
        // default is set.
        if (QAbstractButton* chosen = box.button(button))
            box.setDefaultButton(static_cast<QPushButton*>(chosen));
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return TMsgResult::Ok;
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    case QMessageBox::Retry:
        return TMsgResult::Retry;
    // Escape or close gives Cancel, except with YesNo, which has no Cancel and so answers No.
    default:
        return buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Cancel;
    }
}

int TGuiDialogs::Choose(const std::string& caption, const std::string& text,
                        const std::string& listLabel, const std::vector<std::string>& items)
{
    TwhichIniToUseForm dialog(caption, text, listLabel, items, FParent);
    // The answer is whatever the dialog reports as chosen after it closes.
    dialog.exec();
    return dialog.Chosen();
}
