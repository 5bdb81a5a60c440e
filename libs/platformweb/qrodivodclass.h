#pragma once

#include "replyflags.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace hollisfer {

// Request flags of the platform web library: each names one request and the
// slot its reply text is filed under.
enum RodIvodRequestFlag {
    RodIvodIdle = -1,
    RodIvodBindRoom = 3, // room with its announcement
    RodIvodCurrentUser = 1001,
    RodIvodRoomCheck = 1003,
    RodIvodSocketAddress = 1004,
    RodIvodAnchorInfo = 1005,
    RodIvodStarTags = 1006,
    RodIvodLinkMic = 10000, // live check
};

// The platform's flag requests and the room-management calls. One object for
// the whole process, created on first use and never freed.
//
// A reply is filed under the flag of the request that produced it (carried on
// the reply); when a flag is asked for again before its reply came, only the
// latest request's reply is filed. Room-management replies are not filed.
// Every flag request gets a serial number of its own, so that callers who
// share a flag can tell whose reply is filed there.
class QRodIvodClass : public QObject
{
    Q_OBJECT
public:
    static QRodIvodClass *instance();

    QString GetWebResultByFlag(int flag) const;
    void setWebResultByFlagNull(int flag);
    // The serial of the latest request of the flag (0 for a flag never
    // requested): right after a request, that request's serial; the text
    // filed under the flag, once it is not empty, is that request's reply.
    // Serials count up from 1 across all flags.
    qint64 GetWebSerialByFlag(int flag) const;

    void get_info_from_url(const QString &cookie);
    void check_room_id_exist(const QString &roomId);
    void GetSocketInfo(const QString &roomId);
    void setAnchorInfo(const QString &roomId);
    void SetAnchor_StarsTag();
    void send_bind_room_request(const QString &roomId);
    void isRoomLinkMic_request(const QString &roomId);

    void banChat_user(const QString &a, const QString &b, const QString &c);
    void kickoff_user(const QString &a, const QString &b, const QString &c);

    // The "args" value of a mute or kick request: a JSON array of the
    // operator's user id, the offender's id, the room id, 300 and the
    // offender's nickname.
    QByteArray roomManageArgs(const QString &targetId, const QString &nickname) const;
    // The "_" value of a mute or kick request: the millisecond clock cut to
    // its low 32 bits, read as a signed number (negative half of the time).
    static qint32 roomManageStamp(qint64 msecsSinceEpoch);

    int currentFlag() const { return m_currentFlag; }
    QString cookie() const { return m_cookie; }
    QString rodivodId() const { return m_rodivodId; }
    QString userId() const { return m_userId; }
    QString roomId() const { return m_roomId; }

    // The error-mark text of a flag that was never requested.
    static const char kErrorResult[];
    // The text filed, like a network error's text, for a reply without a
    // body: no finished request reads as pending.
    static const char kEmptyReplyText[];

public slots:
    void SlotFinished();

protected:
    explicit QRodIvodClass(QObject *parent = nullptr);

private:
    QNetworkReply *get(const QUrl &url, bool withCookie);
    void startFlagRequest(int flag, const QString &url, bool withCookie);
    void sendRoomManage(const QString &path, const QString &targetId, const QString &nickname);
    void readAnchorIds(const QString &text);

    QNetworkAccessManager *m_pManager;
    int m_currentFlag;
    QMap<int, QString> m_results;
    QHash<int, qint64> m_serials; // of the latest request of each flag
    qint64 m_lastSerial = 0;
    tessiva::ReplyFlags m_awaited;
    QString m_rodivodId;
    QString m_userId;
    QString m_roomId;
    QString m_cookie;
};

} // namespace hollisfer
