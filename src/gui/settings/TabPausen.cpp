#include "gui/settings/TabPausen.h"

#include "gui/settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

const char* const Days[8] = {"",           "Montag",  "Dienstag", "Mittwoch",
                             "Donnerstag", "Freitag", "Samstag",  "Sonntag"};
const char* const Breaks[4] = {"", "Frühstückspause", "Mittagspause", "Kaffeepause"};

QLabel* Heading(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

TTabPausen::TTabPausen(QWidget* parent) : TSettingsPage(parent)
{
    setObjectName(QStringLiteral("TabPausen"));
    auto* page = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    page->addLayout(grid);

    // Columns: the day, then per break its check box, "von" and "bis".
    grid->addWidget(Heading("Tag", this), 0, 0);
    for (int n = 1; n <= 3; ++n) {
        const int column = 1 + (n - 1) * 3;
        grid->addWidget(Heading(Breaks[n], this), 0, column, 1, 3, Qt::AlignLeft);
        grid->addWidget(new QLabel(QStringLiteral("von"), this), 1, column + 1);
        grid->addWidget(new QLabel(QStringLiteral("bis"), this), 1, column + 2);
    }
    for (int d = 1; d <= 7; ++d) {
        grid->addWidget(new QLabel(QString::fromUtf8(Days[d]), this), d + 1, 0);
        for (int n = 1; n <= 3; ++n) {
            const int column = 1 + (n - 1) * 3;
            const QString prefix = QStringLiteral("P%1%2").arg(d).arg(n);
            const QString spoken =
                QString::fromUtf8(Days[d]) + QLatin1Char(' ') + QString::fromUtf8(Breaks[n]);
            auto* box = new QCheckBox(this);
            box->setObjectName(prefix + QStringLiteral("Enable"));
            box->setAccessibleName(spoken);
            Enable[d][n] = box;
            Start[d][n] =
                TimeField(prefix + QLatin1Char('S'), spoken + QStringLiteral(" von"), this);
            End[d][n] = TimeField(prefix + QLatin1Char('E'), spoken + QStringLiteral(" bis"), this);
            grid->addWidget(box, d + 1, column);
            grid->addWidget(Start[d][n], d + 1, column + 1);
            grid->addWidget(End[d][n], d + 1, column + 2);
        }
    }
    grid->setColumnStretch(10, 1);

    auto* buttons = new QHBoxLayout;
    btnMon2Sun = new QPushButton(QStringLiteral("Montag für alle übernehmen"), this);
    btnMon2Sun->setObjectName(QStringLiteral("btnMon2Sun"));
    btnMon2Fri = new QPushButton(QStringLiteral("Montag für werktags übernehmen"), this);
    btnMon2Fri->setObjectName(QStringLiteral("btnMon2Fri"));
    buttons->addWidget(btnMon2Sun);
    buttons->addWidget(btnMon2Fri);
    buttons->addStretch();
    page->addLayout(buttons);
    page->addStretch();
}
