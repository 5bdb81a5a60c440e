/*
 * Shows the row's delete button only while the mouse is over the row, and turns a click on it into
 * sigDeleteItem carrying the key given to setKey.
 */
#include "qtlistitemwidget.h"

#include "qtcustompushbutton.h"
#include "ui_qtlistitemwidget.h"

QtListItemWidget::QtListItemWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QtListItemWidget>())
{
    ui->setupUi(this);
    // Hidden from the start so the button shows only after the first enterEvent.
    ui->pushButton_delete->hide();
}

QtListItemWidget::~QtListItemWidget() = default;

void QtListItemWidget::setKey(const QString &key)
{
    m_key = key;
}

QtCustomPushButton *QtListItemWidget::deleteButton() const
{
    return ui->pushButton_delete;
}

void QtListItemWidget::enterEvent(QEvent *event)
{
    ui->pushButton_delete->show();
    QWidget::enterEvent(event);
}

void QtListItemWidget::leaveEvent(QEvent *event)
{
    ui->pushButton_delete->hide();
    QWidget::leaveEvent(event);
}

void QtListItemWidget::on_pushButton_delete_clicked()
{
    // The key is whatever setKey last stored; it is the empty text when setKey was never called.
    emit sigDeleteItem(m_key);
}
