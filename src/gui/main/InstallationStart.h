#pragma once

#include "gui/dialogs/FirstStartDialog.h"

#include <filesystem>
#include <functional>
#include <optional>

// The first-start question for a lookup that found nothing: a configured
// folder that no longer exists is reported first (through
// options.ShowMessage, else a warning box) and named above the choices.
// Answers the choice, or nothing when the user quits.
std::optional<TInstallationLookup> AskForInstallation(const TInstallationLookup& failed,
                                                      TFirstStartDialog::TOptions options);

// The window's entry: takes "--dir DIR" out of the command line (the run
// mode's "/I", "/S" and "/d" stay as they were), looks the installation up,
// asks the first-start question when nothing applies, and runs run with the
// remaining arguments and the directory. 0 when the user quits the
// question.
int RunWithInstallation(int argc, char** argv,
                        const std::function<int(int, char**, const std::filesystem::path&)>& run);
