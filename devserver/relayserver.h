#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace devserver {

class HttpServer;

// The maker's relay server of the voice rooms, on loopback (RELAY_HOST and
// RELAY_PORT).
//
// A client sends lines of UTF-8 text ending in "\n". {"opt":"bind","roomid":
// id} binds the connection to that member id (the newest connection of an id
// wins); "h" keeps it alive and is ignored; each {"opt":"broadroom","user":
// [{"roomid": id}, ...], ...} goes to every bound member of its "user" array,
// its sender included, as the Base64 text of the UTF-8 line (with its "\n"),
// followed by "\n". Every line received is recorded (the latest kRecordLimit).
//
// Test controls (C++ and, on an HTTP stand-in, installControls):
// "quiet" to a member, the way messages are cut into writes, dropping every
// connection and refusing new ones.
class RelayServer : public QObject
{
    Q_OBJECT
public:
    // How the messages to one client are cut into writes.
    enum class Framing {
        Line, // one message per write, "\n" after each
        Coalesced, // the messages of one event-loop turn in one write
        Split, // the messages of one turn in two writes (a message cut in
               // two), the second a turn later
        Bare, // one message per write, no "\n" after it
    };

    struct Line
    {
        QString memberId; // the connection's bound id ("" before a bind)
        QString text; // without its "\n"
    };

    explicit RelayServer(QObject *parent = nullptr);
    ~RelayServer() override;

    bool listen(quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 port() const;
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString errorString() const;

    // Bound member ids, sorted.
    QStringList boundMembers() const;
    QList<Line> lines() const { return m_lines; }
    void clearLines() { m_lines.clear(); }
    int connectionCount() const { return m_connections.size(); }
    int acceptedCount() const { return m_accepted; }

    void setFraming(Framing framing) { m_framing = framing; }
    Framing framing() const { return m_framing; }
    // {"opt":"quiet","data": data} to the member (no "data" when undefined).
    // False when the member is not bound.
    bool sendQuiet(const QString &memberId, const QJsonValue &data = QJsonValue(1));
    // One message (a line of text) to a bound member, framed as set.
    bool sendMessage(const QString &memberId, const QString &text);
    // Raw bytes to a bound member, as they stand.
    bool sendRaw(const QString &memberId, const QByteArray &bytes);
    // Cuts every connection from the server's side.
    int dropConnections();
    // While refusing, nothing listens on the port: connections are refused.
    bool setRefusing(bool refusing);
    bool isRefusing() const { return m_refusing; }

    // HTTP controls under /_devserver/relay/ (README).
    void installControls(HttpServer *http);

    static QByteArray encode(const QString &line);

signals:
    void bound(const QString &memberId);
    // A broadroom line from a member and how many bound members it reached.
    void broadcastReceived(const QString &fromMemberId, const QString &text, int reached);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    void handleLine(QTcpSocket *socket, const QString &text);
    void deliver(QTcpSocket *socket, const QString &line);
    void flushPending();

    QTcpServer *m_server;
    quint16 m_port = 0;
    bool m_refusing = false;
    Framing m_framing = Framing::Line;
    QList<QTcpSocket *> m_connections;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, QString> m_memberOf;
    QHash<QString, QTcpSocket *> m_bindings;
    QHash<QTcpSocket *, QByteArray> m_pending; // Coalesced, Split: this turn's bytes
    QList<Line> m_lines;
    int m_accepted = 0;
};

} // namespace devserver
