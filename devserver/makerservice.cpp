/*
 * Stands in for the maker web, API and data-store services: the constructor seeds in-memory
 * accounts and tables, then registers routes on the three HttpServers that DevServer looks up by
 * setting name. Most handlers parse a JSON body and answer with a code/msg object from
 * maker::reply, "1" for success and "0" for failure. Accounts are keyed by mobile and shared by
 * all handlers: login adds a token that forSignedIn later checks, and sendCaptcha stores one code
 * per mobile that registerAccount or modifyPassword consume. Uploads are decrypted by unprotect,
 * kept in a size-bounded record and announced through the uploaded signal.
 */
#include "makerservice.h"
#include "records.h"

#include "demodata.h"
#include "devserver.h"
#include "textcodec.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <openssl/evp.h>

namespace devserver {

namespace {

// The key of the protected form, shared with the program.
const char kProtectionKey[] = "{qr#=LOPfta,,k:}";
// Cipher block size in bytes: the decoded cipher text must be a whole number of blocks, and the
// trailing fill is only recognised when it is shorter than one block.
constexpr int kBlock = 16;

// Joins by plain concatenation and adds no separator between the prefix and the path.
QString robot(const char *path)
{
    return QLatin1String(MakerService::kRobotPath) + QLatin1String(path);
}

QString store(const char *path)
{
    return QLatin1String(MakerService::kDataStorePath) + QLatin1String(path);
}

// Rows served by getgiftshint: counts and coin totals are JSON strings, room ids are numbers.
// toInt turns the demo room id into 0 if it is not numeric.
QJsonArray seededGiftShint()
{
    QJsonArray rows;
    rows.append(QJsonObject {{"count", "18"},
                             {"totalcoin", "52000"},
                             {"roomId", QString::fromLatin1(demo::kRoomId).toInt()},
                             {"receivername", QString::fromUtf8(demo::kAnchorNickname)}});
    rows.append(QJsonObject {{"count", "9"},
                             {"totalcoin", "27000"},
                             {"roomId", 100002},
                             {"receivername", QStringLiteral("夜航船")}});
    rows.append(QJsonObject {{"count", "4"},
                             {"totalcoin", "8800"},
                             {"roomId", 100003},
                             {"receivername", QStringLiteral("小橘子")}});
    return rows;
}

// Rows served by getnewgamehunt; these rows use the key "receiveName", while the gift rows use
// "receivername".
QJsonArray seededNewGameHunt()
{
    QJsonArray rows;
    rows.append(QJsonObject {{"count", "6"},
                             {"totalcoin", "15000"},
                             {"roomId", 100002},
                             {"receiveName", QStringLiteral("夜航船")}});
    rows.append(QJsonObject {{"count", "3"},
                             {"totalcoin", "6000"},
                             {"roomId", QString::fromLatin1(demo::kRoomId).toInt()},
                             {"receiveName", QString::fromUtf8(demo::kAnchorNickname)}});
    return rows;
}

} // namespace

namespace maker {

// The fields of more are copied first, so a "code" or "msg" already in more is overwritten by the
// arguments.
HttpResponse reply(const QString &code, const QString &msg, const QJsonObject &more)
{
    QJsonObject o = more;
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("msg"), msg);
    return HttpResponse::json(o);
}

// The body is decoded from local 8-bit text before parsing. A body that is not a JSON object
// yields an empty object, so every value looked up in it is an empty string.
QJsonObject bodyObject(const HttpRequest &request)
{
    return QJsonDocument::fromJson(tessiva::fromLocal8Bit(request.body).toUtf8()).object();
}

// Example: target /x/del/a%20b.png?v=1 drops the query, takes the text after the last slash and
// gives "a b.png". A target ending in a slash gives an empty string.
QString lastSegment(const HttpRequest &request)
{
    QByteArray path = request.target;
    const int q = path.indexOf('?');
    if (q >= 0)
        path.truncate(q);
    return QUrl::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1));
}

} // namespace maker

