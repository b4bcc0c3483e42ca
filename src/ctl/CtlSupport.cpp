#include "ctl/CtlCommands.h"

#include <cstdio>
#include <cstdlib>

[[noreturn]] void UsageError(const std::string& text)
{
    std::fprintf(stderr, "quarnelctl: %s\nAufruf: quarnelctl --help\n", text.c_str());
    std::exit(ctlUsage);
}

TzeSession::TStartOptions StartOptions(bool takeLock, bool masterData,
                                       TzeSession::TDocumentLoad documents)
{
    TzeSession::TStartOptions options;
    options.TakeOverOldSettings = false;
    options.TakeLock = takeLock;
    options.LoadMasterData = masterData;
    options.Documents = documents;
    return options;
}
