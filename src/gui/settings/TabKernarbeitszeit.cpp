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

const char* const Days[8] = {"",           "Montag",  "Dienstag", "Mittwoch",
                             "Donnerstag", "Freitag", "Samstag",  "Sonntag"};

const char* const KarenzHint =
    "Wenn eine Buchung vor Beginn der Kernarbeitszeit gefunden wird, so ist diese\r\nautomatisch "
    "gültig wenn sie innerhalb der Karenzzeit liegt. Buchungen die außerhalb "
    "der\r\nKarenzzeit liegen müssen manuell gültig gesetzt werden. Gleiches gilt für "
    "Buchungen\r\nnach dem Ende der Kernarbeitszeit.";
const char* const RundeHint =
    "Buchungen die innerhalb der Karenzzeit am Beginn und am Ende der Kernarbeitszeit "
    "liegen,\r\nkönnen hiermit genau auf die Kernarbeitszeit gerundet werden.\r\nBeispiel: Die "
    "Kernarbeitszeit beginnt 07:00 Uhr und die Karenzzeit beträgt fünf \r\nMinuten. Alle "
    "Buchungen die innerhalb 5 Minuten vor oder nach 07:00 gefunden\r\nwerden, werden "
    "automatisch auf 07:00 geändert.";

QLineEdit* MinutesField(const char* name, const char* spoken, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromUtf8(name));
    field->setAccessibleName(QString::fromUtf8(spoken));
    field->setMaximumWidth(80);
    return field;
}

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

