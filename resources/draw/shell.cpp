// Pictures of the shared widgets.
#include "draw.h"

#include <QPainterPath>

using namespace draw;

// Default avatar: a soft round panel with a person, transparent around it, so
// that it also serves as the round backdrop of avatar labels.
TESSIVA_DRAWING("bkg/head_bkg.png", 120, 120, [](QPainter &p, const QRectF &r) {
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, color::line);
    g.setColorAt(1, color::panel);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r);
    QPainterPath round;
    round.addEllipse(r);
    p.setClipPath(round);
    personGlyph(p, r.adjusted(18, 14, -18, 0), color::muted);
});
