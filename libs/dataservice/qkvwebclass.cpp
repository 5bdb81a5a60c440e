/*
 * Builds each request to the maker's services from an address root read from the settings, an
 * endpoint and, for posts, an indented JSON body turned into local 8-bit bytes. Every request goes
 * through send, which prepares it, posts or gets it and binds the reply through FlaggedReplies.
 * Flagged requests register the reply under the caller's flag with m_replies.begin; unflagged ones
 * skip that step. Every reply, flagged or not, ends in SlotFinished, which logs a failure and
 * hands the reply to m_replies.file.
 */
#include "qkvwebclass.h"

#include "filelogger.h"
#include "qaescipher.h"
#include "settings.h"
#include "textcodec.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace brennick {

namespace {

// basePath and makerApiBasePath share this suffix, so their addresses differ only in the host root
// taken from the settings.
constexpr char kRobotPath[] = "/rodivod/public/index.php/robot/";
constexpr char kDataStorePath[] = "/public/api/Clientdatastore/";

// Indented JSON (keys in ascending order, four blanks, a line break after the
// closing brace), taken back as a text.
QString jsonBody(const QJsonObject &members)
{
    return QString::fromUtf8(QJsonDocument(members).toJson());
}

} // namespace

QKVWebClass *QKVWebClass::getInstance()
{
    // A function-local static is created once, even with concurrent first calls; the object has no
    // parent and is never deleted.
    static QKVWebClass *const instance = new QKVWebClass();
    return instance;
}

// The network manager is a child of this object and goes with it; the cipher is the shared
// instance, not owned here.
QKVWebClass::QKVWebClass()
    : m_manager(new QNetworkAccessManager(this)), m_cipher(QAesCipher::getInstance())
{ }

QString QKVWebClass::basePath()
{
    // The root and suffix are joined as they are, with no slash added; callers append an endpoint
    // such as "login/version".
    return tessiva::Settings::makerWeb() + QLatin1String(kRobotPath);
}

QString QKVWebClass::dataStorePath()
{
    return tessiva::Settings::dataStore() + QLatin1String(kDataStorePath);
}

QString QKVWebClass::makerApiBasePath()
{
    return tessiva::Settings::makerApi() + QLatin1String(kRobotPath);
}

void QKVWebClass::CheckAppVersionSystem(const int &flag)
{
    // A plain GET; its reply text is filed under the flag.
    getRequest(basePath() + QStringLiteral("login/version"), flag);
}

void QKVWebClass::LoginSystem(const QString &mobile, const QString &password, const int &flag)
{
    postJsonRequest(
            basePath() + QStringLiteral("login/login"),
            jsonBody({{QStringLiteral("mobile"), mobile}, {QStringLiteral("password"), password}}),
            flag);
}

void QKVWebClass::GetCodeFromKv(const QString &mobile, const int &type, const int &flag)
{
    // Type 1 picks the registration captcha; any other value, 0 or 2 included, picks the
    // password-change one.
    const QString path = type == 1 ? QStringLiteral("register/sendCaptcha/mobile/")
                                   : QStringLiteral("register/modifyPasswordCaptcha/mobile/");
    // The mobile is appended as a path segment through urlValue, not as a query parameter.
    getRequest(basePath() + path + tessiva::urlValue(mobile), flag);
}

void QKVWebClass::RegisterAccount(const QString &mobile, const QString &password,
                                  const QString &captcha, const int &flag)
{
    // QJsonObject writes its keys in ascending order, so captcha, mobile, password appear in that
    // order whatever the initializer order.
    postJsonRequest(basePath() + QStringLiteral("register/register"),
                    jsonBody({{QStringLiteral("captcha"), captcha},
                              {QStringLiteral("mobile"), mobile},
                              {QStringLiteral("password"), password}}),
                    flag);
}

void QKVWebClass::save_new_account_pwd(const QString &mobile, const QString &password,
                                       const QString &captcha, const int &flag)
{
    postJsonRequest(basePath() + QStringLiteral("register/modifypassword"),
                    jsonBody({{QStringLiteral("captcha"), captcha},
                              {QStringLiteral("mobile"), mobile},
                              {QStringLiteral("password"), password}}),
                    flag);
}

void QKVWebClass::send_bindMobileRoom(const QString &mobile, const QString &password,
                                      const QString &roomId, const int &flag)
{
    postJsonRequest(basePath() + QStringLiteral("register/bindRoomid"),
                    jsonBody({{QStringLiteral("mobile"), mobile},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("roomid"), roomId}}),
                    flag);
}

void QKVWebClass::get_user_config_request(const QString &mobile, const QString &token,
                                          const int &flag)
{
    postJsonRequest(
            basePath() + QStringLiteral("userinfo/selectUserConfig"),
            jsonBody({{QStringLiteral("mobile"), mobile}, {QStringLiteral("token"), token}}), flag);
}

void QKVWebClass::save_user_config(const QString &mobile, const QString &token,
                                   const QString &config)
{
    // The reply is not read, and the request carries no flag, so a reply
    // awaited under any flag meanwhile is still filed.
    const QByteArray bytes = tessiva::toLocal8Bit(userConfigBody(mobile, token, config));
    // It goes out with the JSON content type, like postJsonRequest, but m_replies.begin is never
    // called for it.
    QNetworkReply *reply = send(encodedUrl(userConfigPath()), &bytes, true);
    connect(reply, &QNetworkReply::finished, this, &QKVWebClass::SlotFinished);
}

