// Pictures of the room binding dialog and its help page: a light working
// area under the dark title band, the input frames that the fields and their
// green buttons sit in, the bind button in three states, and the help page's
// three illustrated steps.
#include "draw.h"

#include <QPainterPath>

using namespace draw;

namespace {

constexpr qreal kTitleBand = 30;
// The dialog's badge sits above the content column (forms/qbindkvroomid.ui:
// the column starts at y 75 and keeps 58 pixels free for it).
const QPointF kBadgeCentre(310, 104);

const QColor kPaper(0xf6, 0xf7, 0xfb);
const QColor kFrame(0xd3, 0xd7, 0xe2);
const QColor kInk(0x2b, 0x30, 0x45);
const QColor kGreen(0x03, 0xbe, 0x70);
const QColor kRed(0xdb, 0x48, 0x44);


// Dark title band, light paper below, frame and an accent line at the foot.
void dialogBase(QPainter &p, const QRectF &r)
{
    p.fillRect(r, kPaper);
    QLinearGradient band(r.topLeft(), r.topRight());
    band.setColorAt(0, color::night);
    band.setColorAt(1, color::panel);
    p.fillRect(QRectF(0, 0, r.width(), kTitleBand), band);
    logoTile(p, QRectF(9, 6, 18, 18));

    // A soft warm glow under the band.
    QLinearGradient glow(QPointF(0, kTitleBand), QPointF(0, kTitleBand + 90));
    QColor warm = color::coral;
    warm.setAlpha(26);
    glow.setColorAt(0, warm);
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(0, kTitleBand, r.width(), 90), glow);

    dialogFrame(p, r);
}

