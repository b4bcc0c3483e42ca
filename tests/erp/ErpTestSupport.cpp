#include "ErpTestSupport.h"

#include "booking/MasterData.h"
#include "booking/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

TErpDir::TErpDir(const TErpFixture& fixture)
{
    WriteErpFixture(Path(), fixture);
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

TErpFixture EmptyErpFixture()
{
    return TErpFixture{};
}

TMasterDataGuard::TMasterDataGuard() : FFormat(GlobalSettings().ProjectNumberFormat)
{
    PersonalList.reset();
    KostenstellenList.reset();
    KostenartenList.reset();
}

TMasterDataGuard::~TMasterDataGuard()
{
    PersonalList.reset();
    KostenstellenList.reset();
    KostenartenList.reset();
    GlobalSettings().ProjectNumberFormat = FFormat;
}
