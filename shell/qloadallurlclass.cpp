#include "qloadallurlclass.h"

#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// The file of each local page below the configuration location.
const char *localPageFile(int page)
{
    switch (page) {
    case QLoadAllUrlClass::ContactPage:
        return "/live_control/contact.html";
    case QLoadAllUrlClass::IdiomGamePage:
        return "/live_control/chengyu.html";
    case QLoadAllUrlClass::HistoryPage:
        return "/live_control/history.html";
    case QLoadAllUrlClass::RealTimePage:
        return "/live_control/current.html";
    case QLoadAllUrlClass::PkListPage:
        return "/live_control/pk_list.html";
    case QLoadAllUrlClass::SoundBoardPage:
        return "/live_control/sound.html";
    default:
        return nullptr;
    }
}

bool isLocalPage(int page)
{
    return localPageFile(page) != nullptr;
}

// The address text of a page as the view loads it: local pages as file
// addresses, the instructions page as a web address.
QUrl toUrl(int page, const QString &address)
{
    if (isLocalPage(page))
        return QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath());
    return QUrl(address, QUrl::TolerantMode);
}

const char kProfileName[] = "Tessiva";
const char kProfileFolder[] = "/webengine";
const char kCacheFolder[] = "/webengine/cache";

} // namespace

QLoadAllUrlClass::QLoadAllUrlClass() = default;

QLoadAllUrlClass *QLoadAllUrlClass::getInstance()
{
    static QLoadAllUrlClass *const instance = new QLoadAllUrlClass;
    return instance;
}

QString QLoadAllUrlClass::getUrl(const int &page) const
{
    if (const char *file = localPageFile(page))
        return tessiva::Settings::configDir() + QLatin1String(file);
    if (page == InstructionsPage)
        return tessiva::Settings::helpPage();
    return QString();
}

QWebEngineProfile *QLoadAllUrlClass::webProfile()
{
    // Owned by the application object; made again should that one go.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        const QString dir = tessiva::Settings::configDir();
        profile = new QWebEngineProfile(QLatin1String(kProfileName),
                                        QCoreApplication::instance());
        profile->setPersistentStoragePath(dir + QLatin1String(kProfileFolder));
        profile->setCachePath(dir + QLatin1String(kCacheFolder));
        // A cache in memory starts empty and never outlives the process. A
        // cache on disk would have to be cleared for each view, and that
        // clearing runs on in the engine: a process that ends while it runs
        // has the engine free the profile's cache path twice at exit.
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    }
    return profile;
}

void QLoadAllUrlClass::initWebView(QWebEngineView *view)
{
    if (!view)
        return;
    view->setContextMenuPolicy(Qt::NoContextMenu);

    QWebEngineProfile *profile = webProfile();
    QWebEnginePage *current = view->page();
    if (current->profile() != profile) {
        // A view starts with a page of the engine's default profile; give it
        // one of ours, keeping a channel that was already set. The view
        // deletes the page it created itself.
        auto *page = new QWebEnginePage(profile, view);
        page->setWebChannel(current->webChannel());
        view->setPage(page);
    }

    profile->clearAllVisitedLinks();
    QWebEngineCookieStore *cookies = profile->cookieStore();
    cookies->deleteAllCookies();
    cookies->deleteSessionCookies();
}

void QLoadAllUrlClass::loadUrl(QWebEngineView *view, const int &page)
{
    if (!view)
        return;
    const QString address = getUrl(page);
    if (address.isEmpty())
        return;
    view->load(toUrl(page, address));
}

void QLoadAllUrlClass::loadHistoryUrl(QWebEngineView *view, const QString &roomId)
{
    if (!view)
        return;
    QUrl url = toUrl(HistoryPage, getUrl(HistoryPage));
    url.setQuery(QStringLiteral("roomid=") + QString::fromLatin1(QUrl::toPercentEncoding(roomId)),
                 QUrl::StrictMode);
    view->load(url);
}
