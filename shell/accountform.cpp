/*
 * Holds the logic the two account dialogs share. It checks the input fields, turns a polled reply
 * into the message shown, and masks credentials in a reply before logging it. The masked overloads
 * call one another to walk objects and arrays at any depth. A member whose name marks a credential
 * is replaced as a whole and never descended into.
 */
#include "accountform.h"

#include "credentials.h"
#include "qjsonassist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace accountform {

namespace {

// Member names that hold a credential, in lower case; a member whose name
// contains one of them is masked.
const char *const kCredentialNames[] = {"password", "pwd", "token", "cookie", "captcha", "secret"};

// Substring test on the lower-cased name, so "userPassword" and "access_token" both count as
// credential names.
bool isCredentialName(const QString &name)
{
    const QString lower = name.toLower();
    for (const char *credential : kCredentialNames) {
        if (lower.contains(QLatin1String(credential)))
            return true;
    }
    return false;
}

// Declared first so the object and array overloads below can recurse through it.
QJsonValue masked(const QJsonValue &value);

QJsonObject masked(const QJsonObject &object)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A non-credential member is copied with its value masked recursively; a credential
        // member's value is replaced by one of the three cases below.
        if (!isCredentialName(it.key()))
            out.insert(it.key(), masked(it.value()));
        else if (it.value().isString())
            out.insert(it.key(), tessiva::maskCredential(it.value().toString()));
        else if (it.value().isNull() || it.value().isUndefined())
            out.insert(it.key(), it.value());
        else
            out.insert(it.key(), QStringLiteral("***"));
    }
    return out;
}

QJsonArray masked(const QJsonArray &array)
{
    QJsonArray out;
    for (const QJsonValue &v : array)
        out.append(masked(v));
    return out;
}

QJsonValue masked(const QJsonValue &value)
{
    if (value.isObject())
        return masked(value.toObject());
    if (value.isArray())
        return masked(value.toArray());
    // Scalars outside credential members pass unchanged.
    return value;
}

} // namespace

QString networkErrorText()
{
    return QStringLiteral("网络连接失败，请检查网络后重试！");
}

QString inputError(const QString &account, const QString &code, const QString &password,
                   const QString &passwordAgain)
{
    if (account.isEmpty())
        return QStringLiteral("请输入注册账号！");
    if (code.isEmpty())
        return QStringLiteral("请输入验证码！");
    if (password.isEmpty())
        return QStringLiteral("请输入注册密码！");
    if (passwordAgain.isEmpty())
        return QStringLiteral("请输入注册确认密码！");
    // size() counts UTF-16 code units, so a five-letter password fails and a six-letter one
    // passes.
    if (password.size() < kMinPasswordLength)
        return QStringLiteral("密码长度过短，请重新设置！");
    if (password != passwordAgain)
        return QStringLiteral("两次输入密码不一样，请重新输入！");
    return QString();
}

bool isReplyFlag(int flag)
{
    return flag == kCodeFlag || flag == kRegisterFlag || flag == kSavePasswordFlag;
}

QString replyText(const QJsonAssist *parser, const QString &reply, int flag)
{
    if (!isReplyFlag(flag))
        return QString();
    // The parsers answer "" for anything but a JSON object, which would show
    // an empty box after a network failure; such a reply is a failed request.
    if (parser->parseCode(reply) < 0)
        return networkErrorText();
    // The code request uses parseMsg; the register and save-password requests use parseAccountMsg.
    return flag == kCodeFlag ? parser->parseMsg(reply) : parser->parseAccountMsg(reply);
}

QString maskedReply(const QString &reply)
{
    const QJsonDocument doc = QJsonAssist::documentOf(reply);
    // Text that documentOf cannot read as JSON is logged unchanged.
    if (doc.isNull())
        return reply;
    // Any non-null document that is not an object is taken as an array. The compact output lists
    // object members in the key order QJsonObject keeps, not in the reply's order.
    const QJsonDocument out = doc.isObject() ? QJsonDocument(masked(doc.object()))
                                             : QJsonDocument(masked(doc.array()));
    return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
}

} // namespace accountform
