/*
 * Builds the core-working-time page: a switch with a group of begin and end time fields per
 * weekday, a tolerance field and a rounding box, then a second switch with a group for rounding
 * the first and the last booking of a day. Attach fills the controls while FSession is null,
 * re-derives each group's enabled state, then sets FSession and, in rmNormal runs only, installs
 * LeaveCheck and a hook run on every change. Both entry points go through ApplyCoreTime:
 * CheckAndApplyCoreTime writes into the session's settings and reports the first fault, while
 * ApplyCoreTimeIfValid works silently on a copy and copies the two sections back only when the
 * whole check passes. Until Attach has set FSession, both entry points do nothing.
 */
#include "gui/settings/TabKernarbeitszeit.h"

#include "booking/Settings.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/widgets/TimeEdit.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

// Indexed by the weekday d, 1 (Montag) to 7 (Sonntag), like the time-field arrays; slot 0 is empty
// so the day needs no offset.
const char* const Days[8] = {"",           "Montag",  "Dienstag", "Mittwoch",
                             "Donnerstag", "Freitag", "Samstag",  "Sonntag"};

// The tooltip of the tolerance field; the \r\n breaks are handed to Lines together with the text.
const char* const KarenzHint =
    "Wenn eine Buchung vor Beginn der Kernarbeitszeit gefunden wird, so ist diese\r\nautomatisch "
    "gültig wenn sie innerhalb der Karenzzeit liegt. Buchungen die außerhalb "
    "der\r\nKarenzzeit liegen müssen manuell gültig gesetzt werden. Gleiches gilt für "
    "Buchungen\r\nnach dem Ende der Kernarbeitszeit.";
// The tooltip of the rounding box, handed to Lines like KarenzHint.
const char* const RundeHint =
    "Buchungen die innerhalb der Karenzzeit am Beginn und am Ende der Kernarbeitszeit "
    "liegen,\r\nkönnen hiermit genau auf die Kernarbeitszeit gerundet werden.\r\nBeispiel: Die "
    "Kernarbeitszeit beginnt 07:00 Uhr und die Karenzzeit beträgt fünf \r\nMinuten. Alle "
    "Buchungen die innerhalb 5 Minuten vor oder nach 07:00 gefunden\r\nwerden, werden "
    "automatisch auf 07:00 geändert.";

// A narrow line edit for a number of minutes; nothing limits the input, and the text is only
// parsed by WholeMinutes in ApplyCoreTime.
QLineEdit* MinutesField(const char* name, const char* spoken, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromUtf8(name));
    field->setAccessibleName(QString::fromUtf8(spoken));
    field->setMaximumWidth(80);
    return field;
}

// A drop-down that cannot be typed into, holding the five rounding modes. A list index is the
// stored mode value (Attach sets it from RoundToStart/RoundToStop, ApplyCoreTime stores
// currentIndex back), so 0 is "Volle Stunde" and 4 is "5 Minuten"; reordering the entries changes
// what stored settings mean.
QComboBox* RoundingList(const char* name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromUtf8(name));
    list->setEditable(false);
    for (const char* mode :
         {"Volle Stunde", "Halbe Stunde", "Viertel Stunde", "10 Minuten", "5 Minuten"})
        list->addItem(QString::fromUtf8(mode));
    return list;
}

} // namespace

