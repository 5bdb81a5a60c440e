#pragma once

#include <QAbstractSocket>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QWebSocket>

class QTimer;

namespace brennick {

class QCmdDataManager;

// The client of the platform's live-room socket. It logs in to the room,
// keeps the connection alive, hands every incoming text to the intake and
// sends the queued chat entries, one per send tick, oldest first. A loss (or
// a first opening that fails) raises the need-reconnect flag that the program
// polls; the client never reconnects by itself.
//
// A queue entry is "text@#&target@#&flag": the target is a user id ("0" is
// the public screen), the flag 1 for a private message.
class SslEchoClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kKeepAliveIntervalMs = 10000;
    static constexpr int kSendIntervalMs = 3000;
    // Entries waiting at most: a minute of sending. A busy room queues
    // replies faster than they leave; beyond this the oldest are dropped, so
    // a reply is never more than a minute late and the queue stays small.
    static constexpr int kMaxQueuedEntries = 20;

    // The library's one client; created with the intake when there is none.
    static SslEchoClient *getInstance(QCmdDataManager *intake);

    explicit SslEchoClient(QCmdDataManager *intake, QObject *parent = nullptr);
    ~SslEchoClient() override;

    // Stores the five values and opens the socket on "ws://<address>".
    void setZBJRoomID(const QString &socketAddress, const QString &roomId,
                      const QString &platformUserId, const QString &platformToken,
                      const QString &socketToken);
    void addSendData(const QString &entry);
    void clearSendData();
    // Stops, closes and schedules the deletion of this client.
    void closeSocket();
    bool getIsNeedReConnect() const { return m_needReconnect; }

    bool isConnected() const { return m_connected; }
    // The library's one client, or null; unlike getInstance, never creates it.
    static SslEchoClient *current() { return s_instance; }
    // The intake that every received text goes to.
    QCmdDataManager *intake() const { return m_intake; }
    int queuedCount();
    // Tests may run the timers faster.
    void setIntervals(int keepAliveMs, int sendMs);

    // The login frame (command 201) and the chat frame (command 501) as sent.
    static QByteArray loginFrame(const QString &platformUserId, const QString &roomId,
                                 const QString &socketToken, const QString &platformToken);
    // Empty when the entry is not valid.
    static QByteArray chatFrame(const QString &entry, qint64 secondsSinceEpoch);

public slots:
    void onConnected();
    void onTextMessageReceived(const QString &message);
    void onSslErrors(const QList<QSslError> &errors);
    void onDisconnected();
    void SlotTimeoutEvent();
    void SlotSendTimerEvent();

private:
    void onSocketError(QAbstractSocket::SocketError error);
    // Stops the timers and raises the need-reconnect flag; writes the loss
    // line when a connection was lost.
    void handleLoss();
    void stopTimers();
    void closeIfOpen();

    QWebSocket m_socket;
    QString m_socketAddress;
    QString m_roomId;
    QString m_platformUserId;
    QString m_platformToken;
    QString m_socketToken;
    bool m_connected = false;
    QTimer *m_keepAliveTimer;
    QTimer *m_sendTimer;
    QMutex m_queueMutex;
    QList<QString> m_sendQueue;
    bool m_needReconnect = false;
    bool m_closing = false;
    QCmdDataManager *m_intake;

    static SslEchoClient *s_instance;
};

} // namespace brennick
