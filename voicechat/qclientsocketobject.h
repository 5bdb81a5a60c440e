#pragma once

#include "relaylinereader.h"
#include "roombroadcast.h"

#include <QAbstractSocket>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QMiddleDataClass;
class QTcpSocket;
class QTimer;

// The process's connection to the relay server, which passes the voice rooms'
// seat states between the members' programs.
//
// Client to server, one line each: the message text without any space,
// "\n", as UTF-8. On every connection the client binds itself to the own
// member id ({"opt":"bind","roomid": id}); "h" keeps the connection alive.
// Server to client: Base64 lines (RelayLineReader), handed on one message at
// a time through signalSocketReceiveData.
//
// Nothing here waits: the connection is made in the background, a lost or
// refused one is tried again after kReconnectFirstMs, doubling up to
// kReconnectMaxMs, and a line that cannot be written now (no connection) is
// dropped. TESSIVA_RELAY_HOST is an IP address, never looked up; any other
// value leaves the client unconnected (one warn line).
class QClientSocketObject : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHeartbeatMs = 15000;
    static constexpr int kReconnectFirstMs = 1000;
    static constexpr int kReconnectMaxMs = 30000;
    // A connection attempt that has not succeeded by then is abandoned.
    static constexpr int kConnectTimeoutMs = 10000;
    // Unwritten bytes beyond this mean the server stopped reading: the
    // connection is dropped and made anew.
    static constexpr qint64 kMaxPendingWriteBytes = 256 * 1024;

    // The process-wide client, made (and connecting) on the first call.
    static QClientSocketObject *getInstance();
    // A client of its own (tests that play two members' programs); it
    // connects at once like the process-wide one.
    explicit QClientSocketObject(QObject *parent = nullptr);
    // For tests: ends the process-wide client; the next getInstance makes a
    // fresh one with the settings of that moment.
    static void resetInstance();

    ~QClientSocketObject() override;

    void sendTimeBroadcast(const TimeBroadcast &broadcast);
    void sendExperienceBroadcast(const ExperienceBroadcast &broadcast);
    void sendMuteBroadcast(const MuteBroadcast &broadcast);
    void sendJson(const QJsonObject &message);
    // Writes one line; nothing unless connected. False when nothing was written.
    bool sendText(const QString &text);
    bool isConnected() const;

    // The member id the connection speaks for: bound on every connection, and
    // at once when connected under another id. Until one is given, the own
    // member id of the login record at connection time. An empty id binds
    // nothing.
    void bindMember(const QString &memberId);
    // The id bound on the current connection ("" when none).
    QString boundMemberId() const { return m_boundId; }
    // The wait before the next connection attempt.
    int reconnectDelayMs() const { return m_reconnectDelayMs; }
    bool isReconnectPending() const;

signals:
    void signalSocketReceiveData(const QString &line);

public slots:
    void OnConnected();
    void OnDisconnected();
    void OnDataReady();
    void SlotTimerEvent();
    // The back-off wait is over: tries the connection again.
    void SlotReconnectTimerEvent();
    void SlotConnectTimeout();

private:
    void connectToServer();
    void connectSocketSignals();
    void startHeartbeat();
    void scheduleReconnect();
    void OnStateChanged(QAbstractSocket::SocketState state);
    void sendBind(const QString &memberId);

    QTcpSocket *m_socket = nullptr;
    QMiddleDataClass *m_pMiddle = nullptr;
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_connectTimer = nullptr;
    RelayLineReader m_reader;
    QString m_memberId; // the id to bind
    QString m_boundId; // the id bound on this connection
    int m_reconnectDelayMs = kReconnectFirstMs;
    bool m_wasConnected = false;
    bool m_hostWarned = false;
    bool m_restarting = false;
};
