// Pictures of the popularity page (the protocol tab's background and its
// start button) and of the treasure-dig ranking (the currency sign).
#include "draw.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

using namespace draw;

namespace {

// A dark panel with a warm glow in its upper right corner and a faint flame,
// the page's mark, drawn large behind the controls.
void protocolBackground(QPainter &p, const QRectF &r)
{
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0, color::panel);
    base.setColorAt(1, color::night);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawRoundedRect(r, 8, 8);

    // The glow centre sits 18% in from the right and 30% down, radius three quarters of the
    // height: for 624 by 377, centre (511.68, 113.1) and radius 282.75.
    QRadialGradient glow(QPointF(r.right() - r.width() * 0.18, r.top() + r.height() * 0.30),
                         r.height() * 0.75);
    QColor warm = color::coral;
    warm.setAlpha(46);
    glow.setColorAt(0, warm);
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(glow);
    // Drawn as the same rounded rectangle so the glow stops at the panel's corners.
    p.drawRoundedRect(r, 8, 8);

    // The flame.
    const qreal s = r.height() * 0.52;
    // With height 377, s is 196.04; the box sits 1.25 s from the right and bottom, leaving a
    // quarter s of margin. The curves use the same fractions as the navigation buttons' flame
    // glyph.
    const QRectF f(r.right() - s * 1.25, r.bottom() - s * 1.25, s, s);
    QPainterPath flame;
    flame.moveTo(f.center().x(), f.top());
    flame.cubicTo(f.left() + s * 0.95, f.top() + s * 0.36, f.left() + s * 0.92, f.bottom(),
                  f.center().x(), f.bottom());
    flame.cubicTo(f.left() + s * 0.08, f.bottom(), f.left() + s * 0.05, f.top() + s * 0.50,
                  f.left() + s * 0.32, f.top() + s * 0.30);
    flame.cubicTo(f.left() + s * 0.34, f.top() + s * 0.46, f.left() + s * 0.42, f.top() + s * 0.52,
                  f.left() + s * 0.46, f.top() + s * 0.50);
    flame.cubicTo(f.left() + s * 0.40, f.top() + s * 0.30, f.left() + s * 0.46, f.top() + s * 0.12,
                  f.center().x(), f.top());
    // Alphas 40 and 28 keep the flame faint behind the controls.
    QLinearGradient fire(f.bottomLeft(), f.topRight());
    QColor a = color::coral;
    QColor b = color::amber;
    a.setAlpha(40);
    b.setAlpha(28);
    fire.setColorAt(0, a);
    fire.setColorAt(1, b);
    p.setBrush(fire);
    p.drawPath(flame);

    // A thin frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color::line, 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// kind 0 is the normal accent fill, 1 the same lightened by 14 (factor 114), 2 a panel-coloured
// pill with a line border and no accent.
void startButton(QPainter &p, const QRectF &r, int kind)
{
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (kind == 2) {
        roundedFill(p, box, 15, color::panel);
        p.setPen(QPen(color::line, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 15, 15);
        return;
    }
    accentGradientFill(p, box, 15, kind == 1 ? 14 : 0);
}

// A gold coin with the currency sign.
void coin(QPainter &p, const QRectF &r)
{
    // The half-pixel inset keeps the 1-pixel outline fully inside the 16-pixel image.
    const QRectF c = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gold(c.topLeft(), c.bottomRight());
    gold.setColorAt(0, QColor(0xff, 0xe0, 0x5a));
    gold.setColorAt(1, QColor(0xf0, 0xa8, 0x00));
    p.setPen(QPen(QColor(0xc8, 0x86, 0x00), 1));
    p.setBrush(gold);
    p.drawEllipse(c);
    text(p, c.adjusted(0, -0.5, 0, 0), QStringLiteral("¥"), QColor(0x7a, 0x4a, 0x00), 11, true);
}

} // namespace

// A plain function fits PaintFn directly; the start buttons need lambdas to pass their kind.
TESSIVA_DRAWING("popular/protocol_bkg.png", 624, 377, protocolBackground);
TESSIVA_DRAWING("popular/start_button.png", 110, 30,
                [](QPainter &p, const QRectF &r) { startButton(p, r, 0); });
TESSIVA_DRAWING("popular/start_button_h.png", 110, 30,
                [](QPainter &p, const QRectF &r) { startButton(p, r, 1); });
TESSIVA_DRAWING("popular/start_button_d.png", 110, 30,
                [](QPainter &p, const QRectF &r) { startButton(p, r, 2); });
TESSIVA_DRAWING("wbbd/rmb.png", 16, 16, coin);
