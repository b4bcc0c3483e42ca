/*
 * Implements the terminal test helpers: a fake tick clock whose timers fire only while Advance
 * moves time, an installation that writes fixed ERP data to a temporary directory and starts
 * sessions on it, file lookup by name pattern, and key simulation that sends events to the open
 * pop-up or the focused widget as a barcode reader would. Each timer's TState is shared between
 * the TFakeTimer handed out and the clock; the clock keeps only weak_ptrs, so once a timer is
 * destroyed Advance skips it. TypeBarcode builds on PressKey and, given a clock, advances it
 * between keys so that timing-dependent input code sees realistic gaps.
 */
#include "TerminalTestSupport.h"

#include "ErpFixture.h"
#include "ErpInstallation.h"
#include "booking/SettingsFile.h"
#include "persist/Text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

class TFakeTimer final : public ITerminalTimer
{
public:
    TFakeTimer(TFakeTickClock& clock, std::shared_ptr<TFakeTickClock::TState> state)
        : FClock(clock), FState(std::move(state))
    {}
    void Start() override
    {
        // Start always counts from the current fake time, so restarting a running timer postpones
        // it by a full interval.
        FState->Active = true;
        FState->Due = FClock.FNow + FState->Interval;
    }
    // The state stays registered; Advance just skips it while inactive.
    void Stop() override { FState->Active = false; }
    bool IsActive() const override { return FState->Active; }

private:
    TFakeTickClock& FClock;
    std::shared_ptr<TFakeTickClock::TState> FState;
};

std::unique_ptr<ITerminalTimer> TFakeTickClock::CreateTimer(int intervalMs,
                                                            std::function<void()> onTimeout)
{
    // New timers start inactive (Active defaults to false) until Start is called.
    auto state = std::make_shared<TState>();
    state->Interval = intervalMs;
    state->OnTimeout = std::move(onTimeout);
    // Expired entries are never removed, only skipped by Advance.
    FTimers.push_back(state);
    return std::make_unique<TFakeTimer>(*this, state);
}

void TFakeTickClock::Advance(int ms)
{
    const int64_t target = FNow + ms;
    // Each pass fires the earliest due active timer not later than target; with equal due times
    // the strict < keeps the earliest-created one.
    for (;;) {
        std::shared_ptr<TState> next;
        for (const auto& weak : FTimers)
            if (auto timer = weak.lock();
                timer && timer->Active && timer->Due <= target && (!next || timer->Due < next->Due))
                next = timer;
        if (!next)
            break;
        // The clock stands at the due time during the callback, so TickCount read there is the
        // time the timer fired.
        FNow = next->Due;
        // Rescheduled before the callback, so the callback may Stop or restart the timer; timers
        // it creates or starts are seen on the next pass. Example: now 1000000, interval 20,
        // started, Advance(50) fires at 1000020 and 1000040 and ends at 1000050.
        next->Due += next->Interval;
        next->OnTimeout();
    }
    FNow = target;
}

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

TDateTime TTerminalInstallation::StartTime()
{
    return EncodeDateTime(2015, 3, 2, 10, 0, 0);
}

TTerminalInstallation::TTerminalInstallation(const TzeSettings& settings,
                                             std::vector<std::string> args,
                                             TzeSession::TDocumentLoad documents)
{
    TErpFixture erp;
    erp.Personal = {{"17", "Maier", false}, {"18", "Huber", false}, {"20", "Anna Schmidt", false}};
    erp.CostCentres = {{"12", "Werkstatt", false}, {"100", "Montage", false}};
    erp.CostTypes = {"Lohn", "Material", "Fahrtkosten", "Fremdleistung"};
    erp.Documents = {{"PO01234", "", "Dachsanierung", Utf8ToLatin1("Müller"), false},
                     {"PP01235", "", "anbau Garage", "Zander", false},
                     {"UO00815", "", "Wartung", "abel", false},
                     {"UP00042", "", "Badumbau", "Klein", false}};
    WriteErpInstallation(Dir.Path(), erp, settings);
    // The session is started only after the ERP files exist, because StartUp reads the
    // installation.
    Session = StartSession(std::move(args), documents);
}

TTerminalInstallation::~TTerminalInstallation()
{
    // ShutDown only when a session was started.
    if (Session)
        Session->ShutDown({});
}

std::unique_ptr<TzeSession> TTerminalInstallation::StartSession(std::vector<std::string> args,
                                                                TzeSession::TDocumentLoad documents)
{
    // Every session of the installation shares the same recording dialogs and fixed clock.
    auto session = std::make_unique<TzeSession>(Dir.Path(), Ui, Clock);
    TzeSession::TStartOptions options;
    options.Args = std::move(args);
    options.Documents = documents;
    session->StartUp(options);
    return session;
}

std::vector<fs::path> FilesLike(const fs::path& dir, const std::string& prefix,
                                const std::string& suffix)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The length check keeps prefix and suffix from overlapping: with prefix "ab" and suffix
        // "bc" the name "abc" does not match.
        if (entry.is_regular_file() && name.size() >= prefix.size() + suffix.size() &&
            name.starts_with(prefix) && name.ends_with(suffix))
            files.push_back(entry.path());
    }
    // Sorted so callers get the files in a stable order.
    std::sort(files.begin(), files.end());
    return files;
}

void ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    // A failed ASSERT here only returns from ShowActive, so the calling test goes on and fails at
    // its next check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void PressKey(int qtKey, const QString& text, Qt::KeyboardModifiers modifiers)
{
    // While a pop-up is open (a completion list) the window system hands
    // it the keys.
    QWidget* target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QApplication::sendEvent(target, &press);
    // The release goes to whichever widget has focus after the press, since the press (Enter, for
    // example) may have moved the focus.
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
        QApplication::sendEvent(now, &release);
    }
}

void TypeBarcode(const std::string& barcode, bool enter, TFakeTickClock* ticks, int gapMs)
{
    bool first = true;
    // Advances the fake clock before every key but the first; without a clock no time passes.
    // Typing "M2" with gaps of 20 ms gives Shift at 0, M at 20, 2 at 40 and Return at 60.
    auto gap = [&] {
        if (ticks && !first)
            ticks->Advance(gapMs);
        first = false;
    };
    for (char c : barcode) {
        const QString text = QString(QLatin1Char(c));
        if ((c >= 'A' && c <= 'Z') || c == '$') {
            gap();
            PressKey(Qt::Key_Shift, {}, Qt::ShiftModifier);
            gap();
            // Qt's letter key codes run A to Z consecutively, so the offset from Key_A selects the
            // key.
            PressKey(c == '$' ? Qt::Key_Dollar : Qt::Key_A + (c - 'A'), text, Qt::ShiftModifier);
        } else if (c >= 'a' && c <= 'z') {
            gap();
            PressKey(Qt::Key_A + (c - 'a'), text);
        } else {
            gap();
            // Digits, '/' and the like: Qt's key codes are their characters.
            PressKey(static_cast<unsigned char>(c), text);
        }
    }
    if (enter) {
        gap();
        PressKey(Qt::Key_Return, QStringLiteral("\r"));
    }
}

std::string FocusedName(const QWidget& form)
{
    QWidget* focus = form.focusWidget();
    // Reports the window's own focus child, which stays set even while the window is inactive.
    return focus ? FromQ(focus->objectName()) : "(none)";
}
