// Pictures of the main window: the body and the left column, the panel
// headers, the room-id field, the panel buttons, and the ten navigation
// buttons, each with its own glyph in a normal and a highlighted state.
#include "draw.h"

#include <QPainterPath>
#include <QtMath>

using namespace draw;

namespace {

// Same width as bkg/main_left_bkg.png.
constexpr int kNavWidth = 187;
constexpr int kNavHeight = 43;
// Where the glyph of a navigation button sits (left of the button's text).
const QRectF kGlyphBox(34, 12.5, 18, 18);

QPen glyphPen(const QColor &c, qreal width = 1.6)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Robot head with antenna and eyes.
void robotGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    p.setPen(glyphPen(c));
    p.setBrush(Qt::NoBrush);
    // With the 18-pixel glyph box, s is 18 and the head spans x 2.16 to 15.84 and y 5.4 to 16.56,
    // leaving room above for the antenna.
    const QRectF head(r.left() + s * 0.12, r.top() + s * 0.30, s * 0.76, s * 0.62);
    p.drawRoundedRect(head, s * 0.16, s * 0.16);
    p.drawLine(QPointF(r.center().x(), head.top()), QPointF(r.center().x(), r.top() + s * 0.12));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The ball's centre at 0.08 with radius 0.08 puts its top exactly on r.top().
    p.drawEllipse(QPointF(r.center().x(), r.top() + s * 0.08), s * 0.08, s * 0.08);
    p.drawEllipse(QPointF(head.left() + s * 0.24, head.center().y() - s * 0.02), s * 0.08, s * 0.08);
    p.drawEllipse(QPointF(head.right() - s * 0.24, head.center().y() - s * 0.02), s * 0.08, s * 0.08);
    // Ears are 0.08 wide at the box edges; the head starts at 0.12, so each ear stands 0.04 clear
    // of it.
    p.drawRect(QRectF(r.left(), head.center().y() - s * 0.10, s * 0.08, s * 0.20));
    p.drawRect(QRectF(r.right() - s * 0.08, head.center().y() - s * 0.10, s * 0.08, s * 0.20));
}

// A monitor with a pulse line.
void realTimeGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    p.setPen(glyphPen(c));
    p.setBrush(Qt::NoBrush);
    const QRectF screen(r.left() + s * 0.04, r.top() + s * 0.10, s * 0.92, s * 0.66);
    p.drawRoundedRect(screen, s * 0.10, s * 0.10);
    p.drawLine(QPointF(r.left() + s * 0.30, r.bottom() - s * 0.04),
               QPointF(r.right() - s * 0.30, r.bottom() - s * 0.04));
    QPainterPath pulse;
    const qreal y = screen.center().y();
    pulse.moveTo(screen.left() + s * 0.10, y);
    pulse.lineTo(screen.left() + s * 0.30, y);
    // The pulse rises 0.20 above the screen's centre line, then drops 0.18 below it before
    // flattening out.
    pulse.lineTo(screen.left() + s * 0.40, y - s * 0.20);
    pulse.lineTo(screen.left() + s * 0.52, y + s * 0.18);
    pulse.lineTo(screen.left() + s * 0.62, y);
    pulse.lineTo(screen.right() - s * 0.10, y);
    p.drawPath(pulse);
}

// Three bars on a base line.
void historyGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    p.setPen(glyphPen(c));
    p.drawLine(QPointF(r.left(), r.bottom() - s * 0.02), QPointF(r.right(), r.bottom() - s * 0.02));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Bars start at 0.10, 0.40 and 0.70 of s, each 0.20 wide, and stand 0.12 above the bottom so a
    // gap shows over the base line. With s 18 the tallest is 14.04 high and its top sits 1.8 below
    // r.top(), inside the box.
    const qreal heights[] = {0.42, 0.78, 0.58};
    for (int i = 0; i < 3; ++i) {
        const qreal h = s * heights[i];
        p.drawRoundedRect(QRectF(r.left() + s * (0.10 + i * 0.30), r.bottom() - s * 0.12 - h,
                                 s * 0.20, h),
                          s * 0.04, s * 0.04);
    }
}