// Two chain links: the room and the account joined.
void linkGlyph(QPainter &p, const QPointF &c, qreal s, const QColor &ink)
{
    p.save();
    p.translate(c);
    p.rotate(-45);
    p.setPen(QPen(ink, s * 0.11, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const qreal w = s * 0.52, h = s * 0.30;
    p.drawRoundedRect(QRectF(-w + s * 0.06, -h / 2, w, h), h / 2, h / 2);
    p.drawRoundedRect(QRectF(-s * 0.06, -h / 2, w, h), h / 2, h / 2);
    p.restore();
}

void bindBackground(QPainter &p, const QRectF &r)
{
    dialogBase(p, r);
    // Broadcast rings around the badge.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        QColor ink = i % 2 ? color::amber : color::coral;
        ink.setAlpha(90 - i * 25);
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        const qreal rad = 34 + i * 14;
        const QRectF arc(kBadgeCentre.x() - rad, kBadgeCentre.y() - rad, 2 * rad, 2 * rad);
        p.drawArc(arc, 25 * 16, 130 * 16);
        p.drawArc(arc, 205 * 16, 130 * 16);
    }
    const QRectF badge(kBadgeCentre.x() - 24, kBadgeCentre.y() - 24, 48, 48);
    accentGradientFill(p, badge, 12);
    linkGlyph(p, kBadgeCentre, 36, Qt::white);
}

void inputFrame(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void actionButton(QPainter &p, const QRectF &r, int state) // 0 normal, 1 hover, 2 disabled
{
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (state == 2) {
        roundedFill(p, box, 4, QColor(0xb8, 0xbe, 0xcc));
        return;
    }
    accentGradientFill(p, box, 4, state == 1 ? 12 : 0);
    if (state == 1) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
    }
}

// Help page ------------------------------------------------------------------------

void stepNumber(QPainter &p, const QPointF &c, int n)
{
    const QRectF disc(c.x() - 13, c.y() - 13, 26, 26);
    accentGradientFill(p, disc, 13);
    text(p, disc, QString::number(n), Qt::white, 15, true);
}

void card(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(0xe3, 0xe6, 0xee), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// A small copy of an input row with its green button.
void mockInput(QPainter &p, const QRectF &r, const QString &value, const QString &button)
{
    inputFrame(p, r);
    text(p, QRectF(r.left() + 10, r.top(), r.width() - 100, r.height()), value, Qt::black, 14,
         false, Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF b(r.right() - 80, r.top() + 1, 79, r.height() - 2);
    QPainterPath path;
    path.addRoundedRect(b, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPath(path);
    text(p, b, button, Qt::white, 13);
}

// A pointer hand's arrow: where to click.
void clickMark(QPainter &p, const QPointF &tip)
{
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(0, 17));
    arrow.lineTo(tip + QPointF(4.5, 13));
    arrow.lineTo(tip + QPointF(8, 20));
    arrow.lineTo(tip + QPointF(10.5, 19));
    arrow.lineTo(tip + QPointF(7, 12));
    arrow.lineTo(tip + QPointF(12.5, 12));
    arrow.closeSubpath();
    p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

void helpBackground(QPainter &p, const QRectF &r)
{
    dialogBase(p, r);
    const QString code = QStringLiteral("K7Q2M9XA4B");
    const qreal left = 40, width = r.width() - 80;

    // 1. Verify the room number.
    QRectF c1(left, 46, width, 118);
    card(p, c1);
    stepNumber(p, QPointF(c1.left() + 26, c1.top() + 26), 1);
    text(p, QRectF(c1.left() + 48, c1.top() + 12, 400, 28), QStringLiteral("填写并验证直播间号码"),
         kInk, 16, true, Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(c1.left() + 48, c1.top() + 38, 480, 20),
         QStringLiteral("房间号或直播间短号均可，点击「验 证」确认直播间存在。"),
         color::muted.darker(130), 12, false, Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF in1(c1.left() + 48, c1.top() + 66, 286, 36);
    mockInput(p, in1, QStringLiteral("100001"), QStringLiteral("验 证"));
    clickMark(p, QPointF(in1.right() - 30, in1.top() + 20));
    text(p, QRectF(in1.right() + 14, in1.top(), 150, 36), QStringLiteral("✔ 该直播间存在"), kGreen,
         13, false, Qt::AlignLeft | Qt::AlignVCenter);

    // 2. Put the code into the room's announcement.
    QRectF c2(left, 174, width, 172);
    card(p, c2);
    stepNumber(p, QPointF(c2.left() + 26, c2.top() + 26), 2);
    text(p, QRectF(c2.left() + 48, c2.top() + 12, 400, 28), QStringLiteral("把验证码写进房间公告"),
         kInk, 16, true, Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(c2.left() + 48, c2.top() + 38, 480, 20),
         QStringLiteral("点击「获取验证码」，到您的直播间修改公告，加入这串验证码并保存。"),
         color::muted.darker(130), 12, false, Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF in2(c2.left() + 48, c2.top() + 66, 200, 36);
    mockInput(p, in2, code.left(6) + QStringLiteral("…"), QStringLiteral("获取验证码"));
    // An arrow to the room page.
    p.setPen(QPen(color::coral, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF from(in2.right() + 10, in2.center().y());
    const QPointF to(in2.right() + 40, in2.center().y());
    p.drawLine(from, to);
    p.drawLine(to, to + QPointF(-6, -5));
    p.drawLine(to, to + QPointF(-6, 5));
    // The room page with its announcement.
    const QRectF page(in2.right() + 50, c2.top() + 60, c2.right() - in2.right() - 66, 96);
    p.setPen(QPen(kFrame, 1));
    p.setBrush(kPaper);
    p.drawRoundedRect(page, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(color::night);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(page.left(), page.top(), page.width(), 18), 6, 6);
    bar.addRect(QRectF(page.left(), page.top() + 10, page.width(), 8));
    p.drawPath(bar.simplified());
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 0 ? color::coral : (i == 1 ? color::amber : color::mint));
        p.drawEllipse(QPointF(page.left() + 10 + i * 9, page.top() + 9), 2.6, 2.6);
    }
    text(p, QRectF(page.left() + 8, page.top() + 22, page.width() - 16, 18),
         QStringLiteral("直播间公告"), kInk, 12, true, Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF note(page.left() + 8, page.top() + 42, page.width() - 16, 44);
    p.setPen(QPen(QColor(0xf0, 0xc0, 0x70), 1, Qt::DashLine));
    p.setBrush(QColor(0xff, 0xf6, 0xe6));
    p.drawRoundedRect(note, 4, 4);
    text(p, QRectF(note.left() + 8, note.top() + 2, note.width() - 16, 20),
         QStringLiteral("欢迎来到我的直播间"), kInk, 12, false, Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(note.left() + 8, note.top() + 21, note.width() - 16, 20), code, kRed, 13, true,
         Qt::AlignLeft | Qt::AlignVCenter);

    // 3. Bind.
    QRectF c3(left, 356, width, 118);
    card(p, c3);
    stepNumber(p, QPointF(c3.left() + 26, c3.top() + 26), 3);
    text(p, QRectF(c3.left() + 48, c3.top() + 12, 400, 28), QStringLiteral("点击「绑定直播间」"),
         kInk, 16, true, Qt::AlignLeft | Qt::AlignVCenter);
    text(p, QRectF(c3.left() + 48, c3.top() + 38, 480, 20),
         QStringLiteral("公告更新约需3分钟；若提示未找到验证码，请3分钟后再次点击绑定。"),
         color::muted.darker(130), 12, false, Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF b3(c3.left() + 48, c3.top() + 66, 200, 36);
    actionButton(p, b3, 0);
    text(p, b3, QStringLiteral("绑定直播间"), Qt::white, 15);
    clickMark(p, QPointF(b3.right() - 40, b3.top() + 18));
    text(p, QRectF(b3.right() + 14, b3.top(), 250, 36),
         QStringLiteral("✔ 绑定成功，助手即可为您服务"), kGreen, 13, false,
         Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

TESSIVA_DRAWING("binding/bind_bkg.png", 620, 550, bindBackground);
TESSIVA_DRAWING("binding/input_frame.png", 286, 40, inputFrame);
TESSIVA_DRAWING("binding/bind_n.png", 286, 40,
                [](QPainter &p, const QRectF &r) { actionButton(p, r, 0); });
TESSIVA_DRAWING("binding/bind_h.png", 286, 40,
                [](QPainter &p, const QRectF &r) { actionButton(p, r, 1); });
TESSIVA_DRAWING("binding/bind_d.png", 286, 40,
                [](QPainter &p, const QRectF &r) { actionButton(p, r, 2); });
TESSIVA_DRAWING("binding/help_bkg.png", 620, 550, helpBackground);
TESSIVA_DRAWING("binding/help_ok_n.png", 286, 40,
                [](QPainter &p, const QRectF &r) { actionButton(p, r, 0); });
TESSIVA_DRAWING("binding/help_ok_h.png", 286, 40,
                [](QPainter &p, const QRectF &r) { actionButton(p, r, 1); });
