#pragma once

#include "persist/UserDialogs.h"

class QWidget;

// The core's dialogs as Qt message boxes, modal to the given parent; the
// choice of a list entry is the dialog TwhichIniToUseForm (its one user is
// the take-over of an older settings file).
class TGuiDialogs final : public IUserDialogs
{
public:
    explicit TGuiDialogs(QWidget* parent = nullptr) : FParent(parent) {}

    TMsgResult Message(TMsgType type, const std::string& text, TMsgButtons buttons) override;
    int Choose(const std::string& caption, const std::string& text, const std::string& listLabel,
               const std::vector<std::string>& items) override;

private:
    QWidget* FParent;
};
