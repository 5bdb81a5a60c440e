// Pictures of the robot page: the banner over the page with a small robot
// and its signal waves, the horn before the robot's message, the start
// button, the tab buttons and the frame around the robot's pages.
#include "draw.h"

#include <QPainterPath>
#include <QRadialGradient>

using namespace draw;

namespace {

// A friendly robot head with antenna, eyes and a smile.
void robotHead(QPainter &p, const QRectF &r)
{
    const qreal s = r.width();
    QColor glow = color::coral;
    glow.setAlpha(60);
    QRadialGradient halo(r.center(), s * 0.75);
    halo.setColorAt(0, glow);
    halo.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(r.center(), s * 0.75, s * 0.75);

    const QRectF head(r.left() + s * 0.12, r.top() + s * 0.30, s * 0.76, s * 0.60);
    QLinearGradient shell(head.topLeft(), head.bottomLeft());
    shell.setColorAt(0, QColor(0x3c, 0x43, 0x60));
    shell.setColorAt(1, color::panel);
    p.setBrush(shell);
    p.setPen(QPen(color::line.lighter(140), 1.5));
    p.drawRoundedRect(head, s * 0.14, s * 0.14);
    // Antenna.
    p.setPen(QPen(color::muted, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.center().x(), head.top()), QPointF(r.center().x(), r.top() + s * 0.12));
    p.setPen(Qt::NoPen);
    p.setBrush(color::amber);
    p.drawEllipse(QPointF(r.center().x(), r.top() + s * 0.09), s * 0.06, s * 0.06);
    // Ears.
    p.setBrush(color::line.lighter(130));
    p.drawRoundedRect(QRectF(r.left() + s * 0.04, head.center().y() - s * 0.10, s * 0.08, s * 0.20),
                      2, 2);
    p.drawRoundedRect(QRectF(r.right() - s * 0.12, head.center().y() - s * 0.10, s * 0.08, s * 0.20),
                      2, 2);
    // Visor with the eyes.
    const QRectF visor(head.left() + s * 0.10, head.top() + s * 0.12, head.width() - s * 0.20,
                       s * 0.24);
    p.setBrush(color::night);
    p.drawRoundedRect(visor, s * 0.10, s * 0.10);
    p.setBrush(color::mint);
    p.drawEllipse(QPointF(visor.left() + visor.width() * 0.28, visor.center().y()), s * 0.05,
                  s * 0.05);
    p.drawEllipse(QPointF(visor.right() - visor.width() * 0.28, visor.center().y()), s * 0.05,
                  s * 0.05);
    // Smile.
    p.setPen(QPen(color::amber, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF mouth(r.center().x() - s * 0.14, visor.bottom() + s * 0.02, s * 0.28, s * 0.14);
    p.drawArc(mouth, 200 * 16, 140 * 16);
}

// Signal arcs going out from a point, to the right.
void signalWaves(QPainter &p, const QPointF &c, int count, qreal first, qreal step)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        QColor ink = i % 2 ? color::amber : color::coral;
        ink.setAlpha(150 - i * 35);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        const qreal rad = first + i * step;
        p.drawArc(QRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad), -40 * 16, 80 * 16);
    }
}

void startButton(QPainter &p, const QRectF &r, qreal lighten)
{
    const QRectF box = r.adjusted(1, 1, -1, -1);
    QColor shadow = color::coral;
    shadow.setAlpha(70);
    roundedFill(p, r, r.height() / 2, shadow);
    accentGradientFill(p, box, box.height() / 2, lighten);
    QLinearGradient shine(box.topLeft(), box.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, 70));
    shine.setColorAt(0.55, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

void tabButton(QPainter &p, const QRectF &r, bool checked)
{
    QPainterPath tab;
    const qreal radius = 6;
    tab.moveTo(r.left(), r.bottom());
    tab.lineTo(r.left(), r.top() + radius);
    tab.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
    tab.lineTo(r.right() - radius, r.top());
    tab.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    tab.lineTo(r.right(), r.bottom());
    tab.closeSubpath();
    if (checked) {
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, QColor(0x3a, 0x33, 0x4a));
        fill.setColorAt(1, color::panel);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(tab);
        QLinearGradient bar(r.topLeft(), r.topRight());
        bar.setColorAt(0, color::coral);
        bar.setColorAt(1, color::amber);
        p.fillRect(QRectF(r.left() + 10, r.bottom() - 3, r.width() - 20, 3), bar);
    } else {
        QColor fill = color::panel;
        fill.setAlpha(150);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(tab);
        QColor rule = color::line;
        rule.setAlpha(180);
        p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), rule);
    }
}

} // namespace

