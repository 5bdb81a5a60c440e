// Pictures of the voice chat page: the two entry panes, the delay marks,
// the ranking's medals, trophy and separator, the camera box, the voice room
// banner, the password dialog's lock and the page's small controls.
#include "draw.h"

#include <QPainterPath>
#include <QRadialGradient>

using namespace draw;

namespace {

// Five fixed inks for this file: green and red for the two network-state marks, which also colour
// the camera body and its dot and the exit door; gold, silver and bronze for the three ranked
// medals, with gold also in the trophy.
const QColor kGreen(0x2e, 0xd5, 0x9f);
const QColor kRed(0xff, 0x4d, 0x5a);
const QColor kGold(0xff, 0xc8, 0x3d);
const QColor kSilver(0xc9, 0xd1, 0xdc);
const QColor kBronze(0xd9, 0x8b, 0x52);

// A glowing round mark: the network state.
void stateMark(QPainter &p, const QRectF &r, const QColor &c)
{
    // The halo's radius is half the width, so it reaches the square's edge. Below the 0.55 stop
    // the gradient pads with the first stop's colour. On a 16 px mark the halo is therefore solid
    // out to 4.4 px and fades to transparent at 8 px.
    QRadialGradient glow(r.center(), r.width() / 2);
    QColor halo = c;
    halo.setAlpha(110);
    glow.setColorAt(0.55, halo);
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(r);
    // The dot is inset by 22% on each side, so it keeps the middle 56%. A 16 px mark gives an 8.96
    // px dot from 3.52 to 12.48. Its gradient centre sits 1 px up and to the left, which puts the
    // lighter tint on the upper left.
    const QRectF dot = r.adjusted(r.width() * 0.22, r.height() * 0.22, -r.width() * 0.22,
                                  -r.height() * 0.22);
    QRadialGradient body(dot.center() - QPointF(1, 1), dot.width() / 2);
    body.setColorAt(0, c.lighter(150));
    body.setColorAt(1, c);
    p.setBrush(body);
    p.drawEllipse(dot);
}

// A medal: two ribbon tails above a disc with the rank.
void medal(QPainter &p, const QRectF &r, const QColor &metal, int rank)
{
    // The two ribbons are mirror images measured from the left and right edges. They use fixed
    // pixel heights (8 and 9) that do not scale with r. They are drawn before the disc, so the
    // disc covers their lower ends.
    const qreal w = r.width();
    QPainterPath ribbon;
    ribbon.moveTo(r.left() + w * 0.18, r.top());
    ribbon.lineTo(r.left() + w * 0.42, r.top());
    ribbon.lineTo(r.left() + w * 0.56, r.top() + 8);
    ribbon.lineTo(r.left() + w * 0.34, r.top() + 9);
    ribbon.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color::coral);
    p.drawPath(ribbon);
    QPainterPath ribbon2;
    ribbon2.moveTo(r.right() - w * 0.18, r.top());
    ribbon2.lineTo(r.right() - w * 0.42, r.top());
    ribbon2.lineTo(r.right() - w * 0.56, r.top() + 8);
    ribbon2.lineTo(r.right() - w * 0.34, r.top() + 9);
    ribbon2.closeSubpath();
    p.setBrush(color::amber);
    p.drawPath(ribbon2);

    // The disc is a w-by-w square at the bottom of r, inset half a pixel for its 1 px outline. For
    // the 17 x 21 medals it spans y 4.5 to 20.5, 16 px across, which leaves 4.5 px above it where
    // only the ribbons show.
    const QRectF disc(r.left() + 0.5, r.bottom() - w + 0.5, w - 1, w - 1);
    // The radius is width/1.6, which is 10 px for the 16 px disc. The centre is moved 2 px up and
    // left, so the lighter metal shows at the upper left and the darker metal reaches the
    // lower-right rim.
    QRadialGradient shine(disc.center() - QPointF(2, 2), disc.width() / 1.6);
    shine.setColorAt(0, metal.lighter(135));
    shine.setColorAt(1, metal.darker(115));
    p.setBrush(shine);
    p.setPen(QPen(metal.darker(140), 1));
    p.drawEllipse(disc);
    text(p, disc.adjusted(0, 0, 0, -0.5), QString::number(rank), QColor(0x4a, 0x33, 0x10), 10,
         true);
}

