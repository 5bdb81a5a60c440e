/*
 * Shows the local contact page in a web view, prepared once at construction and loaded only on the
 * first loadContactPage call.
 */
#include "qcontactuswidget.h"

#include "qloadallurlclass.h"
#include "webpageview.h"

QContactUsWidget::QContactUsWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    tessiva::attachWebPage(webEngineView);
    m_pLoader = QLoadAllUrlClass::getInstance();
    tessiva::prepareWebPage(webEngineView);
}

QContactUsWidget::~QContactUsWidget() = default;

void QContactUsWidget::loadContactPage()
{
    if (m_bLoaded)
        return;
    // Marked before loading, so any later call returns at once.
    m_bLoaded = true;
    m_pLoader->loadUrl(webEngineView, QLoadAllUrlClass::ContactPage);
}
