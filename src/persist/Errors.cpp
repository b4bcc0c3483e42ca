/*
 * Defines the base of the system's own errors, which records the call stack when it is built, and
 * turns stacks and exceptions into text for reports and users. CaptureStackFrames collects return
 * addresses and SymbolizeStackFrames turns them into one line each, with demangled function names
 * where the symbols allow. ExceptionClassName and CommandErrorMessage tell the system's errors
 * from all others by a dynamic_cast to EQuarnelError.
 */
#include "persist/Errors.h"

#include "persist/Log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

// Skip 2 drops the two innermost frames, so the recorded stack starts nearer the code that raised
// the error.
EQuarnelError::EQuarnelError(std::string className, const std::string& message)
    : std::runtime_error(message), FClassName(std::move(className)), FFrames(CaptureStackFrames(2))
{}

std::vector<void*> CaptureStackFrames(int skip)
{
    void* buffer[64];
    // At most 64 frames are kept, innermost first; a deeper stack loses its outermost frames, and
    // a skip of n or more gives an empty list.
    int n = backtrace(buffer, 64);
    std::vector<void*> frames;
    for (int i = skip; i < n; ++i)
        frames.push_back(buffer[i]);
    return frames;
}

std::vector<std::string> SymbolizeStackFrames(const std::vector<void*>& frames)
{
    std::vector<std::string> lines;
    if (frames.empty())
        return lines;
    // backtrace_symbols returns a single malloc'd block with the array and its strings, so one
    // free releases it all; when it returns null each line keeps only its address.
    std::unique_ptr<char*, decltype(&std::free)> symbols(
        backtrace_symbols(const_cast<void* const*>(frames.data()), static_cast<int>(frames.size())),
        &std::free);
    for (size_t i = 0; i < frames.size(); ++i) {
        char address[32];
        // The address is written as $ and 16 uppercase hex digits, for example 0x4011a0 gives
        // $00000000004011A0.
        std::snprintf(address, sizeof address, "$%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames[i])));
        std::string line = address;
        if (symbols) {
            // "binary(mangled+0x2a) [0x...]": show the function's C++ name.
            std::string symbol = symbols.get()[i];
            size_t open = symbol.find('('), plus = symbol.find('+', open);
            // Only a name between '(' and '+' is demangled; "binary(+0x2a)" has plus equal to open
            // + 1 and is kept as it stands.
            if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
                std::string mangled = symbol.substr(open + 1, plus - open - 1);
                int status = 0;
                std::unique_ptr<char, decltype(&std::free)> demangled(
                    abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
                if (status == 0 && demangled)
                    symbol.replace(open + 1, mangled.size(), demangled.get());
            }
            line += " " + symbol;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string ExceptionClassName(const std::exception& e)
{
    if (auto own = dynamic_cast<const EQuarnelError*>(&e))
        return own->ClassName();
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // If the type name does not demangle, the mangled name is returned.
    return status == 0 && demangled ? demangled.get() : mangled;
}

std::string CommandErrorMessage(const std::string& command, const std::exception& e)
{
    // The system's own errors already carry the user's message, so they pass unchanged and are not
    // logged.
    if (dynamic_cast<const EQuarnelError*>(&e))
        return e.what();
    Log("Interner Fehler im Befehl \"" + command + "\": " + ExceptionClassName(e) + ": " + e.what(),
        ltError);
    std::string text = "Der Befehl \"" + command +
                       "\" wurde wegen eines internen Fehlers abgebrochen. Die Einzelheiten "
                       "stehen im Protokoll";
    const std::filesystem::path log = LogFilePath();
    return text + (log.empty() ? std::string(".") : " " + log.string() + ".");
}
