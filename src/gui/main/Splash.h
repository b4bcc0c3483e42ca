#pragma once

#include <QIcon>
#include <QWidget>

class QPainter;

// The program's picture, drawn by code: a clock face beside a barcode,
// filling the given square.
void PaintQuarnelPicture(QPainter& painter, const QRectF& square);
// The picture as the windows' icon.
QIcon QuarnelIcon();

// The splash window of the start-up: borderless, always on top, centred on
// the screen, with the busy pointer, the picture and the bold text
// "Datenbanken werden geladen ...".
class Tsplash final : public QWidget
{
    Q_OBJECT
public:
    explicit Tsplash(QWidget* parent = nullptr);

    // Shows the window and paints it at once, before the start-up goes on
    // without returning to the event loop.
    void ShowNow();

protected:
    void paintEvent(QPaintEvent* event) override;
};