TTabKernarbeitszeit::TTabKernarbeitszeit(QWidget* parent) : TSettingsPage(parent)
{
    setObjectName(QStringLiteral("TabKernarbeitszeit"));
    auto* page = new QVBoxLayout(this);

    cbKernarbeitszeit = new QCheckBox(QStringLiteral("Kernarbeitszeiten verwenden"), this);
    cbKernarbeitszeit->setObjectName(QStringLiteral("cbKernarbeitszeit"));
    cbKernarbeitszeit->setToolTip(
        QStringLiteral("Sollen die Funktionen der Kernarbeitszeit verwendet werden"));
    page->addWidget(cbKernarbeitszeit);

    gbKernarbeitszeit = Group("gbKernarbeitszeit", " Einstellungen für die Kernarbeitszeit ", this);
    {
        auto* grid = new QGridLayout(gbKernarbeitszeit);
        auto* begin = new QLabel(QStringLiteral("Beginn"), gbKernarbeitszeit);
        auto* end = new QLabel(QStringLiteral("Ende"), gbKernarbeitszeit);
        grid->addWidget(begin, 1, 0);
        grid->addWidget(end, 2, 0);
        for (int d = 1; d <= 7; ++d) {
            const QString day = QString::fromUtf8(Days[d]);
            grid->addWidget(new QLabel(day, gbKernarbeitszeit), 0, d);
            dtpKernarbeitszeitStart[d] =
                TimeField(QStringLiteral("dtpKernarbeitszeitStart%1").arg(d),
                          QStringLiteral("Beginn ") + day, gbKernarbeitszeit);
            dtpKernarbeitszeitEnde[d] = TimeField(QStringLiteral("dtpKernarbeitszeitEnde%1").arg(d),
                                                  QStringLiteral("Ende ") + day, gbKernarbeitszeit);
            grid->addWidget(dtpKernarbeitszeitStart[d], 1, d);
            grid->addWidget(dtpKernarbeitszeitEnde[d], 2, d);
        }
        begin->setBuddy(dtpKernarbeitszeitStart[1]);
        end->setBuddy(dtpKernarbeitszeitEnde[1]);
        edKarenzzeit =
            MinutesField("edKarenzzeit", "Karenzzeit in min (Kernarbeitszeit)", gbKernarbeitszeit);
        edKarenzzeit->setToolTip(Lines(KarenzHint));
        grid->addWidget(LabelFor("Karenzzeit in min", edKarenzzeit, gbKernarbeitszeit), 3, 0);
        grid->addWidget(edKarenzzeit, 3, 1);
        cbRunde = new QCheckBox(
            QStringLiteral("Buchungszeit am Beginn und am Ende der Kernarbeitszeit runden"),
            gbKernarbeitszeit);
        cbRunde->setObjectName(QStringLiteral("cbRunde"));
        cbRunde->setToolTip(Lines(RundeHint));
        grid->addWidget(cbRunde, 4, 0, 1, 8);
        grid->setColumnStretch(8, 1);
    }
    page->addWidget(gbKernarbeitszeit);

    cbRoundFirstAndLast =
        new QCheckBox(QStringLiteral("Erste und letzte Buchung am Tag runden"), this);
    cbRoundFirstAndLast->setObjectName(QStringLiteral("cbRoundFirstAndLast"));
    page->addWidget(cbRoundFirstAndLast);

    gbRoundFirstAndLast = Group("gbRoundFirstAndLast",
                                " Einstellungen für die Rundung erste und letzte Buchung ", this);
    {
        auto* grid = new QGridLayout(gbRoundFirstAndLast);
        cbRundenaufStart = RoundingList("cbRundenaufStart", gbRoundFirstAndLast);
        edRundenkarenzStart = MinutesField(
            "edRundenkarenzStart", "Karenzzeit in min (erste Buchung)", gbRoundFirstAndLast);
        cbRundenAufStop = RoundingList("cbRundenAufStop", gbRoundFirstAndLast);
        edRundenKarenzStop = MinutesField(
            "edRundenKarenzStop", "Karenzzeit in min (letzte Buchung)", gbRoundFirstAndLast);
        grid->addWidget(LabelFor("Erste Buchung runden auf", cbRundenaufStart, gbRoundFirstAndLast),
                        0, 0);
        grid->addWidget(cbRundenaufStart, 0, 1);
        grid->addWidget(LabelFor("Karenzzeit in min", edRundenkarenzStart, gbRoundFirstAndLast), 0,
                        2);
        grid->addWidget(edRundenkarenzStart, 0, 3);
        grid->addWidget(LabelFor("Letzte Buchung runden auf", cbRundenAufStop, gbRoundFirstAndLast),
                        1, 0);
        grid->addWidget(cbRundenAufStop, 1, 1);
        grid->addWidget(LabelFor("Karenzzeit in min", edRundenKarenzStop, gbRoundFirstAndLast), 1,
                        2);
        grid->addWidget(edRundenKarenzStop, 1, 3);
        grid->setColumnStretch(4, 1);
    }
    page->addWidget(gbRoundFirstAndLast);
    page->addStretch();

    connect(cbKernarbeitszeit, &QCheckBox::toggled, this,
            &TTabKernarbeitszeit::cbKernarbeitszeitClick);
    connect(cbRoundFirstAndLast, &QCheckBox::toggled, this,
            &TTabKernarbeitszeit::cbRoundFirstAndLastClick);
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
    cbKernarbeitszeit->setChecked(core.Enabled);
    for (int d = 1; d <= 7; ++d) {
        ShowTime(dtpKernarbeitszeitStart[d], core.Beginn[d]);
        ShowTime(dtpKernarbeitszeitEnde[d], core.Ende[d]);
    }
    edKarenzzeit->setText(QString::number(core.Karenz));
    cbRunde->setChecked(core.Runden);

    const auto& round = settings.RoundFirstAndLast;
    cbRoundFirstAndLast->setChecked(round.Enabled);
    // A mode no list entry stands for shows no entry.
    auto mode = [](int value) { return value >= 0 && value <= 4 ? value : -1; };
    cbRundenaufStart->setCurrentIndex(mode(round.RoundToStart));
    edRundenkarenzStart->setText(QString::number(round.KarenzzeitStart));
    cbRundenAufStop->setCurrentIndex(mode(round.RoundToStop));
    edRundenKarenzStop->setText(QString::number(round.KarenzzeitStop));
    cbKernarbeitszeitClick();
    cbRoundFirstAndLastClick();
    FSession = &session;
    // A read-only run saves nothing and its pages cannot be edited: a check
    // could only keep the window from closing over values nobody can fix.
    if (session.RunMode() == rmNormal) {
        LeaveCheck = [this] { return CheckAndApplyCoreTime(); };
        ApplyOnEveryChange(this, [this] { ApplyCoreTimeIfValid(); });
    }
}

