#pragma once

#include "TestSupport.h"
#include "booking/Settings.h"
#include "gui/terminals/TickClock.h"
#include "persist/DateTime.h"
#include "session/Session.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The child control of that object name; a test failure when there is none.
template <class T = QWidget> T* ChildNamed(const QWidget& form, const char* name)
{
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The object name of the window's focus child ("(none)" without one). The
// window's own focus child, not the application's: after a modal dialog the
// window may not be active again yet.
std::string FocusedName(const QWidget& form);

// Readable failure messages for Qt texts.
void PrintTo(const QString& text, std::ostream* out);

// A tick clock that stands still until Advance moves it; the timers it made
// fire on the way, in time order.
class TFakeTickClock final : public ITickClock
{
public:
    explicit TFakeTickClock(int32_t start = 1000000) : FNow(start) {}

    int32_t TickCount() const override { return static_cast<int32_t>(FNow); }
    std::unique_ptr<ITerminalTimer> CreateTimer(int intervalMs,
                                                std::function<void()> onTimeout) override;
    void Advance(int ms);

    struct TState
    {
        int Interval = 0;
        std::function<void()> OnTimeout;
        bool Active = false;
        int64_t Due = 0;
    };

private:
    friend class TFakeTimer;
    // Ticks wrap like the real counter; a 64-bit count keeps the order of
    // due times simple.
    int64_t FNow;
    std::vector<std::weak_ptr<TState>> FTimers;
};

// An installation for one terminal: ERP data (employees 17 Maier, 18 Huber,
// 20 Anna Schmidt; cost centres 12 Werkstatt, 100 Montage; cost types Lohn,
// Material, Fahrtkosten, Fremdleistung; four documents), settings as given,
// a session started in the given run mode on a fixed clock.
class TTerminalInstallation
{
public:
    // Monday, 2 March 2015, 10:00.
    static TDateTime StartTime();

    explicit TTerminalInstallation(
        const TzeSettings& settings = {}, std::vector<std::string> args = {"/S"},
        TzeSession::TDocumentLoad documents = TzeSession::TDocumentLoad::Now);
    ~TTerminalInstallation();

    // A session on the same installation, e.g. the main window's.
    std::unique_ptr<TzeSession>
    StartSession(std::vector<std::string> args,
                 TzeSession::TDocumentLoad documents = TzeSession::TDocumentLoad::Now);

    TTempDir Dir;
    TRecordingDialogs Ui;
    TFixedClock Clock{StartTime()};
    std::unique_ptr<TzeSession> Session;
};

// The files of dir whose names match prefix*suffix, sorted.
std::vector<std::filesystem::path> FilesLike(const std::filesystem::path& dir,
                                             const std::string& prefix, const std::string& suffix);

// Shows a window and waits until it is the active window, so that focus
// changes (and the fields' exit checks) happen as for a user.
void ShowActive(QWidget& window);

// One key-down and key-up, sent to the widget with the keyboard focus (or
// the open pop-up) as a keyboard would: key, the text it types and the
// modifiers held.
void PressKey(int qtKey, const QString& text = {}, Qt::KeyboardModifiers modifiers = {});
// The keys a keyboard-wedge reader sends for a barcode: Shift before each
// capital letter and "$", then the key; Enter at the end when asked. With a
// clock, each key comes gapMs after the one before.
void TypeBarcode(const std::string& barcode, bool enter = true, TFakeTickClock* ticks = nullptr,
                 int gapMs = 20);