// A microphone standing on its foot.
void microphone(QPainter &p, const QPointF &c, qreal s, const QColor &ink)
{
    // The painter is saved and restored around the drawing, so the pen and brush set here do not
    // stay on the caller's painter.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // All sizes scale with s around c. The capsule runs from c.y - 0.5s to c.y + 0.06s, and its
    // corner radius is half its width, so both ends are round. With s = 34 it is 10.88 px wide and
    // 19.04 px tall.
    p.drawRoundedRect(QRectF(c.x() - s * 0.16, c.y() - s * 0.5, s * 0.32, s * 0.56), s * 0.16,
                      s * 0.16);
    p.setPen(QPen(ink, s * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree. The arc starts at 200 degrees and turns 140 degrees
    // counter-clockwise to 340, passing 270, so it forms the U-shaped cradle under the capsule.
    p.drawArc(QRectF(c.x() - s * 0.28, c.y() - s * 0.32, s * 0.56, s * 0.52), 200 * 16, 140 * 16);
    p.drawLine(QPointF(c.x(), c.y() + s * 0.2), QPointF(c.x(), c.y() + s * 0.38));
    p.drawLine(QPointF(c.x() - s * 0.16, c.y() + s * 0.4),
               QPointF(c.x() + s * 0.16, c.y() + s * 0.4));
    p.restore();
}

// Each wave is a pair of mirrored 80-degree arcs, one on the right (-40 to 40) and one on the left
// (140 to 220), both around c. The radius grows 9 px per wave from 'from', and the alpha drops by
// 45 from 170: four waves give 170, 125, 80 and 35.
void soundWaves(QPainter &p, const QPointF &c, qreal from, int count, const QColor &ink)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        QColor w = ink;
        w.setAlpha(170 - i * 45);
        p.setPen(QPen(w, 2, Qt::SolidLine, Qt::RoundCap));
        const qreal rad = from + i * 9;
        const QRectF arc(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad);
        p.drawArc(arc, -40 * 16, 80 * 16);
        p.drawArc(arc, 140 * 16, 80 * 16);
    }
}

// The entry panes' illustrations: a card with soft light and a badge.
void paneIllustration(QPainter &p, const QRectF &r, bool create)
{
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, QColor(0x30, 0x27, 0x3f));
    bg.setColorAt(1, QColor(0x22, 0x2a, 0x44));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, 10, 10);
    // Scattered seats around the badge.
    const QPointF c = r.center();
    // The five seats are spaced evenly between 36 px from either edge. For the 276 px panes the
    // step is (276 - 72) / 4 = 51, giving x offsets 36, 87, 138, 189 and 240. The centre is at
    // 138, so only i = 2 falls within 30 px of it and is skipped, which leaves four seats. Odd
    // seats sit 8 px higher.
    for (int i = 0; i < 5; ++i) {
        const qreal x = r.left() + 36 + i * (r.width() - 72) / 4;
        const qreal y = r.bottom() - 20 - ((i % 2) ? 8 : 0);
        if (qAbs(x - c.x()) < 30)
            continue;
        QColor seat = i % 2 ? color::sky : color::mint;
        seat.setAlpha(150);
        personGlyph(p, QRectF(x - 11, y - 22, 22, 22), seat);
    }
    // The waves are centred 6 px above the card's centre, which is also the badge's centre. Their
    // radii of 32, 41 and 50 all lie outside the badge's 26 px half-width.
    soundWaves(p, c - QPointF(0, 6), 32, 3, create ? color::amber : color::sky);
    const QRectF badge(c.x() - 26, c.y() - 32, 52, 52);
    if (create) {
        accentGradientFill(p, badge, 14);
    } else {
        QLinearGradient g(badge.topLeft(), badge.bottomRight());
        g.setColorAt(0, color::sky);
        g.setColorAt(1, QColor(0x6f, 0x5b, 0xff));
        p.setBrush(g);
        p.drawRoundedRect(badge, 14, 14);
    }
    // The microphone is moved 4 px left and 2 px down from the badge's centre, away from the
    // corner sign at the top right.
    microphone(p, badge.center() + QPointF(-4, 2), 34, Qt::white);
    // The corner sign: "+" to open a room, an arrow to step into one.
    const QRectF sign(badge.right() - 16, badge.top() - 6, 22, 22);
    p.setPen(QPen(QColor(0x1b, 0x1f, 0x2e), 2));
    p.setBrush(Qt::white);
    p.drawEllipse(sign);
    const QColor ink = create ? color::coral : color::sky;
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF s = sign.center();
    // For create, two 10 px strokes cross to make a plus. For join, a shaft and two strokes meet
    // at the tip 5 px right of the centre, making an arrow.
    if (create) {
        p.drawLine(s + QPointF(-5, 0), s + QPointF(5, 0));
        p.drawLine(s + QPointF(0, -5), s + QPointF(0, 5));
    } else {
        p.drawLine(s + QPointF(-5, 0), s + QPointF(5, 0));
        p.drawLine(s + QPointF(1, -4), s + QPointF(5, 0));
        p.drawLine(s + QPointF(1, 4), s + QPointF(5, 0));
    }
}