// seed() runs before any route exists, so the very first request already sees the demo accounts
// and tables. The DevServer is the QObject parent and therefore owns the service.
MakerService::MakerService(DevServer *server) : QObject(server)
{
    seed();
    HttpServer *web = server->http(QStringLiteral("MAKER_WEB"));
    HttpServer *api = server->http(QStringLiteral("MAKER_API"));
    HttpServer *dataStore = server->http(QStringLiteral("DATA_STORE"));

    // The version list is reported as a single comma-joined string under "on".
    web->route("GET", robot("login/version"), [this](const HttpRequest &) {
        return maker::reply(QStringLiteral("1"), QStringLiteral("ok"),
                            {{QStringLiteral("on"), m_versions.join(QLatin1Char(','))}});
    });
    web->route("POST", robot("login/login"), [this](const HttpRequest &r) { return login(r); });
    web->routePrefix("GET", robot("register/sendCaptcha/mobile/"), [this](const HttpRequest &r) {
        return sendCaptcha(r, CaptchaKind::Registration);
    });
    web->routePrefix(
            "GET", robot("register/modifyPasswordCaptcha/mobile/"),
            [this](const HttpRequest &r) { return sendCaptcha(r, CaptchaKind::PasswordReset); });
    web->route("POST", robot("register/register"),
               [this](const HttpRequest &r) { return registerAccount(r); });
    web->route("POST", robot("register/modifypassword"),
               [this](const HttpRequest &r) { return modifyPassword(r); });
    web->route("POST", robot("register/bindRoomid"),
               [this](const HttpRequest &r) { return bindRoom(r); });
    // One prefix route serves every control address. segmentBetween takes the mobile between the
    // prefix and the unbind suffix, and an empty result becomes a plain 404.
    web->routePrefix("POST", QLatin1String(kControlPrefix), [this](const HttpRequest &r) {
        const QString mobile = r.segmentBetween(kControlPrefix, kUnbindSuffix);
        if (mobile.isEmpty())
            return HttpResponse::error(404);
        const bool known = unbindRoom(mobile);
        HttpResponse response = HttpResponse::json(
                QJsonObject {{QStringLiteral("status"),
                              known ? QStringLiteral("ok") : QStringLiteral("no_account")}});
        // An unknown mobile still gets a JSON body, but with status 404, so callers can tell it
        // apart from a bad address.
        response.status = known ? 200 : 404;
        return response;
    });
    web->route("POST", robot("userinfo/selectUserConfig"),
               [this](const HttpRequest &r) { return selectUserConfig(r); });
    web->route("POST", robot("userinfo/updateuserconfig"),
               [this](const HttpRequest &r) { return updateUserConfig(r); });
    web->route("POST", robot("userinfo/updateCookie"),
               [this](const HttpRequest &r) { return updateCookie(r); });
    web->route("POST", robot("sweep/select_online_order"),
               [this](const HttpRequest &r) { return onlineOrder(r); });

    // Serves whatever the table holds at the moment of the request, as a bare JSON array with no
    // code/msg wrapper.
    dataStore->route("GET", store("getgiftshint"), [this](const HttpRequest &) {
        return HttpResponse::json(QJsonDocument(m_giftShint));
    });
    dataStore->route("GET", store("getnewgamehunt"), [this](const HttpRequest &) {
        return HttpResponse::json(QJsonDocument(m_newGameHunt));
    });
    // Only uploaddata goes through unprotect; the two GET routes above read the seeded tables
    // directly.
    dataStore->route("POST", store("uploaddata"),
                     [this](const HttpRequest &r) { return upload(r); });

    api->routePrefix("GET", robot("oss/del_oss_object/object/"),
                     [this](const HttpRequest &r) { return deleteObject(r); });
}

// addAccount gives each account an id from m_nextId, and the demo ids then overwrite it. The
// counter has still advanced twice, so registered accounts take ids after those. Only the demo
// account gets a popularity quota.
void MakerService::seed()
{
    m_versions = QStringList(QStringLiteral(TESSIVA_VERSION));
    m_giftShint = seededGiftShint();
    m_newGameHunt = seededNewGameHunt();

    Account &demoAccount
            = addAccount(QString::fromLatin1(demo::kMobile), QString::fromLatin1(demo::kPassword));
    demoAccount.id = QString::fromLatin1(demo::kAccountId).toInt();
    demoAccount.createTime = QString::fromLatin1(demo::kCreateTime);
    demoAccount.roomId = QString::fromLatin1(demo::kRoomId);
    demoAccount.tokens = QStringList(QString::fromLatin1(demo::kMakerToken));
    demoAccount.popularityQuota = demo::kPopularityQuota;

    Account &guest = addAccount(QString::fromLatin1(demo::kGuestMobile),
                                QString::fromLatin1(demo::kGuestPassword));
    guest.id = QString::fromLatin1(demo::kGuestAccountId).toInt();
    guest.createTime = QString::fromLatin1(demo::kCreateTime);
    guest.roomId = QString::fromLatin1(demo::kGuestRoomId);
    guest.tokens = QStringList(QString::fromLatin1(demo::kGuestMakerToken));
}

