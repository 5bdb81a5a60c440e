// Pictures of the list rows: the delete button, at rest and under the mouse.
#include "draw.h"

using namespace draw;

namespace {

// A round badge with a cross in the middle of the button's 40 x 28 box. The
// badge stays inside the upper 25 pixels, the height of the row's inner strip.
void deleteBadge(QPainter &p, const QRectF &r, bool hovered)
{
    const QPointF c(r.center().x(), 13.5);
    const qreal radius = 8.5;
    const QRectF badge(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    if (hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(color::coral);
        p.drawEllipse(badge);
        crossGlyph(p, badge.adjusted(5.5, 5.5, -5.5, -5.5), color::text, 1.8);
    } else {
        p.setPen(QPen(color::muted, 1.2));
        p.setBrush(color::panel);
        p.drawEllipse(badge.adjusted(0.6, 0.6, -0.6, -0.6));
        crossGlyph(p, badge.adjusted(5.5, 5.5, -5.5, -5.5), color::muted, 1.6);
    }
}

} // namespace

TESSIVA_DRAWING("button/item_delete_n.png", 40, 28,
                [](QPainter &p, const QRectF &r) { deleteBadge(p, r, false); });

TESSIVA_DRAWING("button/item_delete_h.png", 40, 28,
                [](QPainter &p, const QRectF &r) { deleteBadge(p, r, true); });
