#pragma once

#include "socketaddresswait.h"

#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QWebSocket>

class Hollisfer;
class QTimer;

namespace vantrell {

class QtPkDataManager;

// Timer intervals of a PK room socket; tests hand in shorter ones.
struct PkSocketIntervals
{
    static constexpr int kAddressPollMs = 100; // look for the address reply
    static constexpr int kKeepAliveMs = 15000; // "HEARTBEAT_REQUEST" and "H"
    static constexpr int kReconnectMs = 3000; // reopen after a loss or a failed open
    // After a reply without a usable host the room asks again, first after
    // kAddressRetryMs, then after twice the pause before, up to
    // kAddressRetryMaxMs: every ask empties flag 1004, which others read too.
    static constexpr int kAddressRetryMs = 3000;
    static constexpr int kAddressRetryMaxMs = 60000;

    int addressPollMs = kAddressPollMs;
    int keepAliveMs = kKeepAliveMs;
    int reconnectMs = kReconnectMs;
    int addressRetryMs = kAddressRetryMs;
    int addressRetryMaxMs = kAddressRetryMaxMs;
};

// The socket of one PK room: asks the platform web library for the socket
// address (flag 1004), joins the room, keeps the connection alive, reopens it
// after a loss and hands every text but the keep-alive answers to the intake.
class SslEchoClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSocketAddressFlag = 1004;

    explicit SslEchoClient(QtPkDataManager *dataManager,
                           const PkSocketIntervals &intervals = PkSocketIntervals(),
                           QObject *parent = nullptr);
    ~SslEchoClient() override;

    void startClient(const QString &roomId);
    void stopClient();

    QString roomId() const { return m_roomId; }
    QString url() const { return m_url; }
    bool isConnected() const;
    // The pause before the next ask for the address; 0 when none is due.
    int addressRetryPendingMs() const;

    // The host of an address reply; empty for anything that is not one.
    static QString addressHost(const QString &reply);
    // The join frame of a room, exactly as the server expects it.
    static QString joinMessage(const QString &roomId);

public slots:
    void onConnected();
    void onTextMessageReceived(QString message);
    void onSslErrors(QList<QSslError> errors);
    void onDisconnected();
    void SlotTimeoutEvent();
    void SlotReconnectServer();
    void SlotSocketTimerEvent();

private slots:
    void onSocketError(QAbstractSocket::SocketError error);
    void SlotAskAddressAgain();

private:
    void askAddress();
    void scheduleReconnect();

    QWebSocket m_webSocket;
    QString m_roomId;
    QString m_url;
    QTimer *m_pKeepAliveTimer;
    QTimer *m_pReconnectTimer;
    QtPkDataManager *m_pDataManager;
    Hollisfer *m_pPlatformWeb;
    QTimer *m_pAddressTimer;
    QTimer *m_pAddressRetryTimer;
    int m_addressRetryFirstMs;
    int m_addressRetryMaxMs;
    int m_nextAddressRetryMs;
    // Replies under flag 1004 may answer another socket's ask (or the room
    // robot's): only the answer to this socket's own ask is taken.
    tessiva::SocketAddressWait m_addressWait;
    bool m_saidNoAddress = false;
    bool m_stopped = false;
};

} // namespace vantrell
