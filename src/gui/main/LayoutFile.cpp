/*
 * Stores the main window's layout in a small XML file and applies or collects it. The layout holds
 * the geometry, the maximized flag, the active tab page by object name, and two header states kept
 * as base64. Restoring prefers the user's configuration and falls back to the installation's file.
 * Saving writes to the user's configuration only. Bad geometry, bad base64 or an XML error rejects
 * the whole file, so a half-read layout is never applied.
 */
#include "gui/main/LayoutFile.h"

#include "gui/common/UserConfiguration.h"
#include "gui/views/RecordView.h"
#include "persist/InstallDir.h"
#include "persist/Log.h"
#include "persist/Text.h"

#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace fs = std::filesystem;

// The file:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <QuarnelLayout version="1">
//     <TZeiterfassung_Mainform>
//       <Geometry Left="100" Top="80" Width="1100" Height="650" Maximized="0"/>
//       <PageControl1 ActivePage="TabSheet3"/>
//       <Header View="ScanTree">base64</Header>
//       <Header View="BuchTree">base64</Header>
//     </TZeiterfassung_Mainform>
//   </QuarnelLayout>

namespace {

const QString RootElement = QStringLiteral("QuarnelLayout");
const QString FormElement = QStringLiteral("TZeiterfassung_Mainform");

// Any invalid base64 character fails the whole value. Surrounding whitespace in the element text
// is ignored.
std::optional<QByteArray> Base64(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

fs::path LayoutFilePath(const fs::path& dir)
{
    // The file name is the program file's stem with ".xml", so a program file "x.exe" gives
    // dir/"x.xml".
    return dir / (ExecutablePath().stem().string() + ".xml");
}

std::optional<TWindowLayout> ReadLayoutFile(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&in);
    TWindowLayout layout;
    // The document element must be the root element, otherwise nothing is read.
    if (!xml.readNextStartElement() || xml.name() != RootElement)
        return std::nullopt;
    while (xml.readNextStartElement()) {
        // Other elements are skipped with their children, so a nested "Geometry" elsewhere is
        // never taken.
        if (xml.name() != FormElement) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("Geometry")) {
                QXmlStreamAttributes a = xml.attributes();
                // Each toInt reports its own success. A missing attribute yields an empty value,
                // which fails.
                bool ok[4];
                QRect rect(a.value(QLatin1String("Left")).toInt(&ok[0]),
                           a.value(QLatin1String("Top")).toInt(&ok[1]),
                           a.value(QLatin1String("Width")).toInt(&ok[2]),
                           a.value(QLatin1String("Height")).toInt(&ok[3]));
                // A non-number, a zero width or a negative height rejects the whole file, not just
                // the geometry.
                if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || rect.width() <= 0 || rect.height() <= 0)
                    return std::nullopt;
                layout.Geometry = rect;
                // Only the exact text "1" means maximized, and anything else or a missing
                // attribute means not maximized.
                layout.Maximized = a.value(QLatin1String("Maximized")) == QLatin1String("1");
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("PageControl1")) {
                layout.ActivePage = xml.attributes().value(QLatin1String("ActivePage")).toString();
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("Header")) {
                QString view = xml.attributes().value(QLatin1String("View")).toString();
                // readElementText consumes the end tag, so this branch needs no
                // skipCurrentElement.
                auto value = Base64(xml.readElementText());
                if (!value)
                    return std::nullopt;
                // A header with an unknown View must still be valid base64, but its value is
                // dropped.
                if (view == QLatin1String("ScanTree"))
                    layout.ScanTreeHeader = *value;
                else if (view == QLatin1String("BuchTree"))
                    layout.BuchTreeHeader = *value;
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // A malformed document ends the loops early. This check turns that into no layout instead of a
    // partial one.
    if (xml.hasError())
        return std::nullopt;
    return layout;
}

bool WriteLayoutFile(const fs::path& file, const TWindowLayout& layout)
{
    // QSaveFile writes to a temporary file, and only commit replaces the target. Without commit
    // the old file stays.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(RootElement);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(FormElement);
    // An invalid geometry writes no Geometry element, so reading it back leaves Geometry invalid
    // and Restore keeps the default size.
    if (layout.Geometry.isValid()) {
        xml.writeEmptyElement(QStringLiteral("Geometry"));
        xml.writeAttribute(QStringLiteral("Left"), QString::number(layout.Geometry.x()));
        xml.writeAttribute(QStringLiteral("Top"), QString::number(layout.Geometry.y()));
        xml.writeAttribute(QStringLiteral("Width"), QString::number(layout.Geometry.width()));
        xml.writeAttribute(QStringLiteral("Height"), QString::number(layout.Geometry.height()));
        xml.writeAttribute(QStringLiteral("Maximized"),
                           layout.Maximized ? QStringLiteral("1") : QStringLiteral("0"));
    }
    xml.writeEmptyElement(QStringLiteral("PageControl1"));
    xml.writeAttribute(QStringLiteral("ActivePage"), layout.ActivePage);
    // Both headers are written on every save, empty states included.
    for (const auto& [view, state] :
         {std::pair{QStringLiteral("ScanTree"), layout.ScanTreeHeader},
          std::pair{QStringLiteral("BuchTree"), layout.BuchTreeHeader}}) {
        xml.writeStartElement(QStringLiteral("Header"));
        xml.writeAttribute(QStringLiteral("View"), view);
        xml.writeCharacters(QString::fromLatin1(state.toBase64()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // commit runs only when the writer reported no error. Otherwise the temporary file is
    // discarded.
    return !xml.hasError() && out.commit();
}

void RestoreWindowLayout(const fs::path& file, QMainWindow& window, QTabWidget& pages,
                         TRecordView& scans, TRecordView& bookings)
{
    // The default width is the least of 90 % of the screen, the bookings' scaled width of 1000
    // plus 80, and MaxDefaultWidth. On a screen with 1920×1040 available and ScaledWidth 1000,
    // that is the least of 1728, 1080 and MaxDefaultWidth.
    QRect available = window.screen()->availableGeometry();
    QSize size(
        std::min({available.width() * 9 / 10, bookings.ScaledWidth(1000) + 80, MaxDefaultWidth}),
        std::min({available.height() * 9 / 10, 700, MaxDefaultHeight}));
    // The window is never made smaller than its layout's minimum size hint.
    window.resize(size.expandedTo(window.minimumSizeHint()));
    window.move(available.center() - window.rect().center());
    // The user's own layout; the installation's file is the start of a
    // user who has none yet.
    std::optional<TWindowLayout> layout = ReadUserLayout();
    // The installation's file is read only when the user has no layout.
    if (!layout)
        layout = ReadLayoutFile(file);
    // The default geometry set above stays. Only the columns need their defaults.
    if (!layout) {
        scans.ApplyDefaultColumns();
        bookings.ApplyDefaultColumns();
        return;
    }
    if (layout->Geometry.isValid()) {
        const QRect& rect = layout->Geometry;
        bool visible = false;
        // It is enough that the saved rectangle touches one screen's available area. Otherwise
        // only the size is taken, and the centred position stays.
        for (QScreen* screen : QGuiApplication::screens())
            visible = visible || screen->availableGeometry().intersects(rect);
        if (visible)
            window.setGeometry(rect);
        else
            window.resize(rect.size());
        // The normal geometry is set first, so that leaving the maximized state returns to the
        // saved rectangle.
        if (layout->Maximized)
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
    // findChild searches all descendants by name. indexOf keeps a nested widget of the same name
    // from being taken as a page.
    if (auto* page = pages.findChild<QWidget*>(layout->ActivePage);
        page && pages.indexOf(page) >= 0)
        pages.setCurrentWidget(page);
    scans.RestoreHeaderState(layout->ScanTreeHeader);
    bookings.RestoreHeaderState(layout->BuchTreeHeader);
}

void SaveWindowLayout(const QMainWindow& window, const QTabWidget& pages, const TRecordView& scans,
                      const TRecordView& bookings)
{
    TWindowLayout layout;
    // A maximized window stores its normal geometry, which Restore sets before maximizing again.
    layout.Geometry = window.isMaximized() ? window.normalGeometry() : window.geometry();
    layout.Maximized = window.isMaximized();
    // The page is stored by object name, which Restore looks up with findChild.
    layout.ActivePage = pages.currentWidget()->objectName();
    layout.ScanTreeHeader = scans.HeaderState();
    layout.BuchTreeHeader = bookings.HeaderState();
    // A failed write is only logged, and the window closes as usual.
    if (!WriteUserLayout(layout))
        Log("Fensterlayout nicht gespeichert: " + FromQ(UserConfiguration()->fileName()), ltInfo);
}
