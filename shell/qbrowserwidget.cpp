#include "qbrowserwidget.h"

QBrowserWidget::QBrowserWidget(QWidget *parent)
    : QWidget(parent)
{
}

QBrowserWidget::~QBrowserWidget() = default;

void QBrowserWidget::openLoginPage(const int &type)
{
    Q_UNUSED(type);
}