// State 1 is a filled gradient with a tick and returns early. Every other value gets the outlined
// box, and only 2 swaps in the dimmer colours, so any value other than 1 and 2 is drawn as off.
void checkBox(QPainter &p, const QRectF &r, int state) // 0 off, 1 on, 2 disabled
{
    const QRectF box = r.adjusted(1, 1, -1, -1);
    if (state == 1) {
        accentGradientFill(p, box, 3);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        // On a 16 px image the box is 1..15, so the tick runs from (4, 8) down to (7, 11.5) and up
        // to (12, 4.5).
        tick.moveTo(box.left() + 3, box.center().y());
        tick.lineTo(box.left() + 6, box.bottom() - 3.5);
        tick.lineTo(box.right() - 3, box.top() + 3.5);
        p.drawPath(tick);
        return;
    }
    p.setPen(QPen(state == 2 ? QColor(0x2e, 0x33, 0x48) : color::muted, 1.2));
    p.setBrush(state == 2 ? QColor(0x20, 0x24, 0x3a) : color::night);
    // The outline is inset a further half pixel, inside the 1 px margin already taken.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

} // namespace

TESSIVA_DRAWING("chat/green.png", 16, 16,
                [](QPainter &p, const QRectF &r) { stateMark(p, r, kGreen); });

TESSIVA_DRAWING("chat/red.png", 16, 16,
                [](QPainter &p, const QRectF &r) { stateMark(p, r, kRed); });

// The separator fades from transparent over the first and last 15% of its length, about 102 px at
// each end of the 683 px line, and is fully line-coloured in between.
TESSIVA_DRAWING("chat/line.png", 683, 1, [](QPainter &p, const QRectF &r) {
    QLinearGradient g(r.topLeft(), r.topRight());
    QColor edge = color::line;
    edge.setAlpha(0);
    g.setColorAt(0, edge);
    g.setColorAt(0.15, color::line);
    g.setColorAt(0.85, color::line);
    g.setColorAt(1, edge);
    p.fillRect(r, g);
});

TESSIVA_DRAWING("chat/rank_1.png", 17, 21,
                [](QPainter &p, const QRectF &r) { medal(p, r, kGold, 1); });
TESSIVA_DRAWING("chat/rank_2.png", 17, 21,
                [](QPainter &p, const QRectF &r) { medal(p, r, kSilver, 2); });
TESSIVA_DRAWING("chat/rank_3.png", 17, 21,
                [](QPainter &p, const QRectF &r) { medal(p, r, kBronze, 3); });

