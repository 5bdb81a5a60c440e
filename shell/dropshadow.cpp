/*
 * Draws a drop shadow once into an image and shows it from a backdrop widget behind the widget
 * that casts it. renderDropShadow puts the shape into a throwaway graphics scene with a
 * QGraphicsDropShadowEffect and renders it. It then erases the shape's own pixels so only the
 * shadow remains. ShadowBackdrop covers the casting widget's parent and is stacked just under it.
 * Event filters on both widgets clear its cached image on resize, move or style change, and
 * paintEvent renders again only when the cache is empty or no longer fits.
 */
#include "dropshadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace tessiva {

QImage renderDropShadow(const QImage &shape, const QPoint &shapeAt, const QSize &canvasSize,
                        const QPointF &offset, const QColor &colour, qreal blurRadius)
{
    // Transparent by default, so an empty shape or canvas yields a fully see-through image rather
    // than a null one.
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (shape.isNull() || canvasSize.isEmpty())
        return canvas;

    // The very effect, applied once to the shape in a scene of the canvas's
    // size.
    QGraphicsScene scene(QRectF(QPointF(0, 0), QSizeF(canvasSize)));
    // The scene owns the pixmap item, and the item takes ownership of the effect set at 284, so
    // both go when the scene leaves scope.
    QGraphicsPixmapItem *item = scene.addPixmap(QPixmap::fromImage(shape));
    item->setPos(shapeAt);
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setOffset(offset);
    effect->setColor(colour);
    effect->setBlurRadius(blurRadius);
    item->setGraphicsEffect(effect);

    QPainter painter(&canvas);
    // Scene rect and canvas rect have the same size, so the shape lands on the canvas one to one
    // at shapeAt.
    scene.render(&painter, QRectF(canvas.rect()), scene.sceneRect());
    // Keep the shadow only: the widget paints itself over it.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(shapeAt, shape);
    return canvas;
}

namespace {

class ShadowBackdrop final : public QWidget
{
public:
    // casting must already have a parent widget: the backdrop becomes that parent's child and
    // reads its rect.
    ShadowBackdrop(QWidget *casting, const QPointF &offset, const QColor &colour, qreal blur)
        : QWidget(casting->parentWidget()),
          m_casting(casting),
          m_offset(offset),
          m_colour(colour),
          m_blur(blur)
    {
        setObjectName(QStringLiteral("widget_shadow"));
        // Passes mouse events to whatever lies beneath and, with NoFocus, never takes input
        // itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(parentWidget()->rect());
        // Directly under casting in the sibling order, so the shadow is painted first and casting
        // paints over it.
        stackUnder(casting);
        // The parent's resize changes the backdrop's own size; casting's resize, move or style
        // change changes the shadow's shape or place.
        parentWidget()->installEventFilter(this);
        casting->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            // Only the parent's resize moves the backdrop's geometry; any listed event on either
            // widget drops the cache.
            if (watched == parentWidget())
                setGeometry(parentWidget()->rect());
            m_shadow = QImage();
            update();
            break;
        case QEvent::Move:
        case QEvent::StyleChange:
            m_shadow = QImage();
            update();
            break;
        default:
            break;
        }
        // Always false, so the watched widgets still receive every event.
        return false;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The cache is in device pixels, so a change of pixel ratio also forces a new render even
        // without a filtered event.
        if (m_shadow.isNull() || m_shadow.size() != size() * devicePixelRatioF())
            render();
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_shadow);
    }

private:
    // The casting widget's background is its shape.
    void render()
    {
        const qreal ratio = devicePixelRatioF();
        // Sized in device pixels; the ratio set on it lets the style draw in logical coordinates.
        // For example, at ratio 2 a 100x50 widget gives a 200x100 image.
        QImage shape(m_casting->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        shape.setDevicePixelRatio(ratio);
        shape.fill(Qt::transparent);
        {
            QPainter painter(&shape);
            QStyleOption option;
            option.initFrom(m_casting);
            m_casting->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, m_casting);
        }
        // Reset to 1 so renderDropShadow works purely in device pixels, matching the position,
        // offset and blur all scaled by ratio.
        shape.setDevicePixelRatio(1.0);
        m_shadow = renderDropShadow(shape, m_casting->pos() * ratio, size() * ratio,
                                    m_offset * ratio, m_colour, m_blur * ratio);
        // Marked with the ratio so drawImage at 341 paints it at the widget's logical size.
        m_shadow.setDevicePixelRatio(ratio);
    }

    QWidget *m_casting;
    QPointF m_offset;
    QColor m_colour;
    qreal m_blur;
    QImage m_shadow;
};

} // namespace

QWidget *addDropShadow(QWidget *casting, const QPointF &offset, const QColor &colour,
                       qreal blurRadius)
{
    // The backdrop is a child of casting's parent, which owns and deletes it.
    return new ShadowBackdrop(casting, offset, colour, blurRadius);
}

} // namespace tessiva
