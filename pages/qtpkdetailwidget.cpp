#include "qtpkdetailwidget.h"

#include "qloadallurlclass.h"
#include "webpageview.h"

QtPKDetailWidget::QtPKDetailWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    tessiva::attachWebPage(webEngineView);
    m_pLoader = QLoadAllUrlClass::getInstance();
    tessiva::prepareWebPage(webEngineView);
}

QtPKDetailWidget::~QtPKDetailWidget() = default;

void QtPKDetailWidget::loadPage()
{
    if (m_bPageLoaded || !m_pLoader)
        return;
    m_bPageLoaded = true;
    m_pLoader->loadUrl(webEngineView, QLoadAllUrlClass::PkListPage);
}
