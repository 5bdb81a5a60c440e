#include "windowframe.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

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

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tessiva
