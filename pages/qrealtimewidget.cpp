/*
 * Shows the local real-time page in a web view, loading it at construction and again on each
 * refreshRealTime call.
 */
#include "qrealtimewidget.h"

#include "qloadallurlclass.h"
#include "webpageview.h"

QRealTimeWidget::QRealTimeWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    tessiva::attachWebPage(webEngineView);
    m_pLoader = QLoadAllUrlClass::getInstance();
    loadRealTimePage();
}

QRealTimeWidget::~QRealTimeWidget() = default;

void QRealTimeWidget::refreshRealTime()
{
    loadRealTimePage();
}

void QRealTimeWidget::loadRealTimePage()
{
    // The view is prepared again before every load, not only once.
    tessiva::prepareWebPage(webEngineView);
    m_pLoader->loadUrl(webEngineView, QLoadAllUrlClass::RealTimePage);
}
