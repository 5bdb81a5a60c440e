/*
 * Runs a localhost websocket service that keeps audio rooms in memory by room name, each holding
 * its members in order of entry along with their published tracks. onConnection wires each new
 * socket to onMessage and, on disconnect, to depart. A socket becomes a member only after a "join"
 * whose token quinlo_token::parse accepts; until then every other op is ignored. Changes are
 * broadcast through toRoom, which reaches only members that have a socket, so members added by
 * enter are listed but never sent anything. kick and depart drop a room from m_rooms once its last
 * member goes.
 */
#include "audioroomservice.h"

#include "quinlotoken.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QWebSocketServer>

namespace devserver {

namespace {

// Code carried by the "joined" reply when the token does not parse; a successful join carries code
// 0.
constexpr int kRefused = 10022;

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void sendTo(QWebSocket *socket, const QByteArray &message)
{
    // Members added by enter have no socket, so messages addressed to them are dropped here.
    if (socket)
        socket->sendTextMessage(QString::fromUtf8(message));
}

} // namespace

AudioRoomService::AudioRoomService(QObject *parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("audio rooms"),
                                    QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &AudioRoomService::onConnection);
}

AudioRoomService::~AudioRoomService() = default;

bool AudioRoomService::listen(quint16 port)
{
    // Only loopback clients can connect; port 0 lets the system pick a free port, which address
    // then reports.
    return m_server->listen(QHostAddress::LocalHost, port);
}

void AudioRoomService::close()
{
    m_server->close();
}

QString AudioRoomService::errorString() const
{
    return m_server->errorString();
}

QString AudioRoomService::address() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(m_server->serverPort());
}

QStringList AudioRoomService::members(const QString &room) const
{
    QStringList ids;
    // value() returns an empty list for an unknown room without creating it, so asking never adds
    // an entry.
    for (const Member &m : m_rooms.value(room))
        ids << m.id;
    return ids;
}

void AudioRoomService::enter(const QString &room, const QString &member)
{
    // The broadcast comes before the append, so the entered member is not among those it is
    // announced to.
    if (member.isEmpty() || members(room).contains(member))
        return;
    toRoom(room, QString(),
           json({{QStringLiteral("op"), QStringLiteral("userJoined")},
                 {QStringLiteral("user"), member}}));
    Member entry;
    entry.id = member;
    m_rooms[room].append(entry);
}

bool AudioRoomService::kick(const QString &room, const QString &member)
{
    // operator[] inserts an empty list for an unknown room; it is removed again below, so a miss
    // leaves no empty room behind.
    QList<Member> &present = m_rooms[room];
    for (int i = 0; i < present.size(); ++i) {
        if (present.at(i).id != member)
            continue;
        QWebSocket *socket = present.at(i).socket;
        present.removeAt(i);
        if (present.isEmpty())
            m_rooms.remove(room);
        // Sent after removal, so the remaining members hear userLeft while the kicked member's own
        // socket gets only "kicked".
        toRoom(room, QString(),
               json({{QStringLiteral("op"), QStringLiteral("userLeft")},
                     {QStringLiteral("user"), member}}));
        sendTo(socket, json({{QStringLiteral("op"), QStringLiteral("kicked")}}));
        return true;
    }
    if (present.isEmpty())
        m_rooms.remove(room);
    return false;
}

void AudioRoomService::onConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // Parented to the service so that open sockets are destroyed with it.
        socket->setParent(this);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket]() {
            // depart runs before deletion so the member is still found by its socket; deleteLater
            // avoids deleting the socket inside its own signal.
            depart(socket);
            socket->deleteLater();
        });
    }
}

// Linear search over all rooms that also writes the room name through room when given; the
// returned pointer points into m_rooms and is valid only until that room's list or the hash
// changes.
AudioRoomService::Member *AudioRoomService::memberOf(QWebSocket *socket, QString *room)
{
    for (auto it = m_rooms.begin(); it != m_rooms.end(); ++it) {
        for (Member &m : it.value()) {
            // The null check keeps a null socket from matching the socketless members added by
            // enter.
            if (socket && m.socket == socket) {
                if (room)
                    *room = it.key();
                return &m;
            }
        }
    }
    return nullptr;
}

static QJsonArray tracksJson(const QString &user, const QList<QPair<QString, QString>> &tracks)
{
    QJsonArray list;
    for (const auto &t : tracks)
        list.append(QJsonObject{{QStringLiteral("id"), t.first},
                                {QStringLiteral("user"), user},
                                {QStringLiteral("tag"), t.second}});
    return list;
}

