#pragma once

#include "persist/UserDialogs.h"

#include <memory>
#include <optional>
#include <string>

class QMessageBox;
class QPrinter;
class QString;
class QWidget;
class TProgressForm;

// The title of a message box of the command ("Quarnel – Export"; "Quarnel"
// without one).
QString MessageTitle(const std::string& command);

// The core's dialogs as Qt message boxes, modal to the given parent; the
// choice of a list entry is the dialog TwhichIniToUseForm (its one user is
// the take-over of an older settings file). Progress goes to a
// TProgressForm that appears when the work takes longer than a moment; a
// message hides it and shows the normal pointer while it is up.
class TGuiDialogs final : public IUserDialogs
{
public:
    explicit TGuiDialogs(QWidget* parent = nullptr);
    ~TGuiDialogs() override;

    TMsgResult Message(TMsgType type, const std::string& text, TMsgButtons buttons) override;
    TMsgResult Ask(TMsgType type, const std::string& text, TMsgButtons buttons,
                   TMsgResult defaultButton) override;
    int Choose(const std::string& caption, const std::string& text, const std::string& listLabel,
               const std::vector<std::string>& items) override;
    int AskButtons(TMsgType type, const std::string& text, const std::vector<std::string>& buttons,
                   int defaultButton) override;
    void Progress(const std::string& what, long long done, long long total) override;
    void WaitForWork(const TWork& work) override;
    // The long work ended: the progress window goes.
    void FinishProgress();
    // The window the dialogs are modal to from now on; none: the
    // application. The progress window is made again for it.
    void SetParent(QWidget* parent);

private:
    // The box of Show: icon, title and text.
    void Prepare(QMessageBox& box, TMsgType type, const std::string& text);
    TMsgResult Show(TMsgType type, const std::string& text, TMsgButtons buttons,
                    std::optional<TMsgResult> defaultButton);

    QWidget* FParent;
    std::unique_ptr<TProgressForm> FProgress;
};
