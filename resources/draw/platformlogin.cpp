// Pictures of the platform sign-in popup: one 133 by 28 row for each way of
// signing in (QQ, WeChat, platform account). The button draws its own text
// over the row, centred; the badge stands left of where the text begins.
#include "draw.h"

#include <QPainterPath>

using namespace draw;

namespace {

enum class Row { Top, Middle, Bottom };

const QRectF kBadge(13, 5, 18, 18);

void row(QPainter &p, const QRectF &r, Row place)
{
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, color::panel);
    g.setColorAt(1, color::night);
    p.fillRect(r, g);

    // The popup's frame: sides on every row, the top edge on the first row,
    // the bottom edge on the last; a separator between rows.
    p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), color::line);
    p.fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), color::line);
    if (place == Row::Top)
        p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), color::line);
    if (place == Row::Bottom) {
        p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), color::line);
    } else {
        QColor sep = color::line;
        p.fillRect(QRectF(r.left() + 10, r.bottom() - 1, r.width() - 20, 1), sep);
    }
}

// A round-bodied bird on a sky-blue disc.
void qqBadge(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color::sky);
    p.drawEllipse(kBadge);
    const QPointF c = kBadge.center();
    // Body and white belly.
    p.setBrush(QColor(0x1b, 0x1f, 0x2e));
    p.drawEllipse(QRectF(c.x() - 5, c.y() - 7, 10, 13.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(c.x() - 3.6, c.y() - 2.2, 7.2, 8));
    // Eyes.
    p.drawEllipse(QRectF(c.x() - 2.9, c.y() - 4.8, 2.2, 2.6));
    p.drawEllipse(QRectF(c.x() + 0.7, c.y() - 4.8, 2.2, 2.6));
    // Beak and scarf.
    p.setBrush(color::amber);
    QPainterPath beak;
    beak.moveTo(c.x() - 1.4, c.y() - 2.2);
    beak.lineTo(c.x() + 1.4, c.y() - 2.2);
    beak.lineTo(c.x(), c.y() - 0.6);
    beak.closeSubpath();
    p.drawPath(beak);
    p.setBrush(color::coral);
    p.drawRoundedRect(QRectF(c.x() - 4.6, c.y() - 1.2, 9.2, 1.8), 0.9, 0.9);
    // Feet.
    p.setBrush(color::amber);
    p.drawEllipse(QRectF(c.x() - 4.6, c.y() + 5.2, 3.8, 1.9));
    p.drawEllipse(QRectF(c.x() + 0.8, c.y() + 5.2, 3.8, 1.9));
}

void bubble(QPainter &p, const QRectF &body, bool tailLeft, const QColor &fill, const QColor &eyes)
{
    p.setBrush(fill);
    p.drawEllipse(body);
    QPainterPath tail;
    const qreal x
            = tailLeft ? body.left() + body.width() * 0.28 : body.right() - body.width() * 0.28;
    const qreal dx = tailLeft ? -1.8 : 1.8;
    tail.moveTo(x - 1.6, body.bottom() - 1.5);
    tail.lineTo(x + 1.6, body.bottom() - 1.2);
    tail.lineTo(x + dx, body.bottom() + 1.8);
    tail.closeSubpath();
    p.drawPath(tail);
    p.setBrush(eyes);
    const qreal ey = body.top() + body.height() * 0.42;
    const qreal r = qMax<qreal>(0.7, body.width() * 0.075);
    p.drawEllipse(QPointF(body.center().x() - body.width() * 0.2, ey), r, r);
    p.drawEllipse(QPointF(body.center().x() + body.width() * 0.2, ey), r, r);
}

// Two speech bubbles on a green disc.
void weChatBadge(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color::mint);
    p.drawEllipse(kBadge);
    const QPointF c = kBadge.center();
    const QColor green = color::mint.darker(115);
    bubble(p, QRectF(c.x() - 6.8, c.y() - 5.6, 9.6, 8), true, Qt::white, green);
    p.setPen(QPen(color::mint, 1.1));
    bubble(p, QRectF(c.x() - 1.6, c.y() - 1.4, 8.4, 7), false, QColor(0xe8, 0xfb, 0xf3), green);
}

// A person on a disc in the accent gradient.
void accountBadge(QPainter &p)
{
    QLinearGradient g(kBadge.topLeft(), kBadge.bottomRight());
    g.setColorAt(0, color::coral);
    g.setColorAt(1, color::amber);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(kBadge);
    p.save();
    QPainterPath clip;
    clip.addEllipse(kBadge.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setClipPath(clip);
    personGlyph(p, kBadge.adjusted(3, 1.5, -3, -1.5), Qt::white);
    p.restore();
}

} // namespace

TESSIVA_DRAWING("button/QQ.png", 133, 28, [](QPainter &p, const QRectF &r) {
    row(p, r, Row::Top);
    qqBadge(p);
});
TESSIVA_DRAWING("button/VX.png", 133, 28, [](QPainter &p, const QRectF &r) {
    row(p, r, Row::Middle);
    weChatBadge(p);
});
TESSIVA_DRAWING("button/Account.png", 133, 28, [](QPainter &p, const QRectF &r) {
    row(p, r, Row::Bottom);
    accountBadge(p);
});
