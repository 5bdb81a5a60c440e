#pragma once

#include <QtCore/qglobal.h>
#include <QString>

#if defined(SABRETH_LIBRARY)
#define SABRETH_EXPORT Q_DECL_EXPORT
#else
#define SABRETH_EXPORT Q_DECL_IMPORT
#endif

class SabrethSocket;

// Local forwarding socket: hands texts to the local listener at
// FORWARD_SOCKET, one websocket text frame per text. It connects on first
// use and never blocks; while it has no connection it keeps a bounded
// backlog (the oldest dropped) and tries again with a growing pause.
//
// One object per process, used on the GUI thread.
class SABRETH_EXPORT Sabreth
{
public:
    static constexpr int kMaxBacklog = 500;
    static constexpr int kFirstRetryMs = 500;
    static constexpr int kMaxRetryMs = 30000;

    static Sabreth *getInstance();

    // Sends one text, or keeps it until the listener can be reached.
    void send_data_local(const QString &text);

    // Test controls.
    int backlogCount() const;
    int droppedCount() const;
    bool isConnected() const;
    // Tries to connect now instead of at the next retry.
    void retryNow();
    // Drops the connection and the backlog and forgets the address, so the
    // next text connects anew to the address then set.
    void reset();

private:
    Sabreth();
    Sabreth(const Sabreth &) = delete;
    Sabreth &operator=(const Sabreth &) = delete;

    SabrethSocket *m_socket;
};
