#pragma once

#include <functional>

#include "httpserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace devserver {

class DevServer;

// The maker's web API (accounts, captchas, room binding, user configuration,
// popularity orders, version list) on MAKER_WEB, its data store (rankings,
// room-event uploads) on DATA_STORE and its file deletion on MAKER_API.
//
// Replies are JSON objects with the text "code" ("1" for success, "0" for a
// refusal) and the text "msg"; the rankings are top-level arrays.
class MakerService : public QObject
{
    Q_OBJECT
public:
    // Path under which the account and configuration requests live.
    static constexpr char kRobotPath[] = "/rodivod/public/index.php/robot/";
    static constexpr char kDataStorePath[] = "/public/api/Clientdatastore/";

    struct Account
    {
        int id = 0;
        QString mobile;
        QString password;
        QString createTime;
        QString roomId; // bound platform room, empty when none
        QString cookie; // platform cookie stored with the account
        QString basicConfig; // the saved configuration, as sent (Base64)
        QStringList tokens; // the tokens issued, newest last (the latest kRecordLimit)
        int popularityQuota = 0;
    };

    struct Upload
    {
        QString key; // decoded from the protected form
        QString value;
        QString protectedKey; // as received
        QString protectedValue;
    };

    // What a verification code was sent for; a code opens only its own
    // operation.
    enum class CaptchaKind { Registration, PasswordReset };
    // The number of mobile numbers with a code outstanding is bounded: a
    // further number drops the oldest code.
    static constexpr int kMaxCaptchas = 1000;

    explicit MakerService(DevServer *server);

    // Accounts ---------------------------------------------------------------
    Account *account(const QString &mobile);
    Account &addAccount(const QString &mobile, const QString &password);
    // Takes the account's bound room away, as if it had never bound one: its
    // next login carries no room, so the main window offers the bind button.
    // False when there is no such account.
    bool unbindRoom(const QString &mobile);
    // Control on MAKER_WEB: POST <prefix><mobile><suffix> unbinds the account
    // (200 {"status":"ok"}, or 404 {"status":"no_account"}).
    static constexpr char kControlPrefix[] = "/_devserver/accounts/";
    static constexpr char kUnbindSuffix[] = "/unbind";
    // The account whose token this is, or null.
    Account *accountByToken(const QString &mobile, const QString &token);
    // Runs an operation for the account that the body's "mobile" and "token"
    // sign in; answers "token无效" when they don't.
    HttpResponse
    forSignedIn(const HttpRequest &request,
                const std::function<HttpResponse(Account &, const QJsonObject &)> &operation);
    // The latest captcha sent to a mobile number and not yet used, empty when
    // none; the second form only when it was sent for that kind.
    QString lastCaptcha(const QString &mobile) const { return m_captchas.value(mobile).code; }
    QString lastCaptcha(const QString &mobile, CaptchaKind kind) const;

    // Released versions ("on" of the version reply, joined by ","); the
    // program's own version is listed from the start.
    QStringList versions() const { return m_versions; }
    void setVersions(const QStringList &versions) { m_versions = versions; }

    // Data store ---------------------------------------------------------------
    QJsonArray giftShint() const { return m_giftShint; }
    void setGiftShint(const QJsonArray &rows) { m_giftShint = rows; }
    QJsonArray newGameHunt() const { return m_newGameHunt; }
    void setNewGameHunt(const QJsonArray &rows) { m_newGameHunt = rows; }
    QList<Upload> uploads() const { return m_uploads; }
    // File names whose deletion was asked for, in order.
    QStringList deletedFiles() const { return m_deleted; }

    // Undoes the protected form: Base64, AES-128-ECB under the built-in key,
    // the fill of the last block stripped, GBK. Empty for an empty text; a
    // null text when it cannot be undone.
    static QString unprotect(const QString &protectedText);

signals:
    // A verification code went out (what a text message would carry);
    // tessiva-devserver prints it for the person at the keyboard.
    void captchaSent(const QString &mobile, devserver::MakerService::CaptchaKind kind,
                     const QString &code);
    // A room-event upload reached the data store and was decoded (its key
    // and value as the program protected them).
    void uploaded(const QString &key, const QString &value);

private:
    void seed();
    HttpResponse login(const HttpRequest &request);
    HttpResponse sendCaptcha(const HttpRequest &request, CaptchaKind kind);
    // True, and the code used up, when the body's "captcha" is the code last
    // sent to the mobile number for this kind.
    bool takeCaptcha(const QString &mobile, CaptchaKind kind, const QJsonObject &body);
    HttpResponse registerAccount(const HttpRequest &request);
    HttpResponse modifyPassword(const HttpRequest &request);
    HttpResponse bindRoom(const HttpRequest &request);
    HttpResponse selectUserConfig(const HttpRequest &request);
    HttpResponse updateUserConfig(const HttpRequest &request);
    HttpResponse updateCookie(const HttpRequest &request);
    HttpResponse onlineOrder(const HttpRequest &request);
    HttpResponse upload(const HttpRequest &request);
    HttpResponse deleteObject(const HttpRequest &request);

    QMap<QString, Account> m_accounts;
    struct Captcha
    {
        QString code;
        CaptchaKind kind = CaptchaKind::Registration;
    };
    QMap<QString, Captcha> m_captchas;
    QStringList m_captchaOrder; // mobile numbers, oldest code first
    QStringList m_versions;
    QJsonArray m_giftShint;
    QJsonArray m_newGameHunt;
    QList<Upload> m_uploads;
    long long m_uploadBytes = 0;
    QStringList m_deleted;
    int m_nextId = 1;
    int m_nextToken = 1;
};

// Helpers shared by the maker's stand-ins.
namespace maker {
// {"code": code, "msg": msg} plus any further members.
HttpResponse reply(const QString &code, const QString &msg,
                   const QJsonObject &more = QJsonObject());
// The body as the program sends it: GBK bytes of a JSON object.
QJsonObject bodyObject(const HttpRequest &request);
// The last path segment of the request target, percent-decoded.
QString lastSegment(const HttpRequest &request);
} // namespace maker

} // namespace devserver
