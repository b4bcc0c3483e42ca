#pragma once

class IUserDialogs;
class TzeSession;

// The start-up of the terminal run modes, after the session has started:
// rmInputTerminal shows the input terminal modally again and again until it
// is closed with the cancel result; rmManualScan runs the manual scan
// terminal once. Answers when the window is done: true when the session's
// run mode was a terminal mode (the caller then ends the program without
// saving anything), false for every other mode, in which nothing happens.
// Message boxes go through ui.
bool RunTerminal(TzeSession& session, IUserDialogs& ui);