// The handles are half-ellipses, 6 x 7 px, one on each side: the left arc covers 90 to 270 degrees
// and the right arc covers -90 to 90.
TESSIVA_DRAWING("chat/trophy.png", 20, 20, [](QPainter &p, const QRectF &r) {
    p.setPen(QPen(kGold, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(r.left() + 1.5, r.top() + 3, 6, 7), 90 * 16, 180 * 16);
    p.drawArc(QRectF(r.right() - 7.5, r.top() + 3, 6, 7), -90 * 16, 180 * 16);
    // The cup is 11 px wide at y 2 and curves in to a point at the centre, 13 px down. The stem
    // starts at 12.5, so it overlaps the cup's point and the two join. The 10 x 3 base sits 4 px
    // above the bottom.
    QPainterPath cup;
    cup.moveTo(r.left() + 4.5, r.top() + 2);
    cup.lineTo(r.right() - 4.5, r.top() + 2);
    cup.cubicTo(r.right() - 4.5, r.top() + 10, r.center().x() + 3, r.top() + 13, r.center().x(),
                r.top() + 13);
    cup.cubicTo(r.center().x() - 3, r.top() + 13, r.left() + 4.5, r.top() + 10, r.left() + 4.5,
                r.top() + 2);
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, kGold.lighter(120));
    g.setColorAt(1, color::amber);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(cup);
    p.drawRect(QRectF(r.center().x() - 1.2, r.top() + 12.5, 2.4, 3.5));
    p.drawRoundedRect(QRectF(r.center().x() - 5, r.bottom() - 4, 10, 3), 1, 1);
});

TESSIVA_DRAWING("chat/create.png", 276, 104,
                [](QPainter &p, const QRectF &r) { paneIllustration(p, r, true); });
TESSIVA_DRAWING("chat/join.png", 276, 104,
                [](QPainter &p, const QRectF &r) { paneIllustration(p, r, false); });

// The lens circle at (26, 27) is the centre of the 44 x 34 body, which spans x 4..48 and y 10..44.
// The lens trapezoid opens from 10 px tall at x 50 to 30 px tall at x 68.
TESSIVA_DRAWING("chat/camera.png", 72, 52, [](QPainter &p, const QRectF &r) {
    QColor ink = kGreen;
    ink.setAlpha(200);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(r.left() + 4, r.top() + 10, 44, 34), 7, 7);
    QPainterPath lens;
    lens.moveTo(r.left() + 50, r.top() + 22);
    lens.lineTo(r.right() - 4, r.top() + 12);
    lens.lineTo(r.right() - 4, r.bottom() - 10);
    lens.lineTo(r.left() + 50, r.top() + 32);
    lens.closeSubpath();
    p.drawPath(lens);
    p.setBrush(QColor(0x20, 0x25, 0x3a));
    p.drawEllipse(QPointF(r.left() + 26, r.top() + 27), 9, 9);
    p.setBrush(ink.lighter(130));
    p.drawEllipse(QPointF(r.left() + 26, r.top() + 27), 4.5, 4.5);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(r.left() + 12, r.top() + 4), 3.5, 3.5);
});

TESSIVA_DRAWING("chat/lock.png", 40, 40, [](QPainter &p, const QRectF &r) {
    const QRectF badge = r.adjusted(1, 1, -1, -1);
    accentGradientFill(p, badge, 10);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The shackle is the upper half of a 13 x 14 ellipse, with its ends at y 15. The two legs
    // extend the ends to y 18, and the body starting at y 17 covers that joint.
    p.drawArc(QRectF(r.center().x() - 6.5, r.top() + 8, 13, 14), 0, 180 * 16);
    p.drawLine(QPointF(r.center().x() - 6.5, r.top() + 15),
               QPointF(r.center().x() - 6.5, r.top() + 18));
    p.drawLine(QPointF(r.center().x() + 6.5, r.top() + 15),
               QPointF(r.center().x() + 6.5, r.top() + 18));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(r.center().x() - 10, r.top() + 17, 20, 15), 3, 3);
    p.setBrush(color::coral);
    // The keyhole is a 2.4 px circle at y 23.5 with a 2 x 4.5 slot below it, both in coral on the
    // white body.
    p.drawEllipse(QPointF(r.center().x(), r.top() + 23.5), 2.4, 2.4);
    p.drawRect(QRectF(r.center().x() - 1, r.top() + 24, 2, 4.5));
});

