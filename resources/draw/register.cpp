// Backgrounds of the registration and password-reset dialogs: a header with
// the dialog's badge, and the boxes that the transparent fields of
// forms/qregisterwidget.ui and forms/qfindpasswordwidget.ui sit in.
#include "draw.h"

#include <QPainterPath>

#include <cmath>

using namespace draw;

namespace {

// Where the fields lie on the background: the four rows of the form start at
// y 162, 205, 248 and 291 and are 20 high; the fields run from x 255 to 475,
// the account field to 385 beside the code button (400 to 475).
constexpr qreal kRowTops[] = {162, 205, 248, 291};
constexpr qreal kRowHeight = 20;
constexpr qreal kBoxPad = 7; // above and below a field
constexpr qreal kBoxLeft = 207;
constexpr qreal kBoxRight = 481;
constexpr qreal kAccountBoxRight = 388;
constexpr qreal kCodeButtonLeft = 394;
constexpr qreal kIconCentreX = 231;

enum class Icon { Phone, Code, Lock, LockAgain };

QRectF rowBox(int row, qreal left = kBoxLeft, qreal right = kBoxRight)
{
    const qreal top = kRowTops[row] - kBoxPad;
    return QRectF(left, top, right - left, kRowHeight + 2 * kBoxPad);
}

void inputBox(QPainter &p, const QRectF &box)
{
    p.setPen(QPen(color::line, 1));
    p.setBrush(color::panel);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// The code button's pill: an accent outline around its grey text.
void codePill(QPainter &p, const QRectF &box)
{
    QLinearGradient edge(box.topLeft(), box.topRight());
    edge.setColorAt(0, color::coral);
    edge.setColorAt(1, color::amber);
    QColor fill = color::coral;
    fill.setAlpha(28);
    p.setPen(QPen(QBrush(edge), 1));
    p.setBrush(fill);
    const qreal r = box.height() / 2;
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// A small line icon in the box's left part, centred on the row.
void fieldIcon(QPainter &p, int row, Icon icon)
{
    const QPointF c(kIconCentreX, kRowTops[row] + kRowHeight / 2);
    p.setPen(QPen(color::muted, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case Icon::Phone: {
        p.drawRoundedRect(QRectF(c.x() - 5.5, c.y() - 8.5, 11, 17), 2.5, 2.5);
        p.drawLine(QPointF(c.x() - 1.5, c.y() + 5), QPointF(c.x() + 1.5, c.y() + 5));
        break;
    }
    case Icon::Code: {
        QPainterPath shield;
        shield.moveTo(c.x(), c.y() - 8.5);
        shield.lineTo(c.x() + 7, c.y() - 5.5);
        shield.cubicTo(c.x() + 7, c.y() + 2, c.x() + 4, c.y() + 6.5, c.x(), c.y() + 8.5);
        shield.cubicTo(c.x() - 4, c.y() + 6.5, c.x() - 7, c.y() + 2, c.x() - 7, c.y() - 5.5);
        shield.closeSubpath();
        p.drawPath(shield);
        QPainterPath tick;
        tick.moveTo(c.x() - 3, c.y());
        tick.lineTo(c.x() - 0.5, c.y() + 2.5);
        tick.lineTo(c.x() + 3.5, c.y() - 2.5);
        p.drawPath(tick);
        break;
    }
    case Icon::Lock:
    case Icon::LockAgain: {
        const QRectF body(c.x() - 6.5, c.y() - 2, 13, 10);
        p.drawRoundedRect(body, 2, 2);
        QPainterPath shackle;
        shackle.moveTo(c.x() - 4, c.y() - 2);
        shackle.lineTo(c.x() - 4, c.y() - 4.5);
        shackle.arcTo(QRectF(c.x() - 4, c.y() - 8.5, 8, 8), 180, -180);
        shackle.lineTo(c.x() + 4, c.y() - 2);
        p.drawPath(shackle);
        if (icon == Icon::Lock) {
            p.drawLine(QPointF(c.x(), c.y() + 2), QPointF(c.x(), c.y() + 4));
        } else {
            // The second lock carries a small tick: the password once more.
            QPainterPath tick;
            tick.moveTo(c.x() - 2.5, c.y() + 3);
            tick.lineTo(c.x() - 0.5, c.y() + 5);
            tick.lineTo(c.x() + 3, c.y() + 1);
            p.drawPath(tick);
        }
        break;
    }
    }
}



// The registration badge: a person with a plus.
void newAccountGlyph(QPainter &p, const QRectF &r)
{
    const qreal s = r.width();
    personGlyph(p, QRectF(r.left() + s * 0.02, r.top() + s * 0.04, s * 0.70, s * 0.70), Qt::white);
    const QPointF c(r.left() + s * 0.80, r.top() + s * 0.74);
    const qreal arm = s * 0.14;
    p.setPen(QPen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
}

// The password-reset badge: a key.
void keyGlyph(QPainter &p, const QRectF &r)
{
    const qreal s = r.width();
    p.setPen(QPen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF ring(r.left() + s * 0.36, r.top() + s * 0.40);
    p.drawEllipse(ring, s * 0.14, s * 0.14);
    const QPointF from(ring.x() + s * 0.10, ring.y() + s * 0.10);
    const QPointF to(r.left() + s * 0.76, r.top() + s * 0.80);
    p.drawLine(from, to);
    const QPointF dir = (to - from) / 1.0;
    const qreal len = std::sqrt(dir.x() * dir.x() + dir.y() * dir.y());
    const QPointF unit = dir / len;
    const QPointF normal(unit.y(), -unit.x());
    for (qreal at : {0.62, 0.84}) {
        const QPointF base = from + unit * (len * at);
        p.drawLine(base, base + normal * (s * 0.10));
    }
}

void badge(QPainter &p, const QRectF &r, bool registration)
{
    accentGradientFill(p, r, r.width() * 0.26);
    const QRectF glyph = r.adjusted(r.width() * 0.18, r.height() * 0.18, -r.width() * 0.18,
                                    -r.height() * 0.18);
    if (registration)
        newAccountGlyph(p, glyph);
    else
        keyGlyph(p, glyph);
}

void background(QPainter &p, const QRectF &r, bool registration)
{
    // The header: a warm glow with waves around the badge, and the heading.
    const QPointF centre(r.center().x(), 70);
    QColor warm = registration ? color::coral : color::amber;
    warm.setAlpha(55);
    dialogGround(p, r, centre, 210, warm);
    broadcastWaves(p, centre, {3, 44, 22, 64, 16, 25, 130});
    badge(p, QRectF(centre.x() - 24, centre.y() - 24, 48, 48), registration);
    text(p, QRectF(0, 100, r.width(), 28),
         registration ? QStringLiteral("创建您的账号") : QStringLiteral("重置登录密码"),
         color::text, 19, true);
    text(p, QRectF(0, 127, r.width(), 20),
         registration ? QStringLiteral("手机号验证后即可登录直播助手")
                      : QStringLiteral("验证手机号后设置新的登录密码"),
         color::muted, 12);

    dialogTitleBand(p, r);

    // The fields.
    inputBox(p, rowBox(0, kBoxLeft, kAccountBoxRight));
    codePill(p, rowBox(0, kCodeButtonLeft, kBoxRight));
    for (int row = 1; row < 4; ++row)
        inputBox(p, rowBox(row));
    fieldIcon(p, 0, Icon::Phone);
    fieldIcon(p, 1, Icon::Code);
    fieldIcon(p, 2, Icon::Lock);
    fieldIcon(p, 3, Icon::LockAgain);

    dialogFrame(p, r);
}

} // namespace

TESSIVA_DRAWING("register/bkg.png", 700, 500,
                [](QPainter &p, const QRectF &r) { background(p, r, true); });
TESSIVA_DRAWING("bkg/find_pwd.png", 700, 500,
                [](QPainter &p, const QRectF &r) { background(p, r, false); });
