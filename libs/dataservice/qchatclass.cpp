/*
 * Sends each chat-room operation as a GET on the robot path under the configured maker API origin,
 * with every parameter in the query string. request() builds the URL from the path and the items,
 * prepares it through FlaggedReplies and, when a flag is given, registers the reply under that
 * flag in m_replies before it connects finished to SlotFinished. SlotFinished logs failed replies
 * and hands every reply to m_replies.file. getChatResult later reads back the stored text for a
 * flag.
 */
#include "qchatclass.h"

#include "filelogger.h"
#include "settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace brennick {

namespace {
constexpr char kRobotPath[] = "/rodivod/public/index.php/robot/";
// Negative marker: a request sent with this flag is not registered in m_replies.
constexpr int kNoFlag = -1;
} // namespace

QChatClass *QChatClass::getInstance()
{
    // Created on the first call; the function-local static makes that first construction happen
    // exactly once.
    static QChatClass *const instance = new QChatClass();
    return instance;
}

QChatClass::QChatClass() : m_manager(new QNetworkAccessManager(this)) { }

QString QChatClass::basePath()
{
    return tessiva::Settings::makerApi() + QLatin1String(kRobotPath);
}

void QChatClass::chat_createRoom(const QString &mobile, const QString &token,
                                 const int &needPassword, const QString &roomPassword)
{
    request(QStringLiteral("chat/createChatRoom"),
            {{QStringLiteral("mobile"), mobile},
             {QStringLiteral("token"), token},
             {QStringLiteral("need_password"), QString::number(needPassword)},
             {QStringLiteral("room_password"), roomPassword}},
            ChatCreateRoom);
}

void QChatClass::getRoomTooken_quinlo(const QString &mobile, const QString &token,
                                      const QString &roomName, const int &kind)
{
    // For example, kind 0 files the reply under 101 (ChatJoinToken), and kind 1 or 2 files it
    // under 102 (ChatOwnToken).
    request(QStringLiteral("chat/appToken"),
            {{QStringLiteral("mobile"), mobile},
             {QStringLiteral("token"), token},
             {QStringLiteral("quinlo_roomname"), roomName}},
            kind == 0 ? ChatJoinToken : ChatOwnToken);
}

void QChatClass::updateRoomPassword(const QString &mobile, const QString &token,
                                    const int &needPassword, const QString &roomPassword)
{
    request(QStringLiteral("chat/updateChatRoom"),
            {{QStringLiteral("mobile"), mobile},
             {QStringLiteral("token"), token},
             {QStringLiteral("need_password"), QString::number(needPassword)},
             {QStringLiteral("room_password"), roomPassword}},
            ChatUpdatePassword);
}

void QChatClass::chat_getRoomMemers(const QString &mobile, const QString &token,
                                    const QString &roomName)
{
    request(QStringLiteral("chat/roomListUser"),
            {{QStringLiteral("mobile"), mobile},
             {QStringLiteral("token"), token},
             {QStringLiteral("roomname"), roomName}},
            ChatRoomMembers);
}

void QChatClass::chat_getRoomInfo(const QString &mobile, const QString &token,
                                  const QString &roomId, const QString &roomPassword)
{
    QList<QPair<QString, QString>> items = {{QStringLiteral("mobile"), mobile},
                                            {QStringLiteral("token"), token},
                                            {QStringLiteral("roomid"), roomId}};
    // An empty password leaves the parameter out of the query entirely rather than sending it with
    // no value.
    if (!roomPassword.isEmpty())
        items.append({QStringLiteral("room_password"), roomPassword});
    request(QStringLiteral("chat/selectChatRoom"), items, ChatRoomInfo);
}

void QChatClass::kickRoomMember(const QString &mobile, const QString &token,
                                const QString &memberRoomId)
{
    request(QStringLiteral("chat/kickUser"),
            {{QStringLiteral("mobile"), mobile},
             {QStringLiteral("token"), token},
             {QStringLiteral("kick_roomid"), memberRoomId}},
            ChatKickMember);
}

void QChatClass::deleteChatRoom(const QString &mobile, const QString &token)
{
    // kNoFlag skips registration, so no flagged result is replaced by this reply.
    request(QStringLiteral("chat/delChatRoom"),
            {{QStringLiteral("mobile"), mobile}, {QStringLiteral("token"), token}}, kNoFlag);
}

QString QChatClass::getChatResult(const int &flag) const
{
    return m_replies.result(flag);
}

void QChatClass::request(const QString &path, const QList<QPair<QString, QString>> &items, int flag)
{
    QString url = basePath() + path;
    // For example, kick with items mobile and token gives ".../chat/kickUser?mobile=m&token=t".
    // Only the values pass through urlValue; the names are inserted as they are.
    for (int i = 0; i < items.size(); ++i) {
        url += QLatin1Char(i == 0 ? '?' : '&');
        url += items.at(i).first + QLatin1Char('=') + tessiva::urlValue(items.at(i).second);
    }
    QNetworkRequest req(encodedUrl(url));
    FlaggedReplies::prepare(req);
    QNetworkReply *reply = FlaggedReplies::bound(m_manager->get(req));
    // The reply is registered before finished is connected, so the flag is already in place when
    // SlotFinished files the reply.
    if (flag != kNoFlag)
        m_replies.begin(flag, reply);
    connect(reply, &QNetworkReply::finished, this, &QChatClass::SlotFinished);
}

void QChatClass::SlotFinished()
{
    // sender() is null when the slot is called directly rather than through a signal; such calls
    // do nothing.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    if (reply->error() != QNetworkReply::NoError)
        BRENNICK_LOG(LogWarn, "QChatClass::SlotFinished", FlaggedReplies::describeError(reply));
    // A failed reply is still filed after the log line, so m_replies decides what a failure leaves
    // stored under its flag.
    m_replies.file(reply);
}

} // namespace brennick
