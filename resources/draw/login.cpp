// Pictures of the sign-in window: its background with the drawn input boxes,
// the sign-in button and the check box of "remember me".
#include "draw.h"

#include <QPainterPath>

using namespace draw;

namespace {

// Where the form's fields lie on the background (see forms/qloginwidget.ui).
const QRectF kAccountBox(198, 206, 303, 40);
const QRectF kPasswordBox(198, 260, 303, 40);
constexpr qreal kFieldLabelRight = 254;

void inputBox(QPainter &p, const QRectF &box)
{
    p.setPen(QPen(color::line, 1));
    p.setBrush(color::panel);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(QPen(color::line, 1));
    p.drawLine(QPointF(kFieldLabelRight + 0.5, box.top() + 11),
               QPointF(kFieldLabelRight + 0.5, box.bottom() - 11));
}



void background(QPainter &p, const QRectF &r)
{
    // The header: a warm glow with waves around the logo and the name.
    const QPointF glowCentre(r.center().x(), 98);
    QColor warm = color::coral;
    warm.setAlpha(60);
    dialogGround(p, r, glowCentre, 230, warm);
    broadcastWaves(p, glowCentre, {4, 58, 26, 70, 14, 20, 140});
    logoTile(p, QRectF(glowCentre.x() - 28, 52, 56, 56));
    text(p, QRectF(0, 116, r.width(), 34), QStringLiteral("Korvane直播助手"), color::text, 24,
         true);
    text(p, QRectF(0, 152, r.width(), 22), QStringLiteral("主播个人版 · 让每一场直播更轻松"),
         color::muted, 13);

    dialogTitleBand(p, r);

    inputBox(p, kAccountBox);
    inputBox(p, kPasswordBox);

    dialogFrame(p, r);
}

void loginButton(QPainter &p, const QRectF &r, bool hover)
{
    accentGradientFill(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 4, hover ? 12 : 0);
    if (hover) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
    }
}

void checkBox(QPainter &p, const QRectF &r, bool checked)
{
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (checked) {
        accentGradientFill(p, box, 3);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(r.left() + 3.2, r.top() + 7.2);
        tick.lineTo(r.left() + 6, r.top() + 10);
        tick.lineTo(r.left() + 10.8, r.top() + 4.2);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(color::muted, 1));
        p.setBrush(color::panel);
        p.drawRoundedRect(box, 3, 3);
    }
}

} // namespace

TESSIVA_DRAWING("bkg/login_bkg.png", 700, 500, background);
TESSIVA_DRAWING("login/login_n.png", 303, 40,
                [](QPainter &p, const QRectF &r) { loginButton(p, r, false); });
TESSIVA_DRAWING("login/login_h.png", 303, 40,
                [](QPainter &p, const QRectF &r) { loginButton(p, r, true); });
TESSIVA_DRAWING("login/check_n.png", 14, 14,
                [](QPainter &p, const QRectF &r) { checkBox(p, r, false); });
TESSIVA_DRAWING("login/check_s.png", 14, 14,
                [](QPainter &p, const QRectF &r) { checkBox(p, r, true); });
