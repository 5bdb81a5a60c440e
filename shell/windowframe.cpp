#include "windowframe.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <QWindow>

namespace tessiva {

void WindowDrag::press(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->pos().y() < m_bandHeight) {
        m_dragging = true;
        m_pressOffset = event->pos();
    }
}

void WindowDrag::move(QWidget *window, const QMouseEvent *event) const
{
    if (m_dragging)
        window->move(event->globalPos() - m_pressOffset);
}

void paintStyleSheetBackground(QWidget *widget)
{
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

void keepAbove(QWidget *window, QWidget *owner)
{
    QWidget *top = owner->window();
    if (top == window)
        return;
    // The windowing system passes the hint on for dialogs and tool windows
    // only: a plain window becomes a dialog (it keeps its frame), before its
    // native window exists or while it is hidden.
    if (window->windowType() == Qt::Window && !window->isVisible())
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // Both need their native windows for the hint.
    top->winId();
    window->winId();
    if (window->windowHandle() && top->windowHandle())
        window->windowHandle()->setTransientParent(top->windowHandle());
}

namespace {

// The window's outer frame on the screen. Qt adds frame margins to the
// window's geometry that it reads from the window manager once, when the
// window first shows; read while the window manager is still setting its frame
// up (a busy desktop), they stay wrong, down to a frame smaller than the window
// itself. A frameless window is its own frame, and a frame that does not hold
// the window is not believed.
QRect outerFrame(const QWidget *window)
{
    const QRect inner = window->geometry();
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return inner;
    const QRect frame = window->frameGeometry();
    return frame.contains(inner) ? frame : inner;
}

} // namespace

void centreOver(QWidget *window, QWidget *owner)
{
    const QWidget *top = owner->window();
    const QRect over = outerFrame(top);
    QRect placed(QPoint(0, 0), outerFrame(window).size());
    placed.moveCenter(over.center());
    if (const QScreen *screen = top->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(qBound(room.left(), placed.left(),
                               qMax(room.left(), room.right() - placed.width() + 1)));
        placed.moveTop(qBound(room.top(), placed.top(),
                              qMax(room.top(), room.bottom() - placed.height() + 1)));
    }
    window->move(placed.topLeft());
}

void bringToFront(QWidget *window, QWidget *owner)
{
    if (owner && owner->window() != window) {
        keepAbove(window, owner);
        if (!window->isVisible())
            centreOver(window, owner);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tessiva
