#pragma once

#include "flaggedreplies.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QNetworkAccessManager;

namespace brennick {

// Fixed flags under which the chat-room client files its replies.
enum ChatRequestFlag {
    ChatCreateRoom = 100,
    ChatJoinToken = 101, // token of a room to be joined (kind 0)
    ChatOwnToken = 102, // token of the room just created (any other kind)
    ChatUpdatePassword = 103,
    ChatRoomMembers = 104,
    ChatRoomInfo = 105,
    ChatKickMember = 106,
};

// Client of the maker's chat-room API: one GET per operation, values in the
// query. Each operation but deleteChatRoom files its reply under its fixed
// flag; deleteChatRoom carries none and disturbs no stored text.
class QChatClass : public QObject
{
    Q_OBJECT
public:
    static QChatClass *getInstance();

    void chat_createRoom(const QString &mobile, const QString &token, const int &needPassword,
                         const QString &roomPassword);
    void getRoomTooken_quinlo(const QString &mobile, const QString &token, const QString &roomName,
                              const int &kind);
    void updateRoomPassword(const QString &mobile, const QString &token, const int &needPassword,
                            const QString &roomPassword);
    void chat_getRoomMemers(const QString &mobile, const QString &token, const QString &roomName);
    void chat_getRoomInfo(const QString &mobile, const QString &token, const QString &roomId,
                          const QString &roomPassword);
    void kickRoomMember(const QString &mobile, const QString &token, const QString &memberRoomId);
    void deleteChatRoom(const QString &mobile, const QString &token);

    QString getChatResult(const int &flag) const;

    // Settings' maker API origin and the robot path, read at every request.
    static QString basePath();

private slots:
    void SlotFinished();

private:
    QChatClass();

    // path: after the base path, up to "?"; items: name and value pairs, each
    // value percent-encoded. flag < 0: no flag.
    void request(const QString &path, const QList<QPair<QString, QString>> &items, int flag);

    QNetworkAccessManager *m_manager;
    FlaggedReplies m_replies;
};

} // namespace brennick