// A lightning bolt: the clash of two rooms.
void pkGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    QPainterPath bolt;
    bolt.moveTo(r.left() + s * 0.60, r.top());
    bolt.lineTo(r.left() + s * 0.16, r.top() + s * 0.56);
    bolt.lineTo(r.left() + s * 0.46, r.top() + s * 0.56);
    bolt.lineTo(r.left() + s * 0.36, r.bottom());
    bolt.lineTo(r.left() + s * 0.84, r.top() + s * 0.40);
    bolt.lineTo(r.left() + s * 0.54, r.top() + s * 0.40);
    bolt.closeSubpath();
    // The bolt is stroked as well as filled, so its outline grows by half the 1.0 pen width on
    // each side.
    p.setPen(glyphPen(c, 1.0));
    p.setBrush(c);
    p.drawPath(bolt);
}

// A flame.
void popularGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    QPainterPath flame;
    flame.moveTo(r.center().x(), r.top());
    // Four cubic segments: down the right side to the bottom centre, up the left side to a notch
    // at (0.32, 0.30), into the notch at (0.46, 0.50), then back up to the tip.
    flame.cubicTo(r.left() + s * 0.95, r.top() + s * 0.36, r.left() + s * 0.92, r.bottom(),
                  r.center().x(), r.bottom());
    flame.cubicTo(r.left() + s * 0.08, r.bottom(), r.left() + s * 0.05, r.top() + s * 0.50,
                  r.left() + s * 0.32, r.top() + s * 0.30);
    flame.cubicTo(r.left() + s * 0.34, r.top() + s * 0.46, r.left() + s * 0.42, r.top() + s * 0.52,
                  r.left() + s * 0.46, r.top() + s * 0.50);
    flame.cubicTo(r.left() + s * 0.40, r.top() + s * 0.30, r.left() + s * 0.46, r.top() + s * 0.12,
                  r.center().x(), r.top());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(flame);
    // Translucent black over the lower flame darkens whichever colour navButton passes, white or
    // muted, to form the core.
    QColor core = Qt::black;
    core.setAlpha(90);
    p.setBrush(core);
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - s * 0.22), s * 0.14, s * 0.18);
}

// A cut gem.
void treasureGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    // top is the gem's flat upper edge and girdle its widest row; the outline closes at a point
    // 0.04 above the bottom.
    const qreal top = r.top() + s * 0.14;
    const qreal girdle = r.top() + s * 0.40;
    QPainterPath gem;
    gem.moveTo(r.left() + s * 0.24, top);
    gem.lineTo(r.right() - s * 0.24, top);
    gem.lineTo(r.right(), girdle);
    gem.lineTo(r.center().x(), r.bottom() - s * 0.04);
    gem.lineTo(r.left(), girdle);
    gem.closeSubpath();
    p.setPen(glyphPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(gem);
    p.drawLine(QPointF(r.left(), girdle), QPointF(r.right(), girdle));
    p.drawLine(QPointF(r.left() + s * 0.36, girdle), QPointF(r.center().x(), r.bottom() - s * 0.04));
    p.drawLine(QPointF(r.right() - s * 0.36, girdle), QPointF(r.center().x(), r.bottom() - s * 0.04));
    p.drawLine(QPointF(r.left() + s * 0.24, top), QPointF(r.left() + s * 0.36, girdle));
    p.drawLine(QPointF(r.right() - s * 0.24, top), QPointF(r.right() - s * 0.36, girdle));
}

// Two links of a chain.
void chainGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    p.setPen(glyphPen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    // save and restore keep the translation and rotation from reaching later drawing on the same
    // painter.
    p.save();
    p.translate(r.center());
    // Turning by -45 degrees about the centre lays the links along the diagonal from lower left to
    // upper right.
    p.rotate(-45);
    const QRectF link(-s * 0.52, -s * 0.18, s * 0.58, s * 0.36);
    p.drawRoundedRect(link, s * 0.18, s * 0.18);
    // The first link spans x -0.52 to 0.06 of s and the second, moved by 0.46, spans -0.06 to
    // 0.52, so the pair is centred and the links overlap by 0.12.
    p.drawRoundedRect(link.translated(s * 0.46, 0), s * 0.18, s * 0.18);
    p.restore();
}

// A gear.
void toolsGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    const QPointF centre = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.save();
    p.translate(centre);
    // Eight teeth from radius 0.26 to 0.50, turned 45 degrees apart; eight turns make a full
    // circle. Their inner ends lie inside the ring's 0.34 radius, so teeth and ring join.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-s * 0.09, -s * 0.50, s * 0.18, s * 0.24), s * 0.03, s * 0.03);
        p.rotate(45);
    }
    p.restore();
    QPainterPath ring;
    ring.addEllipse(centre, s * 0.34, s * 0.34);
    ring.addEllipse(centre, s * 0.14, s * 0.14);
    // Odd-even filling leaves the inner 0.14 circle as a hole.
    ring.setFillRule(Qt::OddEvenFill);
    p.drawPath(ring);
}

