#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace tessiva {

// Frameless windows are dragged with the left button by a band along their
// top edge. A window keeps one WindowDrag and hands it its mouse events.
class WindowDrag
{
public:
    explicit WindowDrag(int bandHeight) : m_bandHeight(bandHeight) { }

    // A left-button press inside the band starts a drag.
    void press(const QMouseEvent *event);
    // While dragging, the window's top-left corner follows the cursor.
    void move(QWidget *window, const QMouseEvent *event) const;
    void release() { m_dragging = false; }

    bool isDragging() const { return m_dragging; }
    int bandHeight() const { return m_bandHeight; }

private:
    int m_bandHeight;
    bool m_dragging = false;
    QPoint m_pressOffset;
};

// Draws the widget's style-sheet background, for widgets that paint
// themselves.
void paintStyleSheetBackground(QWidget *widget);

// Shows a window, raises it above its siblings and makes it the active one.
void bringToFront(QWidget *window);

} // namespace tessiva