void QKVWebClass::save_user_config(const QString &mobile, const QString &token,
                                   const QString &config, const int &flag)
{
    // Same address and body as the unflagged overload, so the two can only differ in whether the
    // reply is filed under a flag.
    postJsonRequest(userConfigPath(), userConfigBody(mobile, token, config), flag);
}

QString QKVWebClass::userConfigPath()
{
    return basePath() + QStringLiteral("userinfo/updateuserconfig");
}

QString QKVWebClass::userConfigBody(const QString &mobile, const QString &token,
                                    const QString &config)
{
    // The stored configuration travels as Base64 of its GBK bytes.
    const QString encoded = QString::fromLatin1(tessiva::toLocal8Bit(config).toBase64());
    // Base64 keeps the body ASCII whatever the configuration's characters are.
    return jsonBody({{QStringLiteral("basic_config"), encoded},
                     {QStringLiteral("mobile"), mobile},
                     {QStringLiteral("token"), token}});
}

void QKVWebClass::save_rodivod_user_cookie(const QString &mobile, const QString &token,
                                           const QString &cookie)
{
    // postTextRequest sends this JSON body with the form-urlencoded content type, and no flag is
    // registered for it.
    postTextRequest(basePath() + QStringLiteral("userinfo/updateCookie"),
                    jsonBody({{QStringLiteral("rodivodcookie"), cookie},
                              {QStringLiteral("mobile"), mobile},
                              {QStringLiteral("token"), token}}));
}

void QKVWebClass::get_popularProrotocolAssistantFromServer(const QString &mobile,
                                                           const QString &token, const int &flag)
{
    postJsonRequest(
            basePath() + QStringLiteral("sweep/select_online_order"),
            jsonBody({{QStringLiteral("mobile"), mobile}, {QStringLiteral("token"), token}}), flag);
}

void QKVWebClass::getGiftShint(const int &flag)
{
    getRequest(dataStorePath() + QStringLiteral("getgiftshint"), flag);
}

void QKVWebClass::getNewGameHunt(const int &flag)
{
    getRequest(dataStorePath() + QStringLiteral("getnewgamehunt"), flag);
}

void QKVWebClass::send_data_local_server(const QString &key, const QString &value)
{
    // The key and the value each pass through the cipher's protect before they are placed in the
    // body.
    postTextRequest(dataStorePath() + QStringLiteral("uploaddata"),
                    jsonBody({{QStringLiteral("kv_key"), m_cipher->protect(key)},
                              {QStringLiteral("kv_value"), m_cipher->protect(value)}}));
}

void QKVWebClass::del_oss_object_file(const QString &filePath)
{
    // Only the last path component is sent; a path ending in a separator or an empty path gives an
    // empty name and no request.
    const QString name = QFileInfo(filePath).fileName();
    if (name.isEmpty())
        return;
    // A GET with no body and no flag; its reply reaches SlotFinished only to be logged and filed.
    QNetworkReply *reply
            = send(encodedUrl(makerApiBasePath() + QStringLiteral("oss/del_oss_object/object/")
                              + tessiva::urlValue(name)),
                   nullptr, false);
    connect(reply, &QNetworkReply::finished, this, &QKVWebClass::SlotFinished);
}

QString QKVWebClass::getWebResult(const int &flag) const
{
    // The text comes from the reply store; the header describes the pending, failure and success
    // values.
    return m_replies.result(flag);
}

QNetworkReply *QKVWebClass::send(const QUrl &url, const QByteArray *body, bool jsonHeader)
{
    QNetworkRequest request(url);
    // Every request, flagged or not, is passed through prepare before sending, and its reply
    // through bound afterwards.
    FlaggedReplies::prepare(request);
    // A JSON body sets the raw JSON content type, any other body the form type, and a GET gets no
    // content type at all.
    if (jsonHeader)
        request.setRawHeader("Content-Type", "application/json;charset=UTF-8");
    else if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A non-null body means POST and a null body means GET; the body is copied by the manager, so
    // a local array is enough.
    return FlaggedReplies::bound(body ? m_manager->post(request, *body) : m_manager->get(request));
}

void QKVWebClass::postJsonRequest(const QString &url, const QString &body, const int &flag)
{
    const QByteArray bytes = tessiva::toLocal8Bit(body);
    QNetworkReply *reply = send(encodedUrl(url), &bytes, true);
    // The flag is registered before the finished connection is made, so the reply is known under
    // its flag before it can be filed.
    m_replies.begin(flag, reply);
    connect(reply, &QNetworkReply::finished, this, &QKVWebClass::SlotFinished);
}

void QKVWebClass::getRequest(const QString &url, const int &flag)
{
    QNetworkReply *reply = send(encodedUrl(url), nullptr, false);
    m_replies.begin(flag, reply);
    connect(reply, &QNetworkReply::finished, this, &QKVWebClass::SlotFinished);
}

void QKVWebClass::postTextRequest(const QString &url, const QString &body)
{
    const QByteArray bytes = tessiva::toLocal8Bit(body);
    QNetworkReply *reply = send(encodedUrl(url), &bytes, false);
    connect(reply, &QNetworkReply::finished, this, &QKVWebClass::SlotFinished);
}

void QKVWebClass::SlotFinished()
{
    // sender() is null when the slot is called directly instead of through a signal, and such a
    // call does nothing.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // A failed reply is only logged here; it is still filed below, where the stored failure text
    // is decided.
    if (reply->error() != QNetworkReply::NoError)
        BRENNICK_LOG(LogWarn, "QKVWebClass::SlotFinished", FlaggedReplies::describeError(reply));
    // Unflagged replies are filed too; the store receives every finished reply, whether or not
    // begin was called for it.
    m_replies.file(reply);
}

} // namespace brennick
