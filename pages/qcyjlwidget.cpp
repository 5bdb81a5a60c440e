/*
 * Shows the local idiom-chain game in a web view, prepared at construction and loaded only on the
 * first loadCyjlPage call.
 */
#include "qcyjlwidget.h"

#include "qloadallurlclass.h"
#include "webpageview.h"

QCyjlWidget::QCyjlWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    tessiva::attachWebPage(webEngineView);
    m_pLoader = QLoadAllUrlClass::getInstance();
    tessiva::prepareWebPage(webEngineView);
}

QCyjlWidget::~QCyjlWidget() = default;

void QCyjlWidget::loadCyjlPage()
{
    if (m_bLoaded)
        return;
    // Marked before loading, so later calls return at once.
    m_bLoaded = true;
    m_pLoader->loadUrl(webEngineView, QLoadAllUrlClass::IdiomGamePage);
}
