#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>

class QWidget;

namespace tessiva {

// The shadow that QGraphicsDropShadowEffect draws under a shape, drawn once
// into a transparent picture of canvasSize: the shape's alpha blurred by
// blurRadius, in colour, moved by offset. The shape itself (placed at
// shapeAt) is left out.
QImage renderDropShadow(const QImage &shape, const QPoint &shapeAt, const QSize &canvasSize,
                        const QPointF &offset, const QColor &colour, qreal blurRadius);

// Gives casting (a widget that paints its style-sheet background) a drop
// shadow drawn on a sibling behind it, rendered once and only copied when
// something repaints, where a graphics effect on the widget would blur the
// whole widget again on every repaint inside it (a caret blink, say). The
// sibling covers casting's parent and goes with it.
QWidget *addDropShadow(QWidget *casting, const QPointF &offset, const QColor &colour,
                       qreal blurRadius);

} // namespace tessiva