// Builds the page unattached: the fields stay empty and nothing reaches any settings until Attach.
TTabKernarbeitszeit::TTabKernarbeitszeit(QWidget* parent) : TSettingsPage(parent)
{
    setObjectName(QStringLiteral("TabKernarbeitszeit"));
    auto* page = new QVBoxLayout(this);

    FcbKernarbeitszeit = new QCheckBox(QStringLiteral("Kernarbeitszeiten verwenden"), this);
    FcbKernarbeitszeit->setObjectName(QStringLiteral("cbKernarbeitszeit"));
    FcbKernarbeitszeit->setToolTip(
        QStringLiteral("Sollen die Funktionen der Kernarbeitszeit verwendet werden"));
    page->addWidget(FcbKernarbeitszeit);

    FgbKernarbeitszeit =
        Group("gbKernarbeitszeit", " Einstellungen für die Kernarbeitszeit ", this);
    {
        // Column 0 holds the row labels, columns 1 to 7 the weekdays, and column 8 takes the spare
        // width.
        auto* grid = new QGridLayout(FgbKernarbeitszeit);
        auto* begin = new QLabel(QStringLiteral("Beginn"), FgbKernarbeitszeit);
        auto* end = new QLabel(QStringLiteral("Ende"), FgbKernarbeitszeit);
        grid->addWidget(begin, 1, 0);
        grid->addWidget(end, 2, 0);
        // For day d, row 0 holds its name, row 1 its begin field and row 2 its end field, all in
        // column d; the object names end in d, e.g. dtpKernarbeitszeitEnde3 for Wednesday.
        for (int d = 1; d <= 7; ++d) {
            const QString day = QString::fromUtf8(Days[d]);
            grid->addWidget(new QLabel(day, FgbKernarbeitszeit), 0, d);
            dtpKernarbeitszeitStart[d] =
                TimeField(QStringLiteral("dtpKernarbeitszeitStart%1").arg(d),
                          QStringLiteral("Beginn ") + day, FgbKernarbeitszeit);
            dtpKernarbeitszeitEnde[d] =
                TimeField(QStringLiteral("dtpKernarbeitszeitEnde%1").arg(d),
                          QStringLiteral("Ende ") + day, FgbKernarbeitszeit);
            grid->addWidget(dtpKernarbeitszeitStart[d], 1, d);
            grid->addWidget(dtpKernarbeitszeitEnde[d], 2, d);
        }
        // The row labels are tied to Monday's fields, so a label's shortcut focuses day 1.
        begin->setBuddy(dtpKernarbeitszeitStart[1]);
        end->setBuddy(dtpKernarbeitszeitEnde[1]);
        FedKarenzzeit =
            MinutesField("edKarenzzeit", "Karenzzeit in min (Kernarbeitszeit)", FgbKernarbeitszeit);
        FedKarenzzeit->setToolTip(Lines(KarenzHint));
        grid->addWidget(LabelFor("Karenzzeit in min", FedKarenzzeit, FgbKernarbeitszeit), 3, 0);
        grid->addWidget(FedKarenzzeit, 3, 1);
        FcbRunde = new QCheckBox(
            QStringLiteral("Buchungszeit am Beginn und am Ende der Kernarbeitszeit runden"),
            FgbKernarbeitszeit);
        FcbRunde->setObjectName(QStringLiteral("cbRunde"));
        FcbRunde->setToolTip(Lines(RundeHint));
        // The rounding box spans all eight columns of row 4.
        grid->addWidget(FcbRunde, 4, 0, 1, 8);
        grid->setColumnStretch(8, 1);
    }
    page->addWidget(FgbKernarbeitszeit);

    FcbRoundFirstAndLast =
        new QCheckBox(QStringLiteral("Erste und letzte Buchung am Tag runden"), this);
    FcbRoundFirstAndLast->setObjectName(QStringLiteral("cbRoundFirstAndLast"));
    page->addWidget(FcbRoundFirstAndLast);

    FgbRoundFirstAndLast = Group("gbRoundFirstAndLast",
                                 " Einstellungen für die Rundung erste und letzte Buchung ", this);
    {
        // Labels sit in columns 0 and 2, controls in columns 1 and 3; row 0 is the first booking,
        // row 1 the last, and column 4 stretches.
        auto* grid = new QGridLayout(FgbRoundFirstAndLast);
        FcbRundenaufStart = RoundingList("cbRundenaufStart", FgbRoundFirstAndLast);
        FedRundenkarenzStart = MinutesField(
            "edRundenkarenzStart", "Karenzzeit in min (erste Buchung)", FgbRoundFirstAndLast);
        FcbRundenAufStop = RoundingList("cbRundenAufStop", FgbRoundFirstAndLast);
        FedRundenKarenzStop = MinutesField(
            "edRundenKarenzStop", "Karenzzeit in min (letzte Buchung)", FgbRoundFirstAndLast);
        grid->addWidget(
            LabelFor("Erste Buchung runden auf", FcbRundenaufStart, FgbRoundFirstAndLast), 0, 0);
        grid->addWidget(FcbRundenaufStart, 0, 1);
        grid->addWidget(LabelFor("Karenzzeit in min", FedRundenkarenzStart, FgbRoundFirstAndLast),
                        0, 2);
        grid->addWidget(FedRundenkarenzStart, 0, 3);
        grid->addWidget(
            LabelFor("Letzte Buchung runden auf", FcbRundenAufStop, FgbRoundFirstAndLast), 1, 0);
        grid->addWidget(FcbRundenAufStop, 1, 1);
        grid->addWidget(LabelFor("Karenzzeit in min", FedRundenKarenzStop, FgbRoundFirstAndLast), 1,
                        2);
        grid->addWidget(FedRundenKarenzStop, 1, 3);
        grid->setColumnStretch(4, 1);
    }
    page->addWidget(FgbRoundFirstAndLast);
    page->addStretch();

    // Each switch enables or disables its group whenever it toggles.
    connect(FcbKernarbeitszeit, &QCheckBox::toggled, this,
            &TTabKernarbeitszeit::cbKernarbeitszeitClick);
    connect(FcbRoundFirstAndLast, &QCheckBox::toggled, this,
            &TTabKernarbeitszeit::cbRoundFirstAndLastClick);
    // Run once here because toggled is not emitted for the initial unchecked state, so both groups
    // start disabled.
    cbKernarbeitszeitClick();
    cbRoundFirstAndLastClick();
}

