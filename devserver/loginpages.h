#pragma once

#include "httpserver.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace devserver {

class PlatformStandIn;

// One attempt on a login page (the password is never kept).
struct PlatformSignIn
{
    QString page; // "qq", "weixin" or "account"
    QString name; // as typed, at most kMaxNameLength characters
    bool succeeded = false;
    QString userId; // the platform user signed in, when it succeeded
    QString clientTime; // the "clienttime" of the page's query (QQ, WeChat)
    QDateTime at;
};

// The platform's login pages on the platform-login origin, in the embedded
// view of the program:
//   GET/POST /qq/?&appid=1010&clienttime=<seconds>&callback=...&domain=...&mid=...
//   GET/POST /weixin/index.php?ktype=0&appid=1010&clienttime=<seconds>&callback=...&domain=...
//   GET/POST /login/?appid=1014&ref=...&redirect_uri=...&callback=UsLoginCallback
// Each page shows a small sign-in form (the QQ and WeChat pages beside a scan
// panel that the stand-in cannot serve). Posting the account name (or the
// platform id) and password of a platform user sets the "RodIv" cookie to the
// user's cookie text (PlatformStandIn::cookieOf), after a "RodIvVisit" visitor
// cookie; a wrong name or password shows the form again with an error. A
// query without the page's appid, or a QQ or WeChat query without a numeric
// clienttime, gets an error page (400).
// Also GET /reg/web/ (registration notice) and
// GET /common/html/login/regok.html (signed-in notice), the two addresses the
// account page is given.
class PlatformLoginPages : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 64;

    PlatformLoginPages(HttpServer *login, PlatformStandIn *platform, QObject *parent = nullptr);

    // The latest attempts (bounded, records.h), oldest first.
    QList<PlatformSignIn> signIns() const { return m_signIns; }
    void clearSignIns() { m_signIns.clear(); }

private:
    enum class Page { QQ, WeChat, Account };

    HttpResponse serve(Page page, const HttpRequest &request);

    PlatformStandIn *m_platform;
    QList<PlatformSignIn> m_signIns;
};

} // namespace devserver
