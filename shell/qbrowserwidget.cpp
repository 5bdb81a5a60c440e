#include "qbrowserwidget.h"

#include "ui_qbrowserwidget.h"

#include "qloadallurlclass.h"
#include "settings.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QPainter>
#include <QStyleOption>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// A press this close below the top edge starts a window drag.
constexpr int kDragBandHeight = 30;

const char kCookieName[] = "RodIv";

// The platform's sign-in callbacks and application ids, as its login pages
// expect them.
const char kThirdLoginQuery[]
        = "appid=1010&clienttime=%1&callback=Fx.login.loginSdkrodivodCallback.thirdLoginSuccess"
          "&domain=";

} // namespace

QBrowserWidget::QBrowserWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QBrowserWidget>()), m_drag(kDragBandHeight)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::Tool);

    // The addresses are written literally: the platform reads its query as
    // it stands.
    const QString domain = tessiva::Settings::platformDomain();
    m_qqAddress = tessiva::Settings::platformLogin() + QStringLiteral("/qq/?&")
            + QLatin1String(kThirdLoginQuery) + domain + QStringLiteral("&mid=")
            + tessiva::Settings::platformLoginMid();
    m_weChatAddress = tessiva::Settings::platformLogin()
            + QStringLiteral("/weixin/index.php?ktype=0&") + QLatin1String(kThirdLoginQuery)
            + domain;
    m_accountAddress = tessiva::Settings::platformAccountLogin()
            + QStringLiteral("/login/?appid=1014&ref=") + tessiva::Settings::platformHome()
            + QStringLiteral("/reg/web/&redirect_uri=") + tessiva::Settings::platformStatic()
            + QStringLiteral("/common/html/login/regok.html&callback=UsLoginCallback");

    m_loginType = -1;

    // No context menu; the view's page on the program's profile, whose cache,
    // visited links and cookies are cleared.
    QWebEngineView *view = ui->webEngineView;
    QLoadAllUrlClass::getInstance()->initWebView(view);
    if (QWebEngineProfile *profile = view->page()->profile())
        m_cookieStore = profile->cookieStore();
    if (m_cookieStore)
        connect(m_cookieStore, &QWebEngineCookieStore::cookieAdded, this,
                &QBrowserWidget::SlotCookieAdded);
    view->setUrl(QUrl(QStringLiteral("about:blank")));
}

QBrowserWidget::~QBrowserWidget() = default;

QString QBrowserWidget::loginPageAddress(int type, quint64 clientTime) const
{
    switch (type) {
    case 0:
        return m_qqAddress.arg(clientTime);
    case 1:
        return m_weChatAddress.arg(clientTime);
    default:
        return m_accountAddress;
    }
}

void QBrowserWidget::openLoginPage(const int &type)
{
    // Deleting and loading both run later in the engine, in this order: the
    // page's cookies land in an empty store.
    if (m_cookieStore)
        m_cookieStore->deleteAllCookies();
    m_loginType = type;
    const quint64 now = quint64(qMax<qint64>(0, QDateTime::currentSecsSinceEpoch()));
    ui->webEngineView->load(QUrl(loginPageAddress(type, now), QUrl::TolerantMode));
}

void QBrowserWidget::SlotCookieAdded(const QNetworkCookie &cookie)
{
    if (m_loginType < 0)
        return;
    if (QString::fromUtf8(cookie.name()) != QLatin1String(kCookieName))
        return;
    // The watch ends before the report, so that a receiver may open the page
    // again from its slot.
    m_loginType = -1;
    emit sigBrowserCookie(QLatin1String(kCookieName) + QLatin1Char('=')
                          + QString::fromUtf8(cookie.value()));
}

void QBrowserWidget::on_pushButton_close_clicked()
{
    hide();
}

void QBrowserWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QWidget::mousePressEvent(event);
}

void QBrowserWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}

void QBrowserWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QBrowserWidget::paintEvent(QPaintEvent *event)
{
    // Frameless: the style sheet paints the window itself.
    tessiva::paintStyleSheetBackground(this);
    QWidget::paintEvent(event);
}
