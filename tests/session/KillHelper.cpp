// A normal run that changes its lists until it is killed, for the kill tests
// of the recovery copy: session_killhelper DIR CHANGES. Each change adds the
// scan "P<i>" at 1 March 2015 plus i minutes; "<i>" on standard output says
// that the change (and with it the recovery copy) is complete. After the
// last change the run closes normally and says "closed".

#include "booking/DomainData.h"
#include "persist/Log.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

class TAnswerYes final : public IUserDialogs
{
public:
    TMsgResult Message(TMsgType, const std::string&, TMsgButtons buttons) override
    {
        return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel
                   ? TMsgResult::Yes
                   : TMsgResult::Ok;
    }
    int Choose(const std::string&, const std::string&, const std::string&,
               const std::vector<std::string>&) override
    {
        return -1;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    SetLogFilePath("/dev/null");
    RegisterDomainClasses();
    TAnswerYes ui;
    TzeSession session(argv[1], ui);
    TzeSession::TStartOptions options;
    options.TakeOverOldSettings = false;
    options.LoadMasterData = false;
    options.Documents = TzeSession::TDocumentLoad::None;
    session.StartUp(options);
    if (session.RunMode() != rmNormal)
        return 3;
    const int changes = std::atoi(argv[2]);
    const TDateTime start = EncodeDate(2015, 3, 1);
    for (int i = 0; i < changes; ++i) {
        session.ChangeScans([&](TzeScanList& scans) {
            scans.AddScan("S1", "P" + std::to_string(i), "Code 128", start + i * OneMinute, "");
        });
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    session.ShutDown({});
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