// The banner over the page (734 x 125): a dark band with a warm glow, the
// heading's accent bar, a rule under the heading and the robot on the right
// sending its waves.
TESSIVA_DRAWING("robot/robot_up.png", 734, 125, [](QPainter &p, const QRectF &r) {
    QLinearGradient base(r.topLeft(), r.bottomRight());
    base.setColorAt(0, QColor(0x24, 0x29, 0x3d));
    base.setColorAt(1, QColor(0x1c, 0x20, 0x30));
    p.fillRect(r, base);
    QColor warm = color::coral;
    warm.setAlpha(40);
    QRadialGradient glow(QPointF(r.right() - 120, r.top() + 20), 260);
    glow.setColorAt(0, warm);
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(r, glow);

    // The heading's accent bar and the rule beneath the heading row.
    QLinearGradient bar(QPointF(0, 14), QPointF(0, 38));
    bar.setColorAt(0, color::coral);
    bar.setColorAt(1, color::amber);
    p.fillRect(QRectF(12, 16, 4, 20), bar);
    QLinearGradient rule(QPointF(24, 0), QPointF(r.right() - 24, 0));
    QColor line = color::line;
    rule.setColorAt(0, line);
    rule.setColorAt(0.7, line);
    rule.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(24, 50, r.width() - 48, 1), rule);

    // A faint dotted grid on the right half.
    QColor dot = color::muted;
    dot.setAlpha(28);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    for (int x = 430; x < int(r.width()) - 10; x += 14) {
        for (int y = 62; y < int(r.height()) - 6; y += 14)
            p.drawEllipse(QPointF(x, y), 1.2, 1.2);
    }

    robotHead(p, QRectF(r.right() - 96, 4, 44, 44));
    signalWaves(p, QPointF(r.right() - 50, 30), 3, 8, 7);

    // The page's lower edge.
    p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), color::line);
});

// The horn before the robot's message.
TESSIVA_DRAWING("robot/horn.png", 26, 26, [](QPainter &p, const QRectF &r) {
    const qreal s = r.width();
    const QPainterPath horn = speakerOutline(r, 0.10, 0.30, 0.64, 0.38, 0.14);
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, color::coral);
    fill.setColorAt(1, color::amber);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(horn);
    p.drawRoundedRect(QRectF(r.left() + s * 0.24, r.top() + s * 0.60, s * 0.12, s * 0.26), 1.5, 1.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color::amber, 1.8, Qt::SolidLine, Qt::RoundCap));
    const QPointF mouth(r.left() + s * 0.66, r.center().y());
    for (int i = 0; i < 2; ++i) {
        const qreal rad = s * (0.14 + i * 0.14);
        p.drawArc(QRectF(mouth.x() - rad, mouth.y() - rad, 2 * rad, 2 * rad), -45 * 16, 90 * 16);
    }
});

// The start button, and lighter under the pointer.
TESSIVA_DRAWING("robot/start.png", 113, 38,
                [](QPainter &p, const QRectF &r) { startButton(p, r, 0); });
TESSIVA_DRAWING("robot/start_h.png", 113, 38,
                [](QPainter &p, const QRectF &r) { startButton(p, r, 12); });

// Tab buttons: the chosen tab and the others.
TESSIVA_DRAWING("robot/tab_button.png", 120, 31,
                [](QPainter &p, const QRectF &r) { tabButton(p, r, true); });
TESSIVA_DRAWING("robot/tab_button_n.png", 120, 31,
                [](QPainter &p, const QRectF &r) { tabButton(p, r, false); });

// The frame of the robot's pages, a border image with 10-pixel borders.
TESSIVA_DRAWING("robot/BasicRobot_bkg.png", 60, 60, [](QPainter &p, const QRectF &r) {
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, color::panel);
    fill.setColorAt(1, QColor(0x21, 0x25, 0x37));
    p.setPen(QPen(color::line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 6, 6);
});