// A speech bubble with three dots.
void contactGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    QPainterPath bubble;
    const QRectF body(r.left(), r.top() + s * 0.08, s, s * 0.66);
    bubble.addRoundedRect(body, s * 0.22, s * 0.22);
    QPainterPath tail;
    tail.moveTo(r.left() + s * 0.22, body.bottom() - s * 0.06);
    tail.lineTo(r.left() + s * 0.16, r.bottom());
    tail.lineTo(r.left() + s * 0.48, body.bottom() - s * 0.06);
    tail.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Uniting bubble and tail gives one outline, filled once.
    p.drawPath(bubble.united(tail));
    QColor dot = Qt::black;
    dot.setAlpha(110);
    p.setBrush(dot);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(body.center().x() + i * s * 0.24, body.center().y()), s * 0.07,
                      s * 0.07);
}

// A microphone on its stand.
void micGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal s = r.width();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Radius 0.18 is half the 0.36 width, so the capsule's ends are full half-circles.
    p.drawRoundedRect(QRectF(r.center().x() - s * 0.18, r.top(), s * 0.36, s * 0.60), s * 0.18,
                      s * 0.18);
    p.setPen(glyphPen(c));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(r.center().x() - s * 0.32, r.top() + s * 0.14, s * 0.64, s * 0.58);
    // Qt angles run anticlockwise from three o'clock in sixteenths of a degree; starting at 180
    // and spanning 180 draws the lower half of the ellipse, the cradle below the capsule.
    p.drawArc(arc, 180 * 16, 180 * 16);
    // The stem hangs from the arc's lowest point, 0.72 of s down, to the foot line.
    p.drawLine(QPointF(r.center().x(), arc.bottom()), QPointF(r.center().x(), r.bottom() - s * 0.04));
    p.drawLine(QPointF(r.center().x() - s * 0.22, r.bottom() - s * 0.04),
               QPointF(r.center().x() + s * 0.22, r.bottom() - s * 0.04));
}

using GlyphFn = void (*)(QPainter &, const QRectF &, const QColor &);

// A navigation button: a quiet row with its glyph, or, highlighted, a warm
// wash from the left with the accent bar and a white glyph.
void navButton(QPainter &p, const QRectF &r, GlyphFn glyph, bool highlighted)
{
    // Coral at alpha 95 fades to amber at alpha 25 at three quarters of the width and to nothing
    // at the right edge, plus a 4-pixel accent bar at the left.
    if (highlighted) {
        QLinearGradient wash(r.topLeft(), r.topRight());
        QColor warm = color::coral;
        warm.setAlpha(95);
        QColor fade = color::amber;
        fade.setAlpha(25);
        wash.setColorAt(0, warm);
        wash.setColorAt(0.75, fade);
        wash.setColorAt(1, Qt::transparent);
        p.fillRect(r, wash);
        QLinearGradient bar(r.topLeft(), r.bottomLeft());
        bar.setColorAt(0, color::coral);
        bar.setColorAt(1, color::amber);
        p.fillRect(QRectF(r.left(), r.top(), 4, r.height()), bar);
    }
    QColor separator = color::line;
    // The separator is still filled when highlighted, but at alpha 0 it leaves no mark.
    separator.setAlpha(highlighted ? 0 : 150);
    p.fillRect(QRectF(r.left() + 16, r.bottom() - 1, r.width() - 32, 1), separator);
    // The glyph uses the fixed kGlyphBox, not r, so r must start at the origin, as main passes it.
    glyph(p, kGlyphBox, highlighted ? Qt::white : color::muted);
}

struct NavPicture
{
    // stem forms the file names button/<stem>_n.png and button/<stem>_h.png.
    const char *stem;
    GlyphFn glyph;
};

const NavPicture kNavPictures[] = {
    {"robot", robotGlyph},     {"real_time", realTimeGlyph}, {"histroy", historyGlyph},
    {"pk", pkGlyph},           {"popular", popularGlyph},    {"wbbd", treasureGlyph},
    {"cyjl", chainGlyph},      {"member", toolsGlyph},       {"contact", contactGlyph},
    {"zblm", micGlyph},
};

