#include "ctl/QuarnelCtl.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunQuarnelCtl(argc, argv);
}
