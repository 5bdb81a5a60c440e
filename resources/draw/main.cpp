// tessiva-draw-images <resources folder>: draws every registered picture into
// <resources folder>/Resources/<path>.
#include "draw.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

namespace draw {

// A function-local static is built on first call, so TESSIVA_DRAWING entries and constants such as
// navButtonsRegistered in other files can append to it before main runs, whatever order those
// files are initialized in.
std::vector<Drawing> &registry()
{
    static std::vector<Drawing> all;
    return all;
}

// Returns the registry's size after the append, which counts every drawing registered so far, not
// only this caller's. Paths are not checked for duplicates; main draws entries in order, so a
// later entry with the same path overwrites the earlier file.
int add(const QString &path, int width, int height, PaintFn paint)
{
    registry().push_back({path, width, height, std::move(paint)});
    return int(registry().size());
}

void accentGradientFill(QPainter &p, const QRectF &r, qreal radius, qreal lighten)
{
    // lighten is added to 100 to form the QColor::lighter factor: 0 gives 100 and leaves both
    // colours unchanged, 14 gives 114.
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, color::coral.lighter(int(100 + lighten)));
    g.setColorAt(1, color::amber.lighter(int(100 + lighten)));
    // Pen and brush stay set after return; the shine of button/bind_room.png is drawn relying on
    // this NoPen.
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

void roundedFill(QPainter &p, const QRectF &r, qreal radius, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, radius, radius);
}

void crossGlyph(QPainter &p, const QRectF &r, const QColor &c, qreal width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void personGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal w = r.width();
    // The head centre sits 36% down r; the body starts 60% down and is 62% of r's height, so it
    // runs 22% below r.bottom(), e.g. 18.3 below the top for a 12 by 15 rect; accountBadge clips
    // it.
    const QPointF head(r.center().x(), r.top() + r.height() * 0.36);
    p.drawEllipse(head, w * 0.18, w * 0.18);
    QPainterPath body;
    body.addEllipse(QRectF(r.center().x() - w * 0.34, r.top() + r.height() * 0.6, w * 0.68,
                           r.height() * 0.62));
    p.drawPath(body);
}

void logoTile(QPainter &p, const QRectF &r)
{
    // Offsets scale by width only, so r is taken as square. For QRectF(16, 5, 20, 20) the radius
    // is 4.8 and the triangle is (22.4, 10.6), (22.4, 19.4), (29.2, 15).
    const qreal s = r.width();
    accentGradientFill(p, r, s * 0.24);
    QPainterPath play;
    play.moveTo(r.left() + s * 0.32, r.top() + s * 0.28);
    play.lineTo(r.left() + s * 0.32, r.top() + s * 0.72);
    play.lineTo(r.left() + s * 0.66, r.top() + s * 0.50);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(play);
}

QPainterPath speakerOutline(const QRectF &r, qreal back, qreal neck, qreal mouth, qreal boxTop,
                            qreal coneTop)
{
    // Each y fraction f pairs with 1 - f, mirroring the shape about the middle; with s 20 and
    // boxTop 0.35 the box edges run at y 7 and 13.
    const qreal s = r.width();
    QPainterPath outline;
    outline.moveTo(r.left() + s * back, r.top() + s * boxTop);
    outline.lineTo(r.left() + s * neck, r.top() + s * boxTop);
    outline.lineTo(r.left() + s * mouth, r.top() + s * coneTop);
    outline.lineTo(r.left() + s * mouth, r.top() + s * (1 - coneTop));
    outline.lineTo(r.left() + s * neck, r.top() + s * (1 - boxTop));
    outline.lineTo(r.left() + s * back, r.top() + s * (1 - boxTop));
    outline.closeSubpath();
    return outline;
}

void dialogGround(QPainter &p, const QRectF &r, const QPointF &glowCentre, qreal glowRadius,
                  const QColor &glow)
{
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0, color::night);
    base.setColorAt(1, QColor(0x14, 0x17, 0x23));
    p.fillRect(r, base);
    QRadialGradient soft(glowCentre, glowRadius);
    soft.setColorAt(0, glow);
    soft.setColorAt(1, Qt::transparent);
    // The glow rectangle starts at x 0 and y kDialogTitleBand, not at r's corner, so r must begin
    // at the origin; the glow stays out of the title band.
    p.fillRect(QRectF(0, kDialogTitleBand, r.width(), r.height() - kDialogTitleBand), soft);
}

void dialogTitleBand(QPainter &p, const QRectF &r)
{
    p.fillRect(QRectF(0, 0, r.width(), kDialogTitleBand), QColor(0x26, 0x2b, 0x3f, 230));
    p.fillRect(QRectF(0, kDialogTitleBand - 1, r.width(), 1), color::line);
    logoTile(p, QRectF(16, 5, 20, 20));
}

void dialogFrame(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(color::line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    QLinearGradient foot(r.bottomLeft(), r.bottomRight());
    foot.setColorAt(0, color::coral);
    foot.setColorAt(1, color::amber);
    // QRectF::bottom() is y + height, so for a 100-pixel image the stripe covers rows 97 and 98,
    // just above the frame's bottom row.
    p.fillRect(QRectF(1, r.bottom() - 3, r.width() - 2, 2), foot);
}

void broadcastWaves(QPainter &p, const QPointF &c, const Waves &w)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < w.rings; ++i) {
        // Ring i has radius firstRadius + i * step and alpha firstAlpha - i * alphaStep; even
        // rings coral, odd amber. Three rings from 6 by step 4 give radii 6, 10, 14.
        const qreal rad = w.firstRadius + i * w.step;
        QColor ink = i % 2 ? color::amber : color::coral;
        ink.setAlpha(w.firstAlpha - i * w.alphaStep);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad);
        // Angles are in sixteenths of a degree; the second arc is the first turned 180 degrees, on
        // the opposite side of c.
        p.drawArc(arc, w.startDegrees * 16, w.spanDegrees * 16);
        p.drawArc(arc, (180 + w.startDegrees) * 16, w.spanDegrees * 16);
    }
}

void text(QPainter &p, const QRectF &r, const QString &t, const QColor &c, int pixelSize, bool bold,
          Qt::Alignment align)
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, int(align), t);
}

} // namespace draw

int main(int argc, char *argv[])
{
    // Set before QGuiApplication is built so the offscreen platform is chosen and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: tessiva-draw-images <resources folder>\n";
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Resources/");
    int written = 0;
    for (const draw::Drawing &d : draw::registry()) {
        QImage img(d.width, d.height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The painter lives in its own block so its destructor ends painting before the image
            // is saved.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            d.paint(p, QRectF(0, 0, d.width, d.height));
        }
        const QString file = root + d.path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The first failure stops the run with status 1; pictures saved before it stay on disk.
        if (!img.save(file)) { // format by suffix: png, ico
            out << "cannot write " << file << "\n";
            return 1;
        }
        ++written;
    }
    out << written << " pictures written below " << root << "\n";
    return 0;
}