void TTabKernarbeitszeit::Attach(TzeSession& session, IUserDialogs& ui)
{
    // Not attached while the fields are filled: a half-filled page must not
    // be taken over (the fields' changes try to).
    FSession = nullptr;
    FUi = &ui;
    const TzeSettings& settings = session.Settings();
    const auto& core = settings.Kernarbeitszeit;
    FcbKernarbeitszeit->setChecked(core.Enabled);
    // Day d of the settings' Beginn/Ende arrays goes to the field of column d, the same 1-to-7
    // indexing the page uses.
    for (int d = 1; d <= 7; ++d) {
        ShowTime(dtpKernarbeitszeitStart[d], core.Beginn[d]);
        ShowTime(dtpKernarbeitszeitEnde[d], core.Ende[d]);
    }
    FedKarenzzeit->setText(QString::number(core.Karenz));
    FcbRunde->setChecked(core.Runden);

    const auto& round = settings.RoundFirstAndLast;
    FcbRoundFirstAndLast->setChecked(round.Enabled);
    // A mode no list entry stands for shows no entry.
    auto mode = [](int value) { return value >= 0 && value <= 4 ? value : -1; };
    // An out-of-range mode such as 7 becomes -1, leaving the list with no current entry.
    FcbRundenaufStart->setCurrentIndex(mode(round.RoundToStart));
    FedRundenkarenzStart->setText(QString::number(round.KarenzzeitStart));
    FcbRundenAufStop->setCurrentIndex(mode(round.RoundToStop));
    FedRundenKarenzStop->setText(QString::number(round.KarenzzeitStop));
    // setChecked emits toggled only when the state changes, so the enabled state is derived again
    // for a switch that was already in its new state.
    cbKernarbeitszeitClick();
    cbRoundFirstAndLastClick();
    // Set only after every field holds the settings' values, so the change hook's calls while
    // filling return at once.
    FSession = &session;
    // A read-only run saves nothing and its pages cannot be edited: a check
    // could only keep the window from closing over values nobody can fix.
    if (session.RunMode() == rmNormal) {
        // The leave check reports the first fault and keeps the user on the page while it fails.
        LeaveCheck = [this] { return CheckAndApplyCoreTime(); };
        // The change hook uses the silent variant, so typing never raises a message.
        ApplyOnEveryChange(this, [this] { ApplyCoreTimeIfValid(); });
    }
}

void TTabKernarbeitszeit::cbKernarbeitszeitClick()
{
    FgbKernarbeitszeit->setEnabled(FcbKernarbeitszeit->isChecked());
}

