#include "qloginchoosewidget.h"

QLoginChooseWidget::QLoginChooseWidget(QWidget *parent)
    : QWidget(parent)
{
}

QLoginChooseWidget::~QLoginChooseWidget() = default;

void QLoginChooseWidget::SlotParentMouseClick()
{
    if (isVisible())
        hide();
}