MakerService::Account *MakerService::account(const QString &mobile)
{
    auto it = m_accounts.find(mobile);
    return it == m_accounts.end() ? nullptr : &it.value();
}

// insert replaces any entry with the same mobile, which is why callers check account() first. The
// creation time is local time, for example "2024-01-31 09:05:00" in this format.
MakerService::Account &MakerService::addAccount(const QString &mobile, const QString &password)
{
    Account a;
    a.id = m_nextId++;
    a.mobile = mobile;
    a.password = password;
    a.createTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return m_accounts.insert(mobile, a).value();
}

// An empty token never matches, even if the account's token list holds an empty string.
MakerService::Account *MakerService::accountByToken(const QString &mobile, const QString &token)
{
    Account *a = account(mobile);
    return a && !token.isEmpty() && a->tokens.contains(token) ? a : nullptr;
}

// Shared guard for the signed-in routes: it reads mobile and token from the body, and on a
// mismatch replies code "0" without ever calling operation.
HttpResponse MakerService::forSignedIn(
        const HttpRequest &request,
        const std::function<HttpResponse(Account &, const QJsonObject &)> &operation)
{
    const QJsonObject body = maker::bodyObject(request);
    Account *a = accountByToken(body.value(QStringLiteral("mobile")).toString(),
                                body.value(QStringLiteral("token")).toString());
    if (!a)
        return maker::reply(QStringLiteral("0"), QStringLiteral("token无效"));
    return operation(*a, body);
}

// Each token is "tok-<id>-<counter>"; account 7 on the fourth login of the run gets tok-7-3.
// keepRecent (records.h) adds it to the account's list of recent tokens. The reply carries the
// stored password and cookie as they are.
HttpResponse MakerService::login(const HttpRequest &request)
{
    const QJsonObject body = maker::bodyObject(request);
    Account *a = account(body.value(QStringLiteral("mobile")).toString());
    if (!a || a->password != body.value(QStringLiteral("password")).toString())
        return maker::reply(QStringLiteral("0"), QStringLiteral("账号或密码错误"));
    const QString token = QStringLiteral("tok-%1-%2").arg(a->id).arg(m_nextToken++);
    keepRecent(a->tokens, token);
    const QJsonObject data {{QStringLiteral("id"), a->id},
                            {QStringLiteral("mobile"), a->mobile},
                            {QStringLiteral("password"), a->password},
                            {QStringLiteral("createtime"), a->createTime},
                            {QStringLiteral("roomid"), a->roomId},
                            {QStringLiteral("token"), token},
                            {QStringLiteral("cookie"), a->cookie}};
    return maker::reply(QStringLiteral("1"), QStringLiteral("登录成功"),
                        {{QStringLiteral("data"), data}});
}

// The mobile comes from the path, not the body. A registration code needs an unknown mobile and a
// reset code needs a known one.
HttpResponse MakerService::sendCaptcha(const HttpRequest &request, CaptchaKind kind)
{
    const QString mobile = maker::lastSegment(request);
    if (mobile.isEmpty())
        return maker::reply(QStringLiteral("0"), QStringLiteral("请输入手机号"));
    const bool exists = account(mobile) != nullptr;
    if (kind == CaptchaKind::Registration && exists)
        return maker::reply(QStringLiteral("0"), QStringLiteral("该手机号已注册"));
    if (kind == CaptchaKind::PasswordReset && !exists)
        return maker::reply(QStringLiteral("0"), QStringLiteral("该手机号未注册"));
    // bounded's upper end is exclusive, so codes range from 100000 to 999999 and always have six
    // digits.
    const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
    // Moving the mobile to the end keeps m_captchaOrder unique and newest-last. A new code of
    // either kind replaces that mobile's previous code, and beyond kMaxCaptchas mobiles the oldest
    // codes are dropped.
    m_captchaOrder.removeOne(mobile);
    m_captchaOrder.append(mobile);
    m_captchas.insert(mobile, {code, kind});
    while (m_captchaOrder.size() > kMaxCaptchas)
        m_captchas.remove(m_captchaOrder.takeFirst());
    emit captchaSent(mobile, kind, code);
    return maker::reply(QStringLiteral("1"), QStringLiteral("验证码已发送"));
}

