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
// With an owner the window belongs to the owner's window: it stays above that
// window, and each time it opens it is centred over it.
void bringToFront(QWidget *window, QWidget *owner = nullptr);

// Keeps window above owner's window (the window manager's transient hint),
// without making it a child: who deletes it stays as it was. A plain window
// becomes a dialog, the kind of window the hint is given for.
void keepAbove(QWidget *window, QWidget *owner);

// Moves window so that it is centred over owner's window, kept on that
// window's screen.
void centreOver(QWidget *window, QWidget *owner);

} // namespace tessiva
