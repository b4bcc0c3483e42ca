#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Base of the errors the system raises itself. Each error carries the class
// name the error report prints ("Exception class: ...") and the stack as it
// was when the error was created, because by the time an error reaches the
// application's report the stack it came from is gone.
class EQuarnelError : public std::runtime_error
{
public:
    EQuarnelError(std::string className, const std::string& message);

    const std::string& ClassName() const { return FClassName; }
    const std::vector<void*>& StackFrames() const { return FFrames; }

private:
    std::string FClassName;
    std::vector<void*> FFrames;
};

#define QUARNEL_DECLARE_ERROR(Name)                                                                \
    class Name : public EQuarnelError                                                              \
    {                                                                                              \
    public:                                                                                        \
        explicit Name(const std::string& message) : EQuarnelError(#Name, message) {}               \
    }

// Stream errors: a read that ends early, a write that cannot be taken, a
// stream that does not hold what the reader expects.
QUARNEL_DECLARE_ERROR(EStreamError);
QUARNEL_DECLARE_ERROR(EReadError);
QUARNEL_DECLARE_ERROR(EWriteError);
// A file that cannot be opened or created.
QUARNEL_DECLARE_ERROR(EFOpenError);
// File system operations (creating folders, copying, renaming).
QUARNEL_DECLARE_ERROR(EInOutError);
// A text that cannot be converted into the value it should hold.
QUARNEL_DECLARE_ERROR(EConvertError);
// A silent abort: a programming error that must stop an operation without a
// message box.
QUARNEL_DECLARE_ERROR(EAbort);

// Captures the current call stack (return addresses), innermost first.
std::vector<void*> CaptureStackFrames(int skip = 0);
// One text line per frame: the symbol when the toolchain knows it, always
// the address in hexadecimal.
std::vector<std::string> SymbolizeStackFrames(const std::vector<void*>& frames);
// Class name of any exception for reports: our own errors give their class
// name, others their demangled type name.
std::string ExceptionClassName(const std::exception& e);

// What a user is told about an error that ended a command: the system's own
// errors carry their message. Any other (a library's or a programming error,
// whose text is English and means nothing to a clerk) is written to the log
// with its class and text, and answered with a German sentence that
// names the command and points to the log.
std::string CommandErrorMessage(const std::string& command, const std::exception& e);
