#pragma once

#include "persist/DateTime.h"

#include <QLocale>

#include <filesystem>
#include <string>
#include <string_view>

class IUserDialogs;
struct TzeSettings;

// The settings file "Quarnel.ini" in the installation directory: sections
// "config", "Pausen", "Kernarbeitszeit" and "RoundFirstAndLast", keys looked
// up without regard to letter case, key=value without blanks, one empty line
// between sections. Times are written as times of day in the user's locale
// ("09:30:00" under German); reading accepts that locale and the German
// forms, with or without the zero date ("30.12.1899 09:30:00", "07:00:00"),
// because existing installations wrote their files under a German locale
// and older releases wrote break times with the date.
// The locale is a parameter so that tests can pin it.

inline constexpr const char* SettingsFileName = "Quarnel.ini";

// When dir holds no "Quarnel.ini", takes over an older INI file of dir by
// renaming it: the only one without asking, one of several as the user
// chooses through ui.Choose. No choice leaves every file as it is. A failed
// rename is not reported (the defaults then apply).
void TakeOverOldSettingsFile(const std::filesystem::path& dir, IUserDialogs& ui);

// Takes over an older file (above), then reads "Quarnel.ini" of dir into
// settings. Every field starts from its default; a missing key, an empty
// value or one that cannot be read leaves the default. A missing or
// unreadable file gives all defaults; a "Quarnel.ini" that is no file (a
// directory) raises EFOpenError.
void LoadSettings(TzeSettings& settings, const std::filesystem::path& dir, IUserDialogs& ui,
                  const QLocale& locale = UserLocale());

// Writes settings to "Quarnel.ini" of dir. Keys already in the file keep
// their place and spelling, other keys and comments stay, new keys are
// added in the fixed order of a new file. The file keeps its line ends
// (CR LF for a new file), so that a file saved unchanged is byte for byte
// the same. The file is replaced only once completely written. Raises
// EInOutError or EFOpenError when the directory cannot be created or the
// file cannot be read or written.
void SaveSettings(const TzeSettings& settings, const std::filesystem::path& dir,
                  const QLocale& locale = UserLocale());

// A break time: the long time of the locale ("09:30:00" under German).
// Older releases wrote the zero date before it ("30.12.1899 09:30:00"),
// which ParseBreakTime reads as well.
std::string FormatBreakTime(TDateTime timeOfDay, const QLocale& locale);
// A core time: the long time of the locale ("07:00:00" under German).
std::string FormatCoreTime(TDateTime timeOfDay, const QLocale& locale);
// The time of day of a text in the locale's or the German form; false when
// neither reads it. A break time also accepts a time without date.
bool ParseBreakTime(std::string_view text, const QLocale& locale, TDateTime& timeOfDay);
bool ParseCoreTime(std::string_view text, const QLocale& locale, TDateTime& timeOfDay);
