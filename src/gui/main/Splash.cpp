/*
 * Draws the program picture in coordinates that are fractions of a square's side, then uses it
 * twice: as the window icon at four pixmap sizes, and inside the splash window. The splash window
 * shows and paints itself at once, before the start-up goes on without returning to the event
 * loop.
 */
#include "gui/main/Splash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>
#include <numbers>

namespace {

const QColor Ink(52, 64, 84);
const QColor Accent(196, 120, 36);
const QColor Paper(248, 244, 228);

const char* const SplashText = "Datenbanken werden geladen ...";

} // namespace

void PaintQuarnelPicture(QPainter& painter, const QRectF& square)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = square.width();
    const QPointF origin = square.topLeft();
    // Maps fractions of the square's side to points, so the picture scales to any square; for a
    // 32-pixel square, at(0.5, 0.5) is origin + (16, 16).
    auto at = [&](qreal x, qreal y) { return origin + QPointF(x * s, y * s); };

    // The barcode behind the clock: bars of varying width.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    const qreal widths[] = {2, 1, 3, 1, 1, 2, 1, 3, 2, 1, 1, 2};
    qreal x = 0.04;
    // Only even indices draw a bar; odd ones leave a gap. After the first bar (2 × 0.018 = 0.036
    // wide at 0.04), x moves on to 0.04 + 0.036 + 0.022 = 0.098.
    for (size_t i = 0; i < std::size(widths); ++i) {
        qreal w = widths[i] * 0.018;
        if (i % 2 == 0)
            painter.drawRect(QRectF(at(x, 0.10), at(x + w, 0.62)));
        x += w + 0.022;
    }

    // The clock face in front, lower right.
    const QPointF centre = at(0.62, 0.58);
    const qreal radius = 0.34 * s;
    painter.setBrush(Paper);
    // Keeps the pen at least one pixel wide in small icons: for 16 pixels, 0.045 × 16 = 0.72 is
    // raised to 1.
    painter.setPen(QPen(Ink, std::max<qreal>(1.0, 0.045 * s)));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(Ink, std::max<qreal>(1.0, 0.025 * s), Qt::SolidLine, Qt::RoundCap));
    for (int hour = 0; hour < 12; ++hour) {
        // Each hour mark is 30 degrees on from the last. Using sin for x and −cos for y puts 0 at
        // the top and turns clockwise, since y grows downward.
        qreal angle = hour * std::numbers::pi / 6;
        QPointF dir(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + dir * radius * 0.78, centre + dir * radius * 0.9);
    }
    // Ten past eight: the start of a working day.
    auto hand = [&](qreal angle, qreal length, qreal width, const QColor& colour) {
        painter.setPen(QPen(colour, std::max<qreal>(1.0, width * s), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, centre + QPointF(std::sin(angle), -std::cos(angle)) * length);
    };
    // The hour hand stands at 8 + 10/60 hours, a sixth of the way from 8 to 9.
    hand((8 + 10.0 / 60) * std::numbers::pi / 6, radius * 0.5, 0.05, Ink);
    // 10 minutes × π/30 is 60 degrees, where 2 o'clock stands.
    hand(10 * std::numbers::pi / 30, radius * 0.75, 0.035, Ink);
    // The second hand stands at 40 seconds, 240 degrees.
    hand(40 * std::numbers::pi / 30, radius * 0.8, 0.015, Accent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Accent);
    painter.drawEllipse(centre, 0.03 * s, 0.03 * s);
    // Undoes the save above, so the caller's pen, brush and hints are as before.
    painter.restore();
}

QIcon QuarnelIcon()
{
    QIcon icon;
    // Several sizes let QIcon choose the nearest one for each place it is shown.
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        PaintQuarnelPicture(painter, QRectF(0, 0, size, size));
        // Ends painting before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

Tsplash::Tsplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Tsplash"));
    setAccessibleName(QString::fromUtf8(SplashText));
    setCursor(Qt::WaitCursor);
    setFixedSize(440, 250);
}

void Tsplash::ShowNow()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // Paints synchronously instead of waiting for a paint event.
    repaint();
    // Lets the window system map and draw the window, while excluding user input so that no click
    // is handled during start-up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tsplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Paper);
    painter.setPen(QPen(Ink, 2));
    // Shrinking the rect keeps the 2-pixel frame inside the widget.
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
    PaintQuarnelPicture(painter, QRectF(24, 24, 150, 150));

    QFont title = font();
    // The title is 2.2 times the widget's font, placed right of the 150-pixel picture (from x =
    // 190).
    title.setPointSizeF(title.pointSizeF() * 2.2);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Ink);
    painter.drawText(QRectF(190, 40, 230, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Quarnel"));
    QFont subtitle = font();
    painter.setFont(subtitle);
    painter.drawText(QRectF(192, 100, 230, 40), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Zeiterfassung"));

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(0, 195, width(), 30), Qt::AlignCenter, QString::fromUtf8(SplashText));
}