TESSIVA_DRAWING("chat/exit.png", 18, 18, [](QPainter &p, const QRectF &r) {
    p.setPen(QPen(kRed, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath door;
    door.moveTo(r.left() + 9, r.top() + 2.5);
    door.lineTo(r.left() + 2.5, r.top() + 2.5);
    door.lineTo(r.left() + 2.5, r.bottom() - 2.5);
    door.lineTo(r.left() + 9, r.bottom() - 2.5);
    p.drawPath(door);
    // The door is a bracket open on the right. The arrow's shaft runs from x 7 to 16, and its two
    // head strokes reach back 4 px at 4 px above and below the shaft.
    p.drawLine(QPointF(r.left() + 7, r.center().y()), QPointF(r.right() - 2, r.center().y()));
    p.drawLine(QPointF(r.right() - 6, r.center().y() - 4), QPointF(r.right() - 2, r.center().y()));
    p.drawLine(QPointF(r.right() - 6, r.center().y() + 4), QPointF(r.right() - 2, r.center().y()));
});

TESSIVA_DRAWING("chat/check_on.png", 16, 16,
                [](QPainter &p, const QRectF &r) { checkBox(p, r, 1); });
TESSIVA_DRAWING("chat/check_off.png", 16, 16,
                [](QPainter &p, const QRectF &r) { checkBox(p, r, 0); });
TESSIVA_DRAWING("chat/check_disabled.png", 16, 16,
                [](QPainter &p, const QRectF &r) { checkBox(p, r, 2); });

TESSIVA_DRAWING("chat/arrow_down.png", 10, 6, [](QPainter &p, const QRectF &r) {
    p.setPen(QPen(color::muted, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The chevron's two strokes go from (1, 1) and (9, 1) down to (5, 5), staying 1 px inside the
    // 10 x 6 image.
    p.drawLine(QPointF(r.left() + 1, r.top() + 1), QPointF(r.center().x(), r.bottom() - 1));
    p.drawLine(QPointF(r.right() - 1, r.top() + 1), QPointF(r.center().x(), r.bottom() - 1));
});

// The voice room's stage: night sky with warm light, a row of soft stage
// lights and sound waves on both sides.
TESSIVA_DRAWING("chat/room_banner.png", 729, 220, [](QPainter &p, const QRectF &r) {
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(0x2b, 0x23, 0x3d));
    sky.setColorAt(1, QColor(0x1e, 0x24, 0x3a));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(r, 12, 12);
    // The four lights are centred on the top edge at x 90, 273, 456 and 639, alternating coral and
    // amber, each with radius 150. Each one is filled through the same rounded rectangle, so the
    // glow keeps the banner's rounded corners.
    for (int i = 0; i < 4; ++i) {
        QRadialGradient light(QPointF(r.left() + 90 + i * 183, r.top()), 150);
        QColor c = i % 2 ? color::amber : color::coral;
        c.setAlpha(46);
        light.setColorAt(0, c);
        light.setColorAt(1, Qt::transparent);
        p.setBrush(light);
        p.drawRoundedRect(r, 12, 12);
    }
    // The waves sit 70 px in from each side and 20 px below the middle, with radii 16, 25, 34 and
    // 43.
    soundWaves(p, QPointF(r.left() + 70, r.center().y() + 20), 16, 4, color::coral);
    soundWaves(p, QPointF(r.right() - 70, r.center().y() + 20), 16, 4, color::amber);
    // The floor gradient runs over the bottom 50 px, from transparent night to night at alpha 170.
    // Everything above that band takes the transparent first stop.
    QLinearGradient floor(QPointF(0, r.bottom() - 50), QPointF(0, r.bottom()));
    QColor f = color::night;
    f.setAlpha(0);
    floor.setColorAt(0, f);
    f.setAlpha(170);
    floor.setColorAt(1, f);
    p.setBrush(floor);
    p.drawRoundedRect(r, 12, 12);
    p.setPen(QPen(color::line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
});
