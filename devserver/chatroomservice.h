#pragma once

#include "httpserver.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace devserver {

class DevServer;
class MakerService;

// The maker's chat-room API on MAKER_API: voice chat rooms named by their
// owner's bound platform room id, with a password mode (1 with an entry
// password, 2 without) and members named by their own bound room id.
// Every request needs the mobile number and a token of a maker account.
class ChatRoomService : public QObject
{
    Q_OBJECT
public:
    struct Room
    {
        QString name; // the owner's bound room id
        QString ownerMobile;
        int needPassword = 2;
        QString password;
        QStringList members; // room ids of the token holders, in order of their tokens
    };

    ChatRoomService(DevServer *server, MakerService *maker);

    const Room *room(const QString &name) const;
    QStringList roomNames() const { return m_rooms.keys(); }
    // Tokens of the real-time audio service handed out, by room name.
    QStringList audioTokens(const QString &roomName) const { return m_audioTokens.value(roomName); }

private:
    using Handler = HttpResponse (ChatRoomService::*)(const HttpRequest &, const QString &);
    void install(HttpServer *api, const char *path, Handler handler);

    HttpResponse createRoom(const HttpRequest &request, const QString &ownRoom);
    HttpResponse appToken(const HttpRequest &request, const QString &ownRoom);
    HttpResponse updateRoom(const HttpRequest &request, const QString &ownRoom);
    HttpResponse listUsers(const HttpRequest &request, const QString &ownRoom);
    HttpResponse selectRoom(const HttpRequest &request, const QString &ownRoom);
    HttpResponse kickUser(const HttpRequest &request, const QString &ownRoom);
    HttpResponse deleteRoom(const HttpRequest &request, const QString &ownRoom);

    DevServer *m_server;
    MakerService *m_maker;
    QMap<QString, Room> m_rooms;
    QMap<QString, QStringList> m_audioTokens;
    int m_nextAudioToken = 1;
};

} // namespace devserver
