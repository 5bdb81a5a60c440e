/*
 * Forwards texts to a local websocket listener, keeping a bounded backlog while unconnected. The
 * singleton Sabreth hands every call to one SabrethSocket. send queues the text, drops the oldest
 * beyond kMaxBacklog, then flushes or makes the first connection attempt. Each disconnection
 * schedules a retry whose pause doubles up to kMaxRetryMs; a connection resets the pause and
 * flushes.
 */
#include "sabreth.h"

#include "settings.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>

// The connection and its backlog; lives with the application object.
class SabrethSocket : public QObject
{
public:
    SabrethSocket()
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &SabrethSocket::open);
        connect(&m_socket, &QWebSocket::connected, this, [this] {
            // A successful connection restarts the pause sequence at its first value.
            m_retryMs = Sabreth::kFirstRetryMs;
            flush();
        });
        connect(&m_socket, &QWebSocket::disconnected, this, &SabrethSocket::scheduleRetry);
    }
    // Going away with the application object: the socket's last
    // disconnection must not schedule a retry any more.
    ~SabrethSocket() override { disconnect(&m_socket, nullptr, this, nullptr); }

    void send(const QString &text)
    {
        m_backlog.append(text);
        // With 500 texts kept, a 501st pushes out the oldest and m_dropped counts one.
        while (m_backlog.size() > Sabreth::kMaxBacklog) {
            m_backlog.removeFirst();
            ++m_dropped;
        }
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            flush();
        else if (!m_started)
            open();
    }

    void open()
    {
        m_started = true;
        m_retry.stop();
        // The pending retry is stopped first, so retryNow replaces it even when a connection is
        // already opening.
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            return;
        m_socket.open(QUrl(tessiva::Settings::forwardSocket()));
    }

    void scheduleRetry()
    {
        // While a retry is pending, further disconnections do not restart it.
        if (!m_started || m_retry.isActive())
            return;
        m_retry.start(m_retryMs);
        // Pauses run 500, 1000, 2000 and so on; doubling 16000 gives 32000, capped at 30000.
        m_retryMs = std::min(m_retryMs * 2, Sabreth::kMaxRetryMs);
    }

    void flush()
    {
        while (!m_backlog.isEmpty() && m_socket.state() == QAbstractSocket::ConnectedState) {
            m_socket.sendTextMessage(m_backlog.takeFirst());
        }
        m_socket.flush();
    }

    void reset()
    {
        // Cleared before abort, so a disconnection that abort reports schedules no retry.
        m_started = false;
        m_retry.stop();
        m_backlog.clear();
        m_dropped = 0;
        m_retryMs = Sabreth::kFirstRetryMs;
        m_socket.abort();
    }

    QWebSocket m_socket;
    QTimer m_retry;
    QList<QString> m_backlog;
    int m_dropped = 0;
    int m_retryMs = Sabreth::kFirstRetryMs;
    bool m_started = false;
};

Sabreth *Sabreth::getInstance()
{
    static Sabreth *instance = new Sabreth;
    return instance;
}

Sabreth::Sabreth() : m_socket(new SabrethSocket)
{
    // Without an application object the socket has no parent.
    if (QCoreApplication *app = QCoreApplication::instance())
        m_socket->setParent(app);
}

void Sabreth::send_data_local(const QString &text)
{
    m_socket->send(text);
}

int Sabreth::backlogCount() const
{
    return m_socket->m_backlog.size();
}

int Sabreth::droppedCount() const
{
    return m_socket->m_dropped;
}

bool Sabreth::isConnected() const
{
    return m_socket->m_socket.state() == QAbstractSocket::ConnectedState;
}

void Sabreth::retryNow()
{
    m_socket->open();
}

void Sabreth::reset()
{
    m_socket->reset();
}