void TTabKernarbeitszeit::cbRoundFirstAndLastClick()
{
    FgbRoundFirstAndLast->setEnabled(FcbRoundFirstAndLast->isChecked());
}

bool TTabKernarbeitszeit::CheckAndApplyCoreTime()
{
    // Without an attached session there is nothing to check and the page may be left.
    if (!FSession)
        return true;
    // The command object, named after the page, exists until the check has returned.
    TDialogCommand command(*FUi, "Kernarbeitszeit");
    // Writes straight into the session's settings, so the values taken before a fault stay there
    // even when false is returned.
    return ApplyCoreTime(FSession->Settings(), true);
}

void TTabKernarbeitszeit::ApplyCoreTimeIfValid()
{
    if (!FSession)
        return;
    // Tried on a copy: a page in the middle of being typed leaves the
    // session's core time as it was.
    TzeSettings tried = FSession->Settings();
    // A failed check drops the copy and the session keeps what it had.
    if (!ApplyCoreTime(tried, false))
        return;
    FSession->Settings().Kernarbeitszeit = tried.Kernarbeitszeit;
    FSession->Settings().RoundFirstAndLast = tried.RoundFirstAndLast;
}

bool TTabKernarbeitszeit::ApplyCoreTime(TzeSettings& settings, bool report)
{
    // Always yields false; only with report is the message shown and the field given the focus.
    auto refuse = [this, report](const char* message, QWidget* focus) {
        if (report) {
            ShowError(*FUi, message);
            focus->setFocus(Qt::OtherFocusReason);
        }
        return false;
    };

    auto& core = settings.Kernarbeitszeit;
    // Written even when a later check refuses, so a switched-off group is off in the settings at
    // once.
    core.Enabled = FcbKernarbeitszeit->isChecked();
    // With the core time off, the day times, the tolerance and the rounding flag keep their
    // earlier values.
    if (core.Enabled) {
        for (int d = 1; d <= 7; ++d) {
            const TDateTime begin = TimeIn(dtpKernarbeitszeitStart[d]);
            const TDateTime end = TimeIn(dtpKernarbeitszeitEnde[d]);
            // A begin of 0 (00:00:00) skips the check; otherwise the end must lie strictly after
            // the begin: 07:00 to 06:00 and 07:00 to 07:00 are both refused, 07:00 to 15:30
            // passes. Days before the refused one are already written.
            if (begin > 0 && !(begin < end))
                return refuse("Der Beginn der Kernarbeitszeit muss vor dem Ende sein!",
                              dtpKernarbeitszeitStart[d]);
            core.Beginn[d] = begin;
            core.Ende[d] = end;
        }
        // An empty value from WholeMinutes refuses the text and leaves core.Karenz as it was.
        const std::optional<int> karenz = WholeMinutes(FedKarenzzeit->text());
        if (!karenz)
            return refuse(KarenzMessage, FedKarenzzeit);
        core.Karenz = *karenz;
        core.Runden = FcbRunde->isChecked();
    }

    auto& round = settings.RoundFirstAndLast;
    round.Enabled = FcbRoundFirstAndLast->isChecked();
    if (round.Enabled) {
        // Both tolerances are parsed before anything but Enabled is written, so a bad stop
        // tolerance leaves the start values untouched as well.
        const std::optional<int> start = WholeMinutes(FedRundenkarenzStart->text());
        if (!start)
            return refuse(KarenzMessage, FedRundenkarenzStart);
        const std::optional<int> stop = WholeMinutes(FedRundenKarenzStop->text());
        if (!stop)
            return refuse(KarenzMessage, FedRundenKarenzStop);
        // A list showing no entry keeps the mode it had.
        if (FcbRundenaufStart->currentIndex() >= 0)
            round.RoundToStart = FcbRundenaufStart->currentIndex();
        round.KarenzzeitStart = *start;
        if (FcbRundenAufStop->currentIndex() >= 0)
            round.RoundToStop = FcbRundenAufStop->currentIndex();
        round.KarenzzeitStop = *stop;
    }
    return true;
}
