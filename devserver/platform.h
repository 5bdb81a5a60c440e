#pragma once

#include "httpserver.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

namespace devserver {

struct PlatformUser
{
    QString userId; // platform user id
    QString rodivodId; // platform id
    QString nickName;
    QString token; // the "t" part of the user's login cookie
    int richLevel = 0;
    // Sign-in on the login pages (by account name or platform id); a user
    // without both cannot sign in there.
    QString loginName;
    QString password;
};

struct StarTag
{
    int tagsId = 0;
    QString tagsName;
    QString tagsColor;
};

struct PlatformRoom
{
    QString roomId;
    QString customId; // short number; the room check accepts it too
    QString anchorUserId;
    QString announcement; // "publicMesg"
    QString starLevel;
    QString starName;
    bool live = true;
    qint64 coinTotal = 0;
    QList<StarTag> starTags;
};

// One contributor of a room's current gift ranking.
struct RankEntry
{
    QString userId;
    QString nickName;
    qint64 total = 0; // star coins given
    int richLevel = 0;
    QString userLogo; // avatar URL; empty: the picture host's avatar of the user
};

// A mute ("banChat") or kick ("kickOut") as the platform received it.
struct RoomManageRequest
{
    QString action; // "banChat" or "kickOut"
    QString argsText; // the decoded "args" value
    bool wellFormed = false; // args is a JSON array of five items
    QString operatorUserId;
    QString targetUserId;
    QString roomId;
    int seconds = 0;
    QString nickname;
    QString cookie; // raw Cookie header
    QString stamp; // the "_" value
    QString byUserId; // the user of the cookie, empty when unknown
};

// A socket token handed out by the scheduler.
struct SocketGrant
{
    QString roomId;
    QString token;
    QString host;
    QString userId; // the user of the cookie, empty when unknown
};

// The live platform's web host (current user), service host (rooms, anchors,
// star tags, live check, star information, mute and kick), socket scheduler
// (room socket address and token; asked with a room's short number, its
// answer names the room's id, as the platform's may) and picture host.
// Replies are local 8-bit (GBK) texts, as the platform sends them; the rank
// service's replies are UTF-8.
//
// The rank service on the service host:
//   GET /fx-rank-service/web/rank/getCurrentRank.json?roomId=<room id>&...
// answers {"code":0,"data":[{"userId","nickName","userLogo","total",
// "richLevel"}, ...]} in ranking order; an unknown room has an empty ranking.
// The demo room's ranking changes now and then (kDemoRankingChangeMs) until a
// test sets a ranking of its own for it.
// The picture host also serves the animated rich-level pictures
// "/fxstatic/images/richLevel/pc/<level>.gif".
//
// Test and run-script controls on the service host:
//   PUT /_devserver/rooms/<room id>/announcement   body: the new text (UTF-8)
//   PUT /_devserver/rooms/<room id>/live           body: "1" or "0"
//   PUT /_devserver/rooms/<room id>/coins          body: the anchor's star-coin
//        total (digits); the room's total then stays as set
//
// The star information ("getStarInfo/<anchor's user id>", JSONP) answers the
// coin total of the anchor's room. Every kCoinGrowthMs each room's total grows
// a little, as gifts come in, unless it was set.
class PlatformStandIn : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDemoRankingChangeMs = 20000;
    static constexpr int kCoinGrowthMs = 15000;

    PlatformStandIn(HttpServer *web, HttpServer *service, HttpServer *scheduler,
                    HttpServer *pictures, QObject *parent = nullptr);

    // Seeded with the demo anchor, a viewer and the demo room.
    void addUser(const PlatformUser &user);
    void addRoom(const PlatformRoom &room);
    bool hasRoom(const QString &roomId) const { return m_rooms.contains(roomId); }
    PlatformRoom room(const QString &roomId) const { return m_rooms.value(roomId); }
    PlatformUser user(const QString &userId) const { return m_users.value(userId); }

    void setAnnouncement(const QString &roomId, const QString &text);
    QString announcement(const QString &roomId) const;
    void setLive(const QString &roomId, bool live);
    void setStarTags(const QString &roomId, const QList<StarTag> &tags);