void TTabKernarbeitszeit::cbKernarbeitszeitClick()
{
    gbKernarbeitszeit->setEnabled(cbKernarbeitszeit->isChecked());
}

void TTabKernarbeitszeit::cbRoundFirstAndLastClick()
{
    gbRoundFirstAndLast->setEnabled(cbRoundFirstAndLast->isChecked());
}

bool TTabKernarbeitszeit::CheckAndApplyCoreTime()
{
    if (!FSession)
        return true;
    TDialogCommand command(*FUi, "Kernarbeitszeit");
    return ApplyCoreTime(FSession->Settings(), true);
}

void TTabKernarbeitszeit::ApplyCoreTimeIfValid()
{
    if (!FSession)
        return;
    // Tried on a copy: a page in the middle of being typed leaves the
    // session's core time as it was.
    TzeSettings tried = FSession->Settings();
    if (!ApplyCoreTime(tried, false))
        return;
    FSession->Settings().Kernarbeitszeit = tried.Kernarbeitszeit;
    FSession->Settings().RoundFirstAndLast = tried.RoundFirstAndLast;
}

bool TTabKernarbeitszeit::ApplyCoreTime(TzeSettings& settings, bool report)
{
    auto refuse = [this, report](const char* message, QWidget* focus) {
        if (report) {
            ShowError(*FUi, message);
            focus->setFocus(Qt::OtherFocusReason);
        }
        return false;
    };

    auto& core = settings.Kernarbeitszeit;
    core.Enabled = cbKernarbeitszeit->isChecked();
    if (core.Enabled) {
        for (int d = 1; d <= 7; ++d) {
            const TDateTime begin = TimeIn(dtpKernarbeitszeitStart[d]);
            const TDateTime end = TimeIn(dtpKernarbeitszeitEnde[d]);
            if (begin > 0 && !(begin < end))
                return refuse("Der Beginn der Kernarbeitszeit muss vor dem Ende sein!",
                              dtpKernarbeitszeitStart[d]);
            core.Beginn[d] = begin;
            core.Ende[d] = end;
        }
        const std::optional<int> karenz = WholeMinutes(edKarenzzeit->text());
        if (!karenz)
            return refuse(KarenzMessage, edKarenzzeit);
        core.Karenz = *karenz;
        core.Runden = cbRunde->isChecked();
    }

    auto& round = settings.RoundFirstAndLast;
    round.Enabled = cbRoundFirstAndLast->isChecked();
    if (round.Enabled) {
        const std::optional<int> start = WholeMinutes(edRundenkarenzStart->text());
        if (!start)
            return refuse(KarenzMessage, edRundenkarenzStart);
        const std::optional<int> stop = WholeMinutes(edRundenKarenzStop->text());
        if (!stop)
            return refuse(KarenzMessage, edRundenKarenzStop);
        // A list showing no entry keeps the mode it had.
        if (cbRundenaufStart->currentIndex() >= 0)
            round.RoundToStart = cbRundenaufStart->currentIndex();
        round.KarenzzeitStart = *start;
        if (cbRundenAufStop->currentIndex() >= 0)
            round.RoundToStop = cbRundenAufStop->currentIndex();
        round.KarenzzeitStop = *stop;
    }
    return true;
}
