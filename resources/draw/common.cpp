// Pictures shared by every window: the logo, the title band and its buttons,
// and the large action button.
#include "draw.h"

#include <QPainterPath>

using namespace draw;

namespace {

// The logo: a rounded tile in the accent gradient with a play mark and two
// broadcast arcs.
void logo(QPainter &p, const QRectF &r)
{
    const qreal s = r.width();
    accentGradientFill(p, r.adjusted(s * 0.02, s * 0.02, -s * 0.02, -s * 0.02), s * 0.24);
    QPainterPath play;
    play.moveTo(r.left() + s * 0.30, r.top() + s * 0.28);
    play.lineTo(r.left() + s * 0.30, r.top() + s * 0.72);
    play.lineTo(r.left() + s * 0.62, r.top() + s * 0.50);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(play);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, qMax<qreal>(1.2, s * 0.07), Qt::SolidLine, Qt::RoundCap));
    const QPointF c(r.left() + s * 0.56, r.top() + s * 0.50);
    for (qreal rad : {s * 0.16, s * 0.27}) {
        QRectF arc(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad);
        p.drawArc(arc, -40 * 16, 80 * 16);
    }
}

void titleButton(QPainter &p, const QRectF &r, bool hover, bool close)
{
    if (hover)
        p.fillRect(r, close ? color::coral : QColor(255, 255, 255, 40));
    const QPointF c = r.center();
    const QColor ink = hover ? Qt::white : color::text;
    if (close) {
        crossGlyph(p, QRectF(c.x() - 5, c.y() - 5, 10, 10), ink, 1.6);
    } else {
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - 6, c.y() + 1), QPointF(c.x() + 6, c.y() + 1));
    }
}

void actionButton(QPainter &p, const QRectF &r, int state) // 0 normal, 1 hover, 2 disabled
{
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (state == 2) {
        roundedFill(p, box, 3, QColor(0xb8, 0xbe, 0xcc));
        return;
    }
    accentGradientFill(p, box, 3, state == 1 ? 12 : 0);
}

} // namespace

TESSIVA_DRAWING("logo.ico", 64, 64, logo);
TESSIVA_DRAWING("logo.png", 256, 256, logo);
TESSIVA_DRAWING("bkg/logo_title.png", 23, 23, logo);

TESSIVA_DRAWING("bkg/main_head_bkg.png", 400, 30, [](QPainter &p, const QRectF &r) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, color::night);
    g.setColorAt(1, color::panel);
    p.fillRect(r, g);
    p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), color::line);
});

TESSIVA_DRAWING("button/close_n.png", 38, 30, [](QPainter &p, const QRectF &r) { titleButton(p, r, false, true); });
TESSIVA_DRAWING("button/close_h.png", 38, 30, [](QPainter &p, const QRectF &r) { titleButton(p, r, true, true); });
TESSIVA_DRAWING("button/min_n.png", 38, 30, [](QPainter &p, const QRectF &r) { titleButton(p, r, false, false); });
TESSIVA_DRAWING("button/min_h.png", 38, 30, [](QPainter &p, const QRectF &r) { titleButton(p, r, true, false); });

TESSIVA_DRAWING("bind/bind_button_n.png", 120, 36, [](QPainter &p, const QRectF &r) { actionButton(p, r, 0); });
TESSIVA_DRAWING("bind/bind_button_h.png", 120, 36, [](QPainter &p, const QRectF &r) { actionButton(p, r, 1); });
TESSIVA_DRAWING("bind/bind_button_d.png", 120, 36, [](QPainter &p, const QRectF &r) { actionButton(p, r, 2); });
