// Pictures of the sound-effect board: the speaker beside its volume slider.
#include "draw.h"

#include <QPainterPath>

using namespace draw;

TESSIVA_DRAWING("volume/laba-nor.png", 32, 32, [](QPainter &p, const QRectF &r) {
    const qreal s = r.width();
    // The speaker: a box and its cone, in the accent gradient.
    const QPainterPath speaker = speakerOutline(r, 0.12, 0.28, 0.50, 0.38, 0.18);
    QLinearGradient g(QPointF(0, 0), QPointF(s, 0));
    g.setColorAt(0, color::coral);
    g.setColorAt(1, color::amber);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(speaker);
    // Two sound waves.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color::amber, s * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(s * 0.40, s * 0.32, s * 0.26, s * 0.36), -50 * 16, 100 * 16);
    p.setPen(QPen(color::coral.lighter(120), s * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(s * 0.38, s * 0.18, s * 0.48, s * 0.64), -55 * 16, 110 * 16);
});
