/*
 * Switches the cursor to a pointing hand when the mouse enters the button and back to an arrow
 * when it leaves.
 */
#include "qtcustompushbutton.h"

QtCustomPushButton::QtCustomPushButton(QWidget *parent) : QPushButton(parent)
{
    setMouseTracking(true);
}

void QtCustomPushButton::enterEvent(QEvent *event)
{
    setCursor(Qt::PointingHandCursor);
    QPushButton::enterEvent(event);
}

void QtCustomPushButton::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QPushButton::leaveEvent(event);
}