void AudioRoomService::onMessage(QWebSocket *socket, const QString &text)
{
    // Text that is not a JSON object gives an empty object, so op is empty and nothing below
    // matches.
    const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString op = msg.value(QStringLiteral("op")).toString();
    QString room;
    Member *me = memberOf(socket, &room);
    if (op == QLatin1String("join")) {
        // A socket already in a room cannot join again; it must send "leave" first, for example to
        // switch rooms.
        if (me)
            return;
        QString member;
        // parse fills room and member from the token, replacing the empty room name left by
        // memberOf.
        if (!quinlo_token::parse(msg.value(QStringLiteral("token")).toString(), room, member)) {
            sendTo(socket, json({{QStringLiteral("op"), QStringLiteral("joined")},
                                 {QStringLiteral("code"), kRefused}}));
            return;
        }
        // The same member entering again replaces the earlier entry.
        for (const Member &m : m_rooms.value(room)) {
            if (m.id == member) {
                // kick sends "kicked" to the earlier socket and userLeft to the room before the
                // new entry is announced.
                kick(room, member);
                break;
            }
        }
        // The joiner comes first, then the members already present in order of entry; joiner "B"
        // into a room holding "A" and "C" gets ["B","A","C"].
        QJsonArray users {member};
        QJsonArray tracks;
        for (const Member &m : m_rooms.value(room)) {
            users.append(m.id);
            for (const Track &t : m.tracks)
                tracks.append(QJsonObject{{QStringLiteral("id"), t.id},
                                          {QStringLiteral("user"), m.id},
                                          {QStringLiteral("tag"), t.tag}});
        }
        // Sent before the append so the joiner does not receive its own userJoined.
        toRoom(room, QString(),
               json({{QStringLiteral("op"), QStringLiteral("userJoined")},
                     {QStringLiteral("user"), member}}));
        Member entry;
        entry.id = member;
        entry.socket = socket;
        m_rooms[room].append(entry);
        sendTo(socket, json({{QStringLiteral("op"), QStringLiteral("joined")},
                             {QStringLiteral("code"), 0},
                             {QStringLiteral("room"), room},
                             {QStringLiteral("user"), member},
                             {QStringLiteral("users"), users},
                             {QStringLiteral("tracks"), tracks}}));
        return;
    }
    if (!me)
        return;
    if (op == QLatin1String("leave")) {
        depart(socket);
    } else if (op == QLatin1String("publish")) {
        QList<QPair<QString, QString>> added;
        for (const QJsonValue &tag : msg.value(QStringLiteral("tags")).toArray()) {
            // The counter is shared by all rooms and members and never reset; member "100101"
            // publishing two tags when it stands at 1 gets "100101/mic/1" and "100101/mic/2".
            const Track t {QStringLiteral("%1/mic/%2").arg(me->id).arg(m_nextTrack++),
                           tag.toString()};
            me->tracks.append(t);
            added.append({t.id, t.tag});
        }
        const QJsonArray list = tracksJson(me->id, added);
        sendTo(socket, json({{QStringLiteral("op"), QStringLiteral("published")},
                             {QStringLiteral("tracks"), list}}));
        // Excluded by id, so the publisher gets "published" and everyone else gets "tracksAdded"
        // with the same list.
        toRoom(room, me->id,
               json({{QStringLiteral("op"), QStringLiteral("tracksAdded")},
                     {QStringLiteral("tracks"), list}}));
    } else if (op == QLatin1String("unpublish")) {
        const QJsonArray ids = msg.value(QStringLiteral("ids")).toArray();
        QList<QPair<QString, QString>> gone;
        QJsonArray goneIds;
        // Walks backwards so that removeAt does not shift entries still to be checked; ids the
        // member does not own are ignored, and the replies list removed tracks in reverse order.
        for (int i = me->tracks.size() - 1; i >= 0; --i) {
            if (ids.contains(me->tracks.at(i).id)) {
                gone.append({me->tracks.at(i).id, me->tracks.at(i).tag});
                goneIds.append(me->tracks.at(i).id);
                me->tracks.removeAt(i);
            }
        }
        const QString id = me->id;
        // Both replies go out even when nothing matched, carrying empty lists.
        sendTo(socket, json({{QStringLiteral("op"), QStringLiteral("released")},
                             {QStringLiteral("tracks"), tracksJson(id, gone)}}));
        toRoom(room, id,
               json({{QStringLiteral("op"), QStringLiteral("tracksRemoved")},
                     {QStringLiteral("ids"), goneIds}}));
    }
}

// Shared by the "leave" op and disconnection; a socket that is not a member is ignored. The
// member's tracks vanish with its entry, and the room hears only userLeft.
void AudioRoomService::depart(QWebSocket *socket)
{
    QString room;
    Member *me = memberOf(socket, &room);
    if (!me)
        return;
    const QString id = me->id;
    QList<Member> &members = m_rooms[room];
    for (int i = 0; i < members.size(); ++i) {
        if (members.at(i).socket == socket) {
            members.removeAt(i);
            break;
        }
    }
    // The room is removed before the broadcast, so when the last member departs, toRoom finds no
    // one to tell.
    if (members.isEmpty())
        m_rooms.remove(room);
    toRoom(room, QString(),
           json({{QStringLiteral("op"), QStringLiteral("userLeft")}, {QStringLiteral("user"), id}}));
}

void AudioRoomService::toRoom(const QString &room, const QString &except, const QByteArray &message)
{
    // Callers pass an empty except to reach the whole room, or a member id to skip that member.
    for (const Member &m : m_rooms.value(room)) {
        if (m.id != except)
            sendTo(m.socket, message);
    }
}

} // namespace devserver