// Each table entry adds two drawings, _n not highlighted and _h highlighted, so the ten entries
// add twenty. count ends as the registry's total size after the last add, including drawings
// registered elsewhere earlier.
int registerNavButtons()
{
    int count = 0;
    for (const NavPicture &nav : kNavPictures) {
        const GlyphFn glyph = nav.glyph;
        const QString stem = QString::fromLatin1(nav.stem);
        count = add(QStringLiteral("button/%1_n.png").arg(stem), kNavWidth, kNavHeight,
                    [glyph](QPainter &p, const QRectF &r) { navButton(p, r, glyph, false); });
        count = add(QStringLiteral("button/%1_h.png").arg(stem), kNavWidth, kNavHeight,
                    [glyph](QPainter &p, const QRectF &r) { navButton(p, r, glyph, true); });
    }
    return count;
}

// Initializing this constant runs the registration during static initialization, before main walks
// the registry.
const int navButtonsRegistered = registerNavButtons();

} // namespace

// The body below the title band, a border image with 10-pixel borders.
TESSIVA_DRAWING("bkg/main_bkg.png", 60, 60, [](QPainter &p, const QRectF &r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, color::night);
    g.setColorAt(1, QColor(0x16, 0x19, 0x26));
    p.fillRect(r, g);
    // 1-pixel lines on the left, right and bottom only; the top edge gets none.
    p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), color::line);
    p.fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), color::line);
    p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), color::line);
});

// The left column; repeats downwards.
TESSIVA_DRAWING("bkg/main_left_bkg.png", 187, 64, [](QPainter &p, const QRectF &r) {
    // A horizontal gradient with vertical edge lines only, so rows match when the picture repeats
    // downwards.
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor(0x23, 0x28, 0x3c));
    g.setColorAt(1, QColor(0x1f, 0x23, 0x35));
    p.fillRect(r, g);
    p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), color::line);
    p.fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), color::line);
});

// Header of a panel of the left column: a warm band with two short rules
// beside the centred caption.
TESSIVA_DRAWING("bkg/zhubo_bkg.png", 187, 28, [](QPainter &p, const QRectF &r) {
    QLinearGradient band(r.topLeft(), r.topRight());
    QColor warm = color::coral;
    warm.setAlpha(45);
    band.setColorAt(0, Qt::transparent);
    band.setColorAt(0.5, warm);
    band.setColorAt(1, Qt::transparent);
    p.fillRect(r, band);
    // Rules at x 14 and 141, each 32 wide; 141 + 32 is 173, 14 short of 187, so they sit
    // symmetrically. The left rule runs transparent to amber and the right amber to transparent,
    // so both are brightest towards the caption.
    for (const qreal x : {14.0, 141.0}) {
        QLinearGradient rule(QPointF(x, 0), QPointF(x + 32, 0));
        rule.setColorAt(x < 100 ? 0 : 1, Qt::transparent);
        rule.setColorAt(x < 100 ? 1 : 0, color::amber);
        p.fillRect(QRectF(x, r.center().y() - 0.5, 32, 1), rule);
    }
    QLinearGradient edge(r.topLeft(), r.topRight());
    edge.setColorAt(0, Qt::transparent);
    edge.setColorAt(0.5, color::coral);
    edge.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), edge);
});

// The field around the bound room's id.
TESSIVA_DRAWING("bkg/room_bkg.png", 80, 24, [](QPainter &p, const QRectF &r) {
    QColor fill(0x12, 0xf3, 0xa8, 28);
    QColor frame(0x12, 0xf3, 0xa8, 140);
    p.setPen(QPen(frame, 1));
    p.setBrush(fill);
    // After the half-pixel inset the rectangle is 23 high, so radius 11.5 makes the ends full
    // half-circles.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
});

// Sign-in, sign-out and bind buttons of the panels.
TESSIVA_DRAWING("button/bind_room.png", 98, 40, [](QPainter &p, const QRectF &r) {
    // Insetting 3.5 at top and bottom leaves a 33-pixel-high button inside the 40-pixel picture.
    const QRectF box = r.adjusted(0.5, 3.5, -0.5, -3.5);
    accentGradientFill(p, box, 4);
    QLinearGradient shine(box.topLeft(), box.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, 60));
    shine.setColorAt(0.5, QColor(255, 255, 255, 0));
    // The shine is drawn with the NoPen left by accentGradientFill; white at alpha 60 fades to
    // clear halfway down.
    p.setBrush(shine);
    p.drawRoundedRect(box, 4, 4);
});
