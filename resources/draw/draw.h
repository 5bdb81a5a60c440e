#pragma once

// The program's pictures are drawn here, in code, so that every picture is our
// own and can be drawn again at another size or colour. Each drawing registers
// itself with TESSIVA_DRAWING; tessiva-draw-images writes them all below
// <resources folder>/Resources/.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace draw {

using PaintFn = std::function<void(QPainter &, const QRectF &)>;

struct Drawing
{
    QString path; // below Resources/, e.g. "bkg/head_bkg.png"
    int width;
    int height;
    PaintFn paint;
};

std::vector<Drawing> &registry();
int add(const QString &path, int width, int height, PaintFn paint);

// The house palette.
namespace color {
inline const QColor night(0x1b, 0x1f, 0x2e);     // window backgrounds
inline const QColor panel(0x26, 0x2b, 0x3f);     // panels, fields
inline const QColor line(0x3a, 0x40, 0x5a);      // frames and separators
inline const QColor text(0xf2, 0xf2, 0xf2);      // text on dark
inline const QColor muted(0x9a, 0xa0, 0xb8);     // secondary text
inline const QColor coral(0xff, 0x5f, 0x6d);     // accent, gradient start
inline const QColor amber(0xff, 0xb3, 0x47);     // accent, gradient end
inline const QColor mint(0x2e, 0xd5, 0x9f);      // good state
inline const QColor sky(0x4d, 0xa3, 0xff);       // information
} // namespace color

// Common strokes of the house style.
void accentGradientFill(QPainter &p, const QRectF &r, qreal radius, qreal lighten = 0);
void roundedFill(QPainter &p, const QRectF &r, qreal radius, const QColor &c);
void crossGlyph(QPainter &p, const QRectF &r, const QColor &c, qreal width);
void personGlyph(QPainter &p, const QRectF &r, const QColor &c);
// The logo's tile with the play mark alone (small sizes).
void logoTile(QPainter &p, const QRectF &r);

// A loudspeaker's outline in the square of side r.width() at r's top left: a
// box from `back` to `neck` and a cone widening from there to `mouth`, their
// tops at `boxTop` and `coneTop`, mirrored about the middle. Every figure is
// a fraction of the side.
QPainterPath speakerOutline(const QRectF &r, qreal back, qreal neck, qreal mouth, qreal boxTop,
                            qreal coneTop);

// The sign-in dialogs: a dark ground, darker downwards, with a soft radial
// glow (the colour as given, alpha included) below the title band; the dark
// title band across the top with the small logo; the window's frame with a
// thin accent line at its foot.
constexpr qreal kDialogTitleBand = 30;
void dialogGround(QPainter &p, const QRectF &r, const QPointF &glowCentre, qreal glowRadius,
                  const QColor &glow);
void dialogTitleBand(QPainter &p, const QRectF &r);
void dialogFrame(QPainter &p, const QRectF &r);

// Broadcast waves: rings of arcs around a centre, alternately coral and
// amber, fading outwards; each ring is two arcs mirrored about the centre.
struct Waves
{
    int rings;
    qreal firstRadius;
    qreal step;
    int firstAlpha;
    int alphaStep;
    int startDegrees;
    int spanDegrees;
};
void broadcastWaves(QPainter &p, const QPointF &centre, const Waves &w);

void text(QPainter &p, const QRectF &r, const QString &t, const QColor &c, int pixelSize,
          bool bold = false, Qt::Alignment align = Qt::AlignCenter);

} // namespace draw

#define TESSIVA_DRAW_CAT2(a, b) a##b
#define TESSIVA_DRAW_CAT(a, b) TESSIVA_DRAW_CAT2(a, b)
// TESSIVA_DRAWING("bkg/head_bkg.png", 80, 80, [](QPainter &p, const QRectF &r) { ... });
#define TESSIVA_DRAWING(path, w, h, fn)                                                \
    static const int TESSIVA_DRAW_CAT(drawing_, __LINE__) = draw::add(QStringLiteral(path), w, h, fn)