// The kind must match as well, so a registration code cannot be used for a password reset.
QString MakerService::lastCaptcha(const QString &mobile, CaptchaKind kind) const
{
    const auto it = m_captchas.find(mobile);
    return it != m_captchas.end() && it->kind == kind ? it->code : QString();
}

// Codes are single-use: a match removes the code, while a wrong guess leaves it in place for
// another try.
bool MakerService::takeCaptcha(const QString &mobile, CaptchaKind kind, const QJsonObject &body)
{
    const QString code = lastCaptcha(mobile, kind);
    if (code.isEmpty() || code != body.value(QStringLiteral("captcha")).toString())
        return false;
    m_captchas.remove(mobile);
    m_captchaOrder.removeOne(mobile);
    return true;
}

// The checks run in this order so that the code is consumed only after the mobile is known to be
// new and both fields are non-empty.
HttpResponse MakerService::registerAccount(const HttpRequest &request)
{
    const QJsonObject body = maker::bodyObject(request);
    const QString mobile = body.value(QStringLiteral("mobile")).toString();
    const QString password = body.value(QStringLiteral("password")).toString();
    if (account(mobile))
        return maker::reply(QStringLiteral("0"), QStringLiteral("该手机号已注册"));
    if (mobile.isEmpty() || password.isEmpty())
        return maker::reply(QStringLiteral("0"), QStringLiteral("账号或密码为空"));
    if (!takeCaptcha(mobile, CaptchaKind::Registration, body))
        return maker::reply(QStringLiteral("0"), QStringLiteral("验证码错误"));
    addAccount(mobile, password);
    return maker::reply(QStringLiteral("1"), QStringLiteral("注册成功"));
}

// Only the password changes; tokens issued earlier keep passing forSignedIn.
HttpResponse MakerService::modifyPassword(const HttpRequest &request)
{
    const QJsonObject body = maker::bodyObject(request);
    const QString mobile = body.value(QStringLiteral("mobile")).toString();
    const QString password = body.value(QStringLiteral("password")).toString();
    Account *a = account(mobile);
    if (!a)
        return maker::reply(QStringLiteral("0"), QStringLiteral("该手机号未注册"));
    if (password.isEmpty())
        return maker::reply(QStringLiteral("0"), QStringLiteral("密码为空"));
    if (!takeCaptcha(mobile, CaptchaKind::PasswordReset, body))
        return maker::reply(QStringLiteral("0"), QStringLiteral("验证码错误"));
    a->password = password;
    return maker::reply(QStringLiteral("1"), QStringLiteral("密码修改成功"));
}

// Clears only the room binding; the account, its tokens and its cookie stay as they are.
bool MakerService::unbindRoom(const QString &mobile)
{
    Account *a = account(mobile);
    if (!a)
        return false;
    a->roomId.clear();
    return true;
}

// Authenticates by password rather than token, and replaces any room already bound.
HttpResponse MakerService::bindRoom(const HttpRequest &request)
{
    const QJsonObject body = maker::bodyObject(request);
    Account *a = account(body.value(QStringLiteral("mobile")).toString());
    if (!a || a->password != body.value(QStringLiteral("password")).toString())
        return maker::reply(QStringLiteral("0"), QStringLiteral("账号或密码错误"));
    const QString roomId = body.value(QStringLiteral("roomid")).toString();
    if (roomId.isEmpty())
        return maker::reply(QStringLiteral("0"), QStringLiteral("房间号为空"));
    a->roomId = roomId;
    return maker::reply(QStringLiteral("1"), QStringLiteral("绑定成功"));
}

HttpResponse MakerService::selectUserConfig(const HttpRequest &request)
{
    return forSignedIn(request, [](Account &a, const QJsonObject &) {
        return maker::reply(QStringLiteral("1"), QStringLiteral("ok"),
                            {{QStringLiteral("data"),
                              QJsonObject {{QStringLiteral("mobile"), a.mobile},
                                           {QStringLiteral("basic_config"), a.basicConfig}}}});
    });
}

