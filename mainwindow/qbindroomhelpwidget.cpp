/*
 * A frameless tool window that its OK button only hides; it is dragged through m_drag and painted
 * with its style sheet background.
 */
#include "qbindroomhelpwidget.h"

#include <QMouseEvent>

QBindRoomHelpWidget::QBindRoomHelpWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::Tool);
}

QBindRoomHelpWidget::~QBindRoomHelpWidget() = default;

void QBindRoomHelpWidget::on_pushButton_ok_clicked()
{
    // Hides rather than closes, so the binding dialog can show the same window again.
    hide();
}

void QBindRoomHelpWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QWidget::mousePressEvent(event);
}

void QBindRoomHelpWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}

void QBindRoomHelpWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QBindRoomHelpWidget::paintEvent(QPaintEvent *)
{
    tessiva::paintStyleSheetBackground(this);
}
