/*
 * Serves the sign-in pages a desktop client opens in its browser: two third-party pages and one
 * account page that share a handler, plus a fixed registration page and a signed-in page. The
 * constructor routes both GET and POST of the three sign-in paths to serve. serve checks the query
 * parameters, checks a posted name and password against the PlatformStandIn, records every attempt
 * in m_signIns, and sets session cookies on success. Every page is put together by page from a
 * shared stylesheet, a colour scheme from lookOf and HTML strings built here, with user text
 * passed through esc.
 */
#include "loginpages.h"

#include "demodata.h"
#include "platform.h"
#include "records.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace devserver {

namespace {

// Every page goes out as UTF-8 HTML, and html marks each one as not to be cached.
const QByteArray kHtml = "text/html; charset=utf-8";

// These are the paths of the login server's pages; the first three take form posts back to
// themselves.
const QString kQQPath = QStringLiteral("/qq/");
const QString kWeChatPath = QStringLiteral("/weixin/index.php");
const QString kAccountPath = QStringLiteral("/login/");
const QString kRegisterPath = QStringLiteral("/reg/web/");
const QString kSignedInPath = QStringLiteral("/common/html/login/regok.html");

// The application ids the platform gives its sign-in clients.
const char kThirdPartyAppId[] = "1010";
// The account page expects this appid and the third-party pages expect the one above; serve
// refuses any other with 400.
const char kAccountAppId[] = "1014";

// This is the shared stylesheet. --brand and --ring are left to page, which defines them for each
// look in a :root rule placed before this text.
const char kStyle[] = R"(
*{box-sizing:border-box;margin:0;padding:0}
html,body{height:100%}
body{font-family:"Noto Sans CJK SC","Microsoft YaHei","PingFang SC",sans-serif;
 background:linear-gradient(135deg,#e9f0f8,#f7f9fc);color:#1f2937;
 display:flex;align-items:center;justify-content:center;min-height:100%}
.card{width:600px;background:#fff;border-radius:10px;overflow:hidden;
 box-shadow:0 10px 30px rgba(24,44,84,.16)}
.card.narrow{width:380px}
.head{height:54px;display:flex;align-items:center;gap:10px;padding:0 22px;color:#fff;
 background:var(--brand)}
.head b{font-size:17px}
.head span{font-size:12px;opacity:.85;margin-left:auto}
.mark{width:28px;height:28px;border-radius:50%;background:rgba(255,255,255,.22);
 display:flex;align-items:center;justify-content:center;font-size:13px;font-weight:700}
.body{display:flex;gap:26px;padding:22px 28px 24px}
.scan{width:182px;text-align:center;padding-right:24px;border-right:1px solid #edf0f5}
.qr{display:block;width:148px;height:148px;margin:2px auto 10px;padding:6px;
 border:1px solid #e3e8ef;border-radius:8px;background:#fff}
.scan p{font-size:13px;color:#374151}
.scan small{display:block;margin-top:6px;font-size:12px;color:#9ca3af;line-height:1.5}
form{flex:1}
h2{font-size:15px;font-weight:600;margin-bottom:6px}
label{display:block;font-size:13px;color:#6b7280;margin:10px 0 4px}
input,button{font-family:inherit}
input{width:100%;height:36px;border:1px solid #d5dbe5;border-radius:6px;padding:0 10px;
 font-size:14px;color:#111827}
input:focus{outline:none;border-color:var(--brand);box-shadow:0 0 0 3px var(--ring)}
button{width:100%;height:38px;margin-top:18px;border:none;border-radius:6px;
 background:var(--brand);color:#fff;font-size:15px;cursor:pointer}
button:hover{filter:brightness(1.06)}
.error{margin-top:12px;padding:8px 10px;border-radius:6px;font-size:13px;
 background:#fdecec;border:1px solid #f5c2c0;color:#c0392b}
.hint{margin-top:12px;font-size:12px;color:#9ca3af}
.hint a{color:var(--brand);text-decoration:none}
.done{padding:34px 28px;text-align:center}
.done .ok{width:56px;height:56px;margin:0 auto 14px;border-radius:50%;background:#e7f8ef;
 color:#16a34a;font-size:30px;line-height:56px}
.done h2{font-size:18px}
.done p{margin-top:8px;font-size:13px;color:#6b7280}
)";

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Only the title is escaped here. Brand and ring go into CSS and body goes in as markup, so
// callers must escape any user text inside body themselves.
QString page(const QString &title, const QString &brand, const QString &ring, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<title>%1</title><style>:root{--brand:%2;--ring:%3}%4</style>"
                          "</head><body>%5</body></html>")
            .arg(esc(title), brand, ring, QLatin1String(kStyle), body);
}

// no-store keeps the browser from showing a stale form or error from its cache when the page is
// opened again.
HttpResponse html(const QString &text, int status = 200)
{
    HttpResponse r = HttpResponse::text(text.toUtf8(), kHtml);
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return r;
}

// A scan code look-alike: 21 by 21 modules with the three corner marks,
// the rest drawn from the seed.
QString scanPicture(const QByteArray &seed)
{
    // 441 modules need 441 bits, so the loop hashes the seed plus round 0, 1 and so on until the
    // bytes cover them: two SHA-256 digests, 512 bits. The same seed always yields the same
    // picture.
    constexpr int kModules = 21;
    constexpr int kQuiet = 1;
    QByteArray bits;
    for (int round = 0; bits.size() * 8 < kModules * kModules; ++round)
        bits += QCryptographicHash::hash(seed + QByteArray::number(round),
                                         QCryptographicHash::Sha256);
    // A corner mark's module: 1 dark, 0 light, -1 outside every mark.
    const auto finder = [](int x, int y) -> int {
        // The marks sit at the top-left, top-right and bottom-left corners. Each is 7 by 7, with a
        // one-module light border where it meets the rest of the grid.
        static const int corners[3][2] = {{0, 0}, {kModules - 7, 0}, {0, kModules - 7}};
        for (const auto &c : corners) {
            const int dx = x - c[0], dy = y - c[1];
            if (dx < -1 || dy < -1 || dx > 7 || dy > 7)
                continue;
            if (dx < 0 || dy < 0 || dx == 7 || dy == 7)
                return 0; // the light border around the mark
            // ring counts modules inward from the mark's edge: ring 0 is the dark outer square,
            // ring 1 the light square, and ring 2 and up the dark centre. Example: dx 3, dy 3
            // gives 3, dark; dx 1, dy 4 gives 1, light.
            const int ring = std::min(std::min(dx, dy), std::min(6 - dx, 6 - dy));
            return ring == 1 ? 0 : 1;
        }
        return -1;
    };
    QString rects;
    for (int y = 0; y < kModules; ++y) {
        int runStart = -1;
        // x runs one past the last column, where dark stays false, so a run that touches the right
        // edge is still closed and emitted.
        for (int x = 0; x <= kModules; ++x) {
            bool dark = false;
            if (x < kModules) {
                const int f = finder(x, y);
                const int i = y * kModules + x;
                // Outside the marks, module i reads bit i mod 8 of byte i / 8, lowest bit first.
                dark = f >= 0 ? f == 1 : (quint8(bits.at(i / 8)) >> (i % 8)) & 1;
            }
            if (dark && runStart < 0)
                runStart = x;
            if (!dark && runStart >= 0) {
                // Each horizontal run of dark modules becomes one rectangle, shifted by the quiet
                // margin.
                rects += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\"/>")
                                 .arg(runStart + kQuiet)
                                 .arg(y + kQuiet)
                                 .arg(x - runStart);
                runStart = -1;
            }
        }
    }
    // The view box adds the quiet margin on both sides: 21 + 2 = 23 units square.
    const int size = kModules + 2 * kQuiet;
    return QStringLiteral("<svg class=\"qr\" viewBox=\"0 0 %1 %1\" shape-rendering=\"crispEdges\">"
                          "<g fill=\"#1f2937\">%2</g></svg>")
            .arg(size)
            .arg(rects);
}

// The sign-in form; it posts back to the page's own address.
QString signInForm(const QString &heading, const QString &nameLabel, const QString &button,
                   const QString &name, const QString &error, const QString &extraHint)
{
    // An empty action posts to the current address, query included, so the appid and clienttime
    // checks in serve pass again on POST.
    QString out = QStringLiteral("<form method=\"post\" action=\"\" accept-charset=\"utf-8\" "
                                 "autocomplete=\"off\"><h2>%1</h2>"
                                 "<label for=\"username\">%2</label>"
                                 "<input id=\"username\" name=\"username\" maxlength=\"%3\" "
                                 "value=\"%4\" autofocus>"
                                 "<label for=\"password\">密码</label>"
                                 "<input id=\"password\" name=\"password\" type=\"password\">"
                                 "<button id=\"submit\" type=\"submit\">%5</button>")
                          .arg(esc(heading), esc(nameLabel))
                          .arg(PlatformLoginPages::kMaxNameLength)
                          .arg(esc(name), esc(button));
    if (!error.isEmpty())
        out += QStringLiteral("<div class=\"error\" id=\"error\">%1</div>").arg(esc(error));
    // extraHint is inserted without escaping; the account page passes its register link, which has
    // already escaped the address.
    out += QStringLiteral("<p class=\"hint\">演示帐号 %1，密码 %2%3</p></form>")
                   .arg(QLatin1String(demo::kPlatformLoginName),
                        QLatin1String(demo::kPlatformLoginPassword), extraHint);
    return out;
}

struct PageLook
{
    QString title;
    QString brand;
    QString ring;
    QString mark;
    QString subtitle;
};

// qq is tested before weChat; with neither set, the account look is used, as it is for the
// register and signed-in pages.
PageLook lookOf(bool qq, bool weChat)
{
    if (qq)
        return {QStringLiteral("QQ登录"), QStringLiteral("#12b7f5"),
                QStringLiteral("rgba(18,183,245,.18)"), QStringLiteral("Q"),
                QStringLiteral("授权 RodIvod 直播使用你的QQ帐号")};
    if (weChat)
        return {QStringLiteral("微信登录"), QStringLiteral("#07c160"),
                QStringLiteral("rgba(7,193,96,.18)"), QStringLiteral("微"),
                QStringLiteral("授权 RodIvod 直播使用你的微信帐号")};
    return {QStringLiteral("RodIvod 帐号登录"), QStringLiteral("#4c5fd5"),
            QStringLiteral("rgba(76,95,213,.18)"), QStringLiteral("R"),
            QStringLiteral("RodIvod 直播")};
}

QString header(const PageLook &look)
{
    return QStringLiteral("<div class=\"head\"><div class=\"mark\">%1</div><b>%2</b>"
                          "<span>%3</span></div>")
            .arg(esc(look.mark), esc(look.title), esc(look.subtitle));
}

// Decodes an application/x-www-form-urlencoded body.
QString formValue(const QByteArray &body, const QByteArray &key)
{
    // '+' becomes a space before percent-decoding, so an encoded plus survives: username=a+b%2Bc
    // gives "a b+c". The first pair whose decoded key matches wins; a key without '=' gives an
    // empty value, and a missing key gives a null string.
    for (QByteArray pair : body.split('&')) {
        pair.replace('+', ' ');
        const int eq = pair.indexOf('=');
        const QByteArray k = QByteArray::fromPercentEncoding(eq < 0 ? pair : pair.left(eq));
        if (k == key)
            return QString::fromUtf8(
                    QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
    }
    return QString();
}

bool isWebAddress(const QString &text)
{
    // Only an http or https address with a host counts; other schemes and bare text get no
    // register link.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
            && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

PlatformLoginPages::PlatformLoginPages(HttpServer *login, PlatformStandIn *platform,
                                       QObject *parent)
    : QObject(parent), m_platform(platform)
{
    // GET shows the form and POST submits it. The register and signed-in pages are GET only, so a
    // POST to them gets 405 from the server.
    for (const char *method : {"GET", "POST"}) {
        login->route(method, kQQPath,
                     [this](const HttpRequest &request) { return serve(Page::QQ, request); });
        login->route(method, kWeChatPath,
                     [this](const HttpRequest &request) { return serve(Page::WeChat, request); });
        login->route(method, kAccountPath,
                     [this](const HttpRequest &request) { return serve(Page::Account, request); });
    }

    login->route("GET", kRegisterPath, [](const HttpRequest &) {
        const PageLook look = lookOf(false, false);
        return html(page(QStringLiteral("注册 RodIvod 帐号"), look.brand, look.ring,
                         QStringLiteral("<div class=\"card narrow\">%1<div class=\"done\">"
                                        "<h2>演示平台暂不开放注册</h2><p>请使用演示帐号 %2 登录。"
                                        "</p></div></div>")
                                 .arg(header(look), QLatin1String(demo::kPlatformLoginName))));
    });
    login->route("GET", kSignedInPath, [](const HttpRequest &) {
        const PageLook look = lookOf(false, false);
        return html(page(QStringLiteral("登录成功"), look.brand, look.ring,
                         QStringLiteral("<div class=\"card narrow\">%1<div class=\"done\">"
                                        "<div class=\"ok\">✓</div><h2>登录成功</h2>"
                                        "<p>可以关闭此窗口。</p></div></div>")
                                 .arg(header(look))));
    });
}

HttpResponse PlatformLoginPages::serve(Page which, const HttpRequest &request)
{
    const bool qq = which == Page::QQ;
    const bool weChat = which == Page::WeChat;
    const PageLook look = lookOf(qq, weChat);
    // The page name goes into the sign-in record and, together with clienttime, seeds the scan
    // picture.
    const QString pageName = qq ? QStringLiteral("qq")
            : weChat            ? QStringLiteral("weixin")
                                : QStringLiteral("account");

    // The query the program's address carries.
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,20}$"));
    const QString appId = request.query.queryItemValue(QStringLiteral("appid"));
    const QString clientTime = request.query.queryItemValue(QStringLiteral("clienttime"));
    const bool thirdParty = qq || weChat;
    QString fault;
    // Third-party pages need appid 1010 and a clienttime of 1 to 20 digits. The account page needs
    // appid 1014 and does not check clienttime. Any mismatch ends here with a 400 page, before a
    // posted form is read.
    if (appId != QLatin1String(thirdParty ? kThirdPartyAppId : kAccountAppId))
        fault = QStringLiteral("应用编号 appid 不正确");
    else if (thirdParty && !seconds.match(clientTime).hasMatch())
        fault = QStringLiteral("缺少客户端时间 clienttime");
    if (!fault.isEmpty())
        return html(page(look.title, look.brand, look.ring,
                         QStringLiteral("<div class=\"card narrow\">%1<div class=\"done\">"
                                        "<h2>登录参数错误</h2><p id=\"error\">%2</p></div></div>")
                                 .arg(header(look), esc(fault))),
                    400);

    QString name;
    QString error;
    if (request.method == "POST") {
        // The name is trimmed and cut to kMaxNameLength, matching the input's maxlength. It is
        // also shown again in the form after a failure.
        name = formValue(request.body, "username").trimmed().left(kMaxNameLength);
        const QString password = formValue(request.body, "password");
        PlatformSignIn attempt;
        attempt.page = pageName;
        attempt.name = name;
        attempt.clientTime = clientTime;
        attempt.at = QDateTime::currentDateTime();
        bool found = false;
        // The lookup runs before the empty-field check. That check is tested first, so empty input
        // reports missing fields rather than a wrong password.
        const PlatformUser user = m_platform->userOfSignIn(name, password, &found);
        if (name.isEmpty() || password.isEmpty())
            error = QStringLiteral("请输入帐号和密码");
        else if (!found)
            error = QStringLiteral("帐号或密码错误，请重新输入");
        attempt.succeeded = found;
        attempt.userId = user.userId;
        // Every POST that passes the query checks is recorded through keepRecent, whether it
        // failed or not.
        keepRecent(m_signIns, attempt);

        if (found) {
            const QString body
                    = QStringLiteral("<div class=\"card narrow\">%1<div class=\"done\" "
                                     "id=\"signed-in\"><div class=\"ok\">✓</div><h2>登录成功</h2>"
                                     "<p>欢迎你，%2</p><p>可以关闭此窗口。</p></div></div>")
                              .arg(header(look), esc(user.nickName));
            HttpResponse r = html(page(look.title, look.brand, look.ring, body));
            // Two cookies are set for the whole site: a random 64-bit visitor id in hex, and the
            // user's session cookie from PlatformStandIn, marked HttpOnly.
            const QByteArray visitor
                    = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            const QByteArray setCookie("Set-Cookie");
            r.headers.append(qMakePair(setCookie, "RodIvVisit=" + visitor + "; Path=/"));
            r.headers.append(qMakePair(
                    setCookie, PlatformStandIn::cookieOf(user).toUtf8() + "; Path=/; HttpOnly"));
            return r;
        }
    }

    // A GET, or a failed POST, falls through to here and shows the form again with the typed name
    // and the error.
    QString content;
    if (thirdParty) {
        const QString scan
                = QStringLiteral("<div class=\"scan\">%1<p>%2</p><small>演示平台不支持扫码"
                                 "<br>请在右侧用帐号登录</small></div>")
                          .arg(scanPicture(pageName.toUtf8() + clientTime.toUtf8()),
                               qq ? QStringLiteral("用QQ手机版扫描二维码")
                                  : QStringLiteral("请使用微信扫一扫登录"));
        const QString form = signInForm(
                qq ? QStringLiteral("帐号密码登录") : QStringLiteral("微信帐号登录"),
                qq ? QStringLiteral("QQ号码 / 帐号") : QStringLiteral("微信号 / 帐号"),
                qq ? QStringLiteral("授权并登录") : QStringLiteral("登录"), name, error, QString());
        content = QStringLiteral("<div class=\"card\">%1<div class=\"body\">%2%3</div></div>")
                          .arg(header(look), scan, form);
    } else {
        // ref is fully decoded and becomes a register link only when isWebAddress accepts it.
        const QString ref = request.query.queryItemValue(QStringLiteral("ref"), QUrl::FullyDecoded);
        const QString registerLink = isWebAddress(ref)
                ? QStringLiteral(" · <a href=\"%1\">注册帐号</a>").arg(esc(ref))
                : QString();
        const QString form
                = signInForm(QStringLiteral("帐号密码登录"), QStringLiteral("帐号 / RodIvod号"),
                             QStringLiteral("登录"), name, error, registerLink);
        content = QStringLiteral("<div class=\"card narrow\">%1<div class=\"body\">%2</div></div>")
                          .arg(header(look), form);
    }
    return html(page(look.title, look.brand, look.ring, content));
}

} // namespace devserver
