/*
 * Shows the bound room's history page in a web view and reloads it with the current anchor's room
 * id on each loadHistoryPage call.
 */
#include "qhistroydatawidget.h"

#include "qloadallurlclass.h"
#include "qmiddledataclass.h"
#include "webpageview.h"

QHistroyDataWidget::QHistroyDataWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    tessiva::attachWebPage(webEngineView);
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pLoader = QLoadAllUrlClass::getInstance();
}

QHistroyDataWidget::~QHistroyDataWidget() = default;

void QHistroyDataWidget::loadHistoryPage()
{
    const QString roomId = m_pMiddleData->getAnchorInfo().roomId;
    // Without a room id the view is neither prepared nor reloaded, so it keeps what it shows.
    if (roomId.isEmpty())
        return;
    tessiva::prepareWebPage(webEngineView);
    m_pLoader->loadHistoryUrl(webEngineView, roomId);
}
