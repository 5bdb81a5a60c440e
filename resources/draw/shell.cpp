// Pictures of the shared widgets.
#include "draw.h"

using namespace draw;

// Default avatar: a soft panel with a person.
TESSIVA_DRAWING("bkg/head_bkg.png", 120, 120, [](QPainter &p, const QRectF &r) {
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, color::line);
    g.setColorAt(1, color::panel);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(r);
    personGlyph(p, r.adjusted(18, 14, -18, 0), color::muted);
});
