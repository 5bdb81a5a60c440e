// Pictures of the tool pages: the CPU plug-in's chip and the download arrow
// of the auxiliary-tools page, and the band behind its title.
#include "draw.h"

#include <QLinearGradient>
#include <QPainterPath>

using namespace draw;

namespace {

QPen roundPen(const QColor &c, qreal width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

// A processor chip with its pins and a lightning bolt: the CPU plug-in.
TESSIVA_DRAWING("pages/cpu_plugin.png", 56, 56, [](QPainter &p, const QRectF &r) {
    const qreal s = r.width();
    const QRectF body(s * 0.20, s * 0.20, s * 0.60, s * 0.60);
    // Pins on all four sides.
    p.setPen(roundPen(color::muted, s * 0.045));
    for (int i = 0; i < 4; ++i) {
        const qreal at = body.left() + body.width() * (0.17 + 0.22 * i);
        p.drawLine(QPointF(at, s * 0.08), QPointF(at, body.top()));
        p.drawLine(QPointF(at, body.bottom()), QPointF(at, s * 0.92));
        p.drawLine(QPointF(s * 0.08, at), QPointF(body.left(), at));
        p.drawLine(QPointF(body.right(), at), QPointF(s * 0.92, at));
    }
    accentGradientFill(p, body, s * 0.10);
    roundedFill(p, body.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08), s * 0.06,
                color::night);
    QPainterPath bolt;
    bolt.moveTo(s * 0.54, s * 0.32);
    bolt.lineTo(s * 0.40, s * 0.52);
    bolt.lineTo(s * 0.50, s * 0.52);
    bolt.lineTo(s * 0.46, s * 0.68);
    bolt.lineTo(s * 0.61, s * 0.46);
    bolt.lineTo(s * 0.51, s * 0.46);
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color::amber);
    p.drawPath(bolt);
});

// A download arrow over a tray, for the extension download.
TESSIVA_DRAWING("pages/download.png", 18, 18, [](QPainter &p, const QRectF &r) {
    const qreal s = r.width();
    p.setPen(roundPen(color::text, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(s * 0.5, s * 0.10), QPointF(s * 0.5, s * 0.62));
    p.drawLine(QPointF(s * 0.28, s * 0.42), QPointF(s * 0.5, s * 0.64));
    p.drawLine(QPointF(s * 0.72, s * 0.42), QPointF(s * 0.5, s * 0.64));
    QPainterPath tray;
    tray.moveTo(s * 0.12, s * 0.66);
    tray.lineTo(s * 0.12, s * 0.88);
    tray.lineTo(s * 0.88, s * 0.88);
    tray.lineTo(s * 0.88, s * 0.66);
    p.drawPath(tray);
});

// The band behind the page's title: panel colour with a soft accent glow at
// the left and a thin accent line at the bottom.
TESSIVA_DRAWING("pages/tools_band.png", 1100, 84, [](QPainter &p, const QRectF &r) {
    roundedFill(p, r, 10, color::panel);
    QLinearGradient glow(r.topLeft(), r.topRight());
    QColor start = color::coral;
    start.setAlpha(70);
    QColor end = color::coral;
    end.setAlpha(0);
    glow.setColorAt(0, start);
    glow.setColorAt(0.45, end);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(r, 10, 10);
    QLinearGradient line(r.topLeft(), r.topRight());
    line.setColorAt(0, color::coral);
    line.setColorAt(1, color::amber);
    p.setBrush(line);
    p.drawRect(QRectF(r.left() + 10, r.bottom() - 3, r.width() - 20, 3));
});
