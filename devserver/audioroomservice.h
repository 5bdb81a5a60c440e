#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWebSocket;
class QWebSocketServer;

namespace devserver {

// The real-time audio rooms (AUDIO_ROOMS): members enter a room with a token
// of the chat-room service, publish their microphone and hear who comes and
// goes. One websocket per member; JSON text messages:
//   client: {"op":"join","token"}, {"op":"leave"}, {"op":"publish","tags":[..]},
//           {"op":"unpublish","ids":[..]}
//   server: {"op":"joined","code",("room","user","users":[..],"tracks":[..])},
//           {"op":"published","tracks"}, {"op":"released","tracks"},
//           {"op":"userJoined","user"}, {"op":"userLeft","user"},
//           {"op":"tracksAdded","tracks"}, {"op":"tracksRemoved","ids"},
//           {"op":"kicked"}
//   a track: {"id","user","tag"}. A token the chat-room service did not make
//   is refused with code 10022.
class AudioRoomService : public QObject
{
    Q_OBJECT
public:
    explicit AudioRoomService(QObject *parent = nullptr);
    ~AudioRoomService() override;

    bool listen(quint16 port = 0);
    void close();
    QString errorString() const;
    // "ws://127.0.0.1:PORT".
    QString address() const;

    // Members present in the room, in order of entry.
    QStringList members(const QString &room) const;
    // A member present without a program of its own (for tests and demos);
    // nothing when already there.
    void enter(const QString &room, const QString &member);
    // Puts the member out of the room; false when not there.
    bool kick(const QString &room, const QString &member);

private:
    struct Track
    {
        QString id;
        QString tag;
    };
    struct Member
    {
        QString id;
        QWebSocket *socket = nullptr;
        QList<Track> tracks;
    };

    void onConnection();
    void onMessage(QWebSocket *socket, const QString &text);
    void depart(QWebSocket *socket);
    void toRoom(const QString &room, const QString &except, const QByteArray &message);
    Member *memberOf(QWebSocket *socket, QString *room = nullptr);

    QWebSocketServer *m_server;
    QHash<QString, QList<Member>> m_rooms;
    int m_nextTrack = 1;
};

} // namespace devserver
