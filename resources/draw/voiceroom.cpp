// Pictures of the voice room's seats: the playback and microphone buttons in
// their on and off looks, the volume handle and the seat clock.
#include "draw.h"

#include <QPainterPath>

using namespace draw;

namespace {

// Inks for the two looks: kOn for on buttons, the volume handle and the clock; kOff for off
// buttons, where the icon body uses kOff lightened.
const QColor kOn(0x37, 0xaa, 0xf9);
const QColor kOff(0x6b, 0x72, 0x8c);

// A round button ground with a faint ring.
void buttonGround(QPainter &p, const QRectF &r, const QColor &ink)
{
    // The fill is the ink at alpha 40, with a 1.2 px ring in full ink. The 0.8 px inset keeps the
    // ring inside the image.
    QColor fill = ink;
    fill.setAlpha(40);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(fill);
    p.drawEllipse(r.adjusted(0.8, 0.8, -0.8, -0.8));
}

void slash(QPainter &p, const QRectF &r)
{
    // The slash runs corner to corner between 22% and 78% of the size, which on a 20 px button is
    // from (4.4, 4.4) to (15.6, 15.6). It is drawn last, over the icon.
    p.setPen(QPen(QColor(0xff, 0x5f, 0x6d), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + r.width() * 0.22, r.top() + r.height() * 0.22),
               QPointF(r.right() - r.width() * 0.22, r.bottom() - r.height() * 0.22));
}

void speaker(QPainter &p, const QRectF &r, bool on)
{
    // Antialiasing is switched on here and left on for the painter afterwards.
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = on ? kOn : kOff;
    buttonGround(p, r, ink);
    const qreal s = r.width();
    const QPainterPath body = speakerOutline(r, 0.22, 0.34, 0.52, 0.40, 0.25);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : kOff.lighter(140));
    p.drawPath(body);
    if (on) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap));
        const QPointF c(r.left() + s * 0.50, r.center().y());
        // The waves are right-facing quarter arcs around x = 0.5s, with radii 0.16s and 0.28s,
        // which is 3.2 and 5.6 px on a 20 px button.
        for (int i = 1; i <= 2; ++i) {
            const qreal rad = s * 0.12 * i + s * 0.04;
            p.drawArc(QRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad), -45 * 16, 90 * 16);
        }
    } else {
        slash(p, r);
    }
}

void microphone(QPainter &p, const QRectF &r, bool on)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = on ? kOn : kOff;
    buttonGround(p, r, ink);
    const qreal s = r.width();
    const QPointF c = r.center();
    const QColor body = on ? QColor(Qt::white) : kOff.lighter(140);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    // On 20 px the capsule is 4.4 x 7.6 px with fully rounded ends. The cradle arc turns from 200
    // to 340 degrees under it, and a short stem drops below.
    p.drawRoundedRect(QRectF(c.x() - s * 0.11, c.y() - s * 0.30, s * 0.22, s * 0.38), s * 0.11,
                      s * 0.11);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(body, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(c.x() - s * 0.2, c.y() - s * 0.18, s * 0.4, s * 0.36), 200 * 16, 140 * 16);
    p.drawLine(QPointF(c.x(), c.y() + s * 0.18), QPointF(c.x(), c.y() + s * 0.3));
    if (!on)
        slash(p, r);
}

} // namespace

TESSIVA_DRAWING("chat/ysq_on.png", 20, 20,
                [](QPainter &p, const QRectF &r) { speaker(p, r, true); });
TESSIVA_DRAWING("chat/ysq_off.png", 20, 20,
                [](QPainter &p, const QRectF &r) { speaker(p, r, false); });
TESSIVA_DRAWING("chat/mkf_on.png", 20, 20,
                [](QPainter &p, const QRectF &r) { microphone(p, r, true); });
TESSIVA_DRAWING("chat/mkf_off.png", 20, 20,
                [](QPainter &p, const QRectF &r) { microphone(p, r, false); });

TESSIVA_DRAWING("chat/volumn.png", 12, 12, [](QPainter &p, const QRectF &r) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kOn, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
});

TESSIVA_DRAWING("chat/clock.png", 15, 15, [](QPainter &p, const QRectF &r) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kOn, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    const QPointF c = r.center();
    p.setPen(QPen(kOn, 1.3, Qt::SolidLine, Qt::RoundCap));
    // The minute hand points up to 26% of the height and the hour hand points right to 72% of the
    // width, which shows three o'clock.
    p.drawLine(c, QPointF(c.x(), r.top() + r.height() * 0.26));
    p.drawLine(c, QPointF(r.left() + r.width() * 0.72, c.y()));
});