// A request without basic_config stores an empty string over the previous config.
HttpResponse MakerService::updateUserConfig(const HttpRequest &request)
{
    return forSignedIn(request, [](Account &a, const QJsonObject &body) {
        a.basicConfig = body.value(QStringLiteral("basic_config")).toString();
        return maker::reply(QStringLiteral("1"), QStringLiteral("保存成功"));
    });
}

HttpResponse MakerService::updateCookie(const HttpRequest &request)
{
    return forSignedIn(request, [](Account &a, const QJsonObject &body) {
        a.cookie = body.value(QStringLiteral("rodivodcookie")).toString();
        return maker::reply(QStringLiteral("1"), QStringLiteral("保存成功"));
    });
}

HttpResponse MakerService::onlineOrder(const HttpRequest &request)
{
    return forSignedIn(request, [](Account &a, const QJsonObject &) {
        return maker::reply(QStringLiteral("1"), QStringLiteral("ok"),
                            {{QStringLiteral("data"), a.popularityQuota}});
    });
}

// unprotect returns a null string on failure but an empty, non-null one for an empty field, so an
// upload with an empty key or value is accepted.
HttpResponse MakerService::upload(const HttpRequest &request)
{
    const QJsonObject body = maker::bodyObject(request);
    Upload u;
    u.protectedKey = body.value(QStringLiteral("kv_key")).toString();
    u.protectedValue = body.value(QStringLiteral("kv_value")).toString();
    u.key = unprotect(u.protectedKey);
    u.value = unprotect(u.protectedValue);
    if (u.key.isNull() || u.value.isNull())
        return maker::reply(QStringLiteral("0"), QStringLiteral("数据无法解密"));
    // Each record's cost is the UTF-16 size of all four strings. Example: lengths 10, 100, 24 and
    // 152 make 286 characters, which is 572 bytes toward the bound kept in m_uploadBytes.
    keepRecentWithin(m_uploads, u, m_uploadBytes, [](const Upload &r) {
        return (long long)(r.key.size() + r.value.size() + r.protectedKey.size()
                           + r.protectedValue.size())
                * (long long)sizeof(QChar);
    });
    emit uploaded(u.key, u.value);
    return maker::reply(QStringLiteral("1"), QStringLiteral("ok"));
}

// Only records the name; nothing is stored here for the name to refer to.
HttpResponse MakerService::deleteObject(const HttpRequest &request)
{
    const QString name = maker::lastSegment(request);
    if (name.isEmpty())
        return maker::reply(QStringLiteral("0"), QStringLiteral("文件名为空"));
    keepRecent(m_deleted, name);
    return maker::reply(QStringLiteral("1"), QStringLiteral("删除成功"));
}

// AES-128 in ECB mode with OpenSSL's own padding turned off, so trailing fill is stripped by hand
// below. The input must be strict Base64 that decodes to whole blocks; otherwise the result is
// null.
QString MakerService::unprotect(const QString &protectedText)
{
    if (protectedText.isEmpty())
        return QLatin1String("");
    const QByteArray cipher = QByteArray::fromBase64(protectedText.toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (cipher.isEmpty() || cipher.size() % kBlock != 0)
        return QString();
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    // A null context makes ok false without any OpenSSL call. EVP_CIPHER_CTX_free then runs on
    // every path and accepts null.
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    const bool ok = ctx
            && EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                                  reinterpret_cast<const unsigned char *>(kProtectionKey), nullptr)
                    == 1
            && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
            && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &written,
                                 reinterpret_cast<const unsigned char *>(cipher.constData()),
                                 cipher.size())
                    == 1
            && written == cipher.size();
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return QString();
    // A partial last block was filled with n bytes of value n (n < 16); a text
    // of whole blocks carries no fill.
    const int fill = uchar(plain.at(plain.size() - 1));
    if (fill > 0 && fill < kBlock && plain.endsWith(QByteArray(fill, char(fill))))
        plain.chop(fill);
    // The plain bytes are read as local 8-bit text, matching how request bodies are decoded in
    // bodyObject.
    return tessiva::fromLocal8Bit(plain);
}

} // namespace devserver
