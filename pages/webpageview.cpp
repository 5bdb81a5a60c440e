#include "webpageview.h"

#include "qloadallurlclass.h"

#include <QColor>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tessiva {

namespace {
const QColor kPageGround(0x1b, 0x1f, 0x2e);
} // namespace

void attachWebPage(QWebEngineView *view)
{
    if (!view)
        return;
    view->setPage(new QWebEnginePage(QLoadAllUrlClass::webProfile(), view));
}

void prepareWebPage(QWebEngineView *view)
{
    if (!view)
        return;
    QLoadAllUrlClass::getInstance()->initWebView(view);
    view->page()->setBackgroundColor(kPageGround);
}

} // namespace tessiva