    // The socket address handed out: "host:port", by default the room socket
    // stand-in's fixed port. A room may get an address of its own.
    void setSocketHost(const QString &host) { m_socketHost = host; }
    QString socketHost() const { return m_socketHost; }
    void setSocketHostForRoom(const QString &roomId, const QString &host);
    // Every ask for the socket address of a room (as asked: a room id or a
    // short number) gets this answer instead, until cleared.
    void setSocketAddressAnswer(const QString &askedRoom, const HttpResponse &answer);
    void clearSocketAddressAnswers() { m_socketAnswers.clear(); }
    QList<SocketGrant> socketGrants() const { return m_grants; }
    bool isSocketToken(const QString &roomId, const QString &token) const;

    // The current gift ranking of a room, best first.
    void setRanking(const QString &roomId, const QList<RankEntry> &ranking);
    QList<RankEntry> ranking(const QString &roomId) const { return m_rankings.value(roomId); }
    // One step of the demo room's changing ranking (its timer's slot).
    void changeDemoRanking();

    // The star-coin total of a room's anchor. Setting it stops its growth.
    void setCoinTotal(const QString &roomId, qint64 total);
    qint64 coinTotal(const QString &roomId) const;
    // One step of the coin totals' growth (its timer's slot).
    void growCoins();

    QList<RoomManageRequest> roomManageRequests() const { return m_manage; }
    void clearRoomManageRequests() { m_manage.clear(); }

    // Pictures on the picture host: path ("/userlogo/300001.png") -> bytes.
    void addPicture(const QString &path, const QByteArray &bytes);
    QString pictureUrl(const QString &path) const;

    // The user a Cookie header signs in, by the token of its "t" part.
    PlatformUser userOfCookie(const QByteArray &cookieHeader, bool *found = nullptr) const;

    // The user whose account name or platform id and password these are, for
    // the login pages; only users with a login name, a password and a token.
    PlatformUser userOfSignIn(const QString &name, const QString &password,
                              bool *found = nullptr) const;
    // A user's login cookie as the platform sets it: "RodIv=RodIvID=<platform
    // id>&t=<token>&UserID=<user id>" (name, "=", value).
    static QString cookieOf(const PlatformUser &user);

    // A small solid-colour PNG picture.
    static QByteArray makePng(int width, int height, quint32 rgb);
    // A PNG picture of RGBA pixels, row by row.
    static QByteArray makePngRgba(int width, int height, const QByteArray &rgba);

signals:
    // A mute or kick was received (recorded whether or not it was accepted).
    void roomManaged(const devserver::RoomManageRequest &request);

private:
    HttpResponse reply(const QJsonObject &object, const HttpRequest &request) const;
    QJsonObject roomData(const PlatformRoom &room) const;
    const PlatformRoom *findRoom(const QString &idOrCustomId) const;
    void installWeb(HttpServer *web);
    void installService(HttpServer *service);
    void installScheduler(HttpServer *scheduler);
    void installPictures(HttpServer *pictures);
    void installControls(HttpServer *service);
    void installRanking(HttpServer *service);
    HttpResponse roomManage(const QString &action, const HttpRequest &request);
    void seed();

    HttpServer *m_pictures;
    QMap<QString, PlatformUser> m_users; // by user id
    QMap<QString, PlatformRoom> m_rooms; // by room id
    QString m_socketHost;
    QHash<QString, QString> m_roomSocketHosts;
    QHash<QString, HttpResponse> m_socketAnswers; // by room as asked
    QList<SocketGrant> m_grants;
    QList<RoomManageRequest> m_manage;
    QHash<QString, QByteArray> m_pictureFiles;
    quint64 m_tokenSerial = 0;
    QHash<QString, QList<RankEntry>> m_rankings; // by room id
    bool m_demoRankingSteered = false; // a test set the demo room's ranking
    QSet<QString> m_coinsSteered; // rooms whose coin total was set
};

} // namespace devserver
