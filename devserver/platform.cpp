/*
 * Stands in for the platform's HTTP hosts: the web host's signed-in user query, the room service,
 * the rank service, the socket scheduler and a picture host. It also offers control routes and
 * setters that tests use to steer rooms. One store of users, rooms, rankings, socket grants and
 * pictures, filled by seed(), is shared by every handler; cookies made by cookieOf are read back
 * by userOfCookie to find the caller. Two timers started in the constructor change the demo
 * ranking and every unsteered room's star-coin total until a setter takes that room over. Replies
 * are GBK JSON, or JSONP when a valid callback is given, apart from the rank service, which
 * answers UTF-8. PNG pictures are built in memory.
 */
#include "platform.h"
#include "records.h"

#include "demodata.h"
#include "devserver.h"
#include "gifpicture.h"
#include "textcodec.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace devserver {

namespace {

// The platform's hosts answer in GBK; reply() converts the JSON into it and labels it so.
const QByteArray kGbkJson = "application/json; charset=GBK";
const QByteArray kGbkScript = "application/javascript; charset=GBK";

const QString kRoomInfoPath = QStringLiteral("/VServices/RoomService.RoomService.roomInfo/");
const QString kGetInfoPath = QStringLiteral("/VServices/RoomService.RoomService.getInfo/");
const QString kStarInfoPath = QStringLiteral("/VServices/RoomService.RoomService.getStarInfo/");
const QString kStarTagsPath
        = QStringLiteral("/VServices/StarTagsService.StarTagsService.getStarUserTagsList/");
const QString kManagePath = QStringLiteral("/UServices/RoomService/RoomManageService/");
const QString kControlRooms = QStringLiteral("/_devserver/rooms/");
const QString kRankPath = QStringLiteral("/fx-rank-service/web/rank/getCurrentRank.json");

// Platform result codes.
constexpr int kOk = 0;
constexpr int kNotSignedIn = 1101;
constexpr int kNoSuchRoom = 100035;
constexpr int kBadArguments = 100001;
constexpr int kNotLive = 10022;

// The code/msg pair that every platform reply starts from; callers add "data".
QJsonObject codeMsg(int code, const QString &msg)
{
    return QJsonObject {{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
}

// Everything after the prefix, further slashes included: "/a/b" under prefix "/a/" gives "b".
QString lastSegment(const QString &path, const QString &prefix)
{
    return path.mid(prefix.size());
}

// The CRC-32 that PNG chunks carry (reflected polynomial 0xedb88320, start and final inversion all
// ones). 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
// is mixed in only for odd values.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk: the big-endian data length, then the type and data, then the CRC over the type and
// data only (the length is not included).
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return out + typed + crc;
}

// Takes the first three bytes of the MD5 of the name as 0xRRGGBB, so the same path always gets the
// same colour.
quint32 colourOf(const QString &name)
{
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    return (quint32(quint8(h[0])) << 16) | (quint32(quint8(h[1])) << 8) | quint8(h[2]);
}

} // namespace

// Builds a single-colour opaque picture; for example, 2×1 in 0x336699 gives the pixel bytes 33 66
// 99 ff twice.
QByteArray PlatformStandIn::makePng(int width, int height, quint32 rgb)
{
    QByteArray rgba;
    rgba.reserve(width * height * 4);
    for (int i = 0; i < width * height; ++i) {
        rgba.append(char((rgb >> 16) & 0xff));
        rgba.append(char((rgb >> 8) & 0xff));
        rgba.append(char(rgb & 0xff));
        rgba.append(char(0xff));
    }
    return makePngRgba(width, height, rgba);
}

// rgba must hold width × height × 4 bytes, row by row from the top.
QByteArray PlatformStandIn::makePngRgba(int width, int height, const QByteArray &rgba)
{
    // Bytes 10 to 12 (compression, filter method, interlace) stay zero, as PNG requires.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // truecolour with alpha
    QByteArray raw;
    raw.reserve(height * (1 + 4 * width));
    // Each row gets its own filter-type byte before its pixels, so a row of width w takes 1 + 4w
    // bytes; width 2 makes rows of 9.
    for (int y = 0; y < height; ++y) {
        raw.append('\0'); // no filter
        raw.append(rgba.mid(y * width * 4, width * 4));
    }
    // qCompress puts the length in front of the zlib stream; PNG wants the
    // stream alone.
    const QByteArray zlib = qCompress(raw).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
            + pngChunk("IEND", QByteArray());
}

// Every demo room points at the local room socket port until setSocketHostForRoom gives a room
// another host.
PlatformStandIn::PlatformStandIn(HttpServer *web, HttpServer *service, HttpServer *scheduler,
                                 HttpServer *pictures, QObject *parent)
    : QObject(parent),
      m_pictures(pictures),
      m_socketHost(QStringLiteral("127.0.0.1:%1").arg(kRoomSocketPort))
{
    // The data is seeded before the timers and routes are set up, so the first request already
    // finds the demo users and rooms.
    seed();
    auto *demoRanking = new QTimer(this);
    connect(demoRanking, &QTimer::timeout, this, &PlatformStandIn::changeDemoRanking);
    demoRanking->start(kDemoRankingChangeMs);
    auto *coins = new QTimer(this);
    connect(coins, &QTimer::timeout, this, &PlatformStandIn::growCoins);
    coins->start(kCoinGrowthMs);
    installWeb(web);
    installService(service);
    // The control routes and the rank route are installed on the same server as the room service.
    installControls(service);
    installRanking(service);
    installScheduler(scheduler);
    installPictures(pictures);
}

void PlatformStandIn::seed()
{
    addUser({QString::fromUtf8(demo::kAnchorUserId), QString::fromUtf8(demo::kAnchorPlatformId),
             QString::fromUtf8(demo::kAnchorNickname), QString::fromUtf8(demo::kPlatformToken),
             demo::kAnchorRichLevel, QString::fromUtf8(demo::kPlatformLoginName),
             QString::fromUtf8(demo::kPlatformLoginPassword)});
    addUser({QString::fromUtf8(demo::kViewerUserId), QString::fromUtf8(demo::kViewerPlatformId),
             QString::fromUtf8(demo::kViewerNickname), QString::fromUtf8(demo::kViewerToken), 3,
             QString::fromUtf8(demo::kViewerLoginName),
             QString::fromUtf8(demo::kViewerLoginPassword)});

    PlatformRoom room;
    room.roomId = QString::fromUtf8(demo::kRoomId);
    room.customId = QString::fromUtf8(demo::kRoomCustomId);
    room.anchorUserId = QString::fromUtf8(demo::kAnchorUserId);
    room.announcement = QString::fromUtf8(demo::kAnnouncement);
    room.starLevel = QString::fromUtf8(demo::kAnchorStarLevel);
    room.starName = QString::fromUtf8(demo::kAnchorStarName);
    room.live = true;
    room.coinTotal = 1288000;
    room.starTags = {{7, QStringLiteral("好声音"), QStringLiteral("#ff6a00")},
                     {12, QStringLiteral("人气王"), QStringLiteral("#3cb371")}};
    addRoom(room);
    m_rankings.insert(
            room.roomId,
            {{QStringLiteral("300201"), QStringLiteral("夜空中最亮的星"), 1288000, 23, QString()},
             {QStringLiteral("300202"), QStringLiteral("小鹿乱撞"), 520000, 15, QString()},
             {QStringLiteral("300203"), QStringLiteral("清风徐来"), 131400, 11, QString()},
             {QStringLiteral("300204"), QStringLiteral("阿木"), 9999, 7, QString()},
             {QStringLiteral("300205"), QStringLiteral("路过的观众"), 1000, 3, QString()},
             {QStringLiteral("300206"), QStringLiteral("柠檬不萌"), 999, 1, QString()}});

    // The rooms the demo anchor meets in PKs, so that the PK page finds
    // their anchors.
    for (size_t i = 0; i < std::size(demo::kPkRoomIds); ++i) {
        // The PK anchors get no login name, password or token, so neither a cookie nor a sign-in
        // ever resolves to them; they exist only to be found as room anchors.
        addUser({QString::fromUtf8(demo::kPkAnchorUserIds[i]),
                 QString::fromUtf8(demo::kPkAnchorPlatformIds[i]),
                 QString::fromUtf8(demo::kPkAnchorNicknames[i]), QString(), 0, QString(),
                 QString()});
        PlatformRoom pk;
        pk.roomId = QString::fromUtf8(demo::kPkRoomIds[i]);
        pk.customId = QString::fromUtf8(demo::kPkRoomCustomIds[i]);
        pk.anchorUserId = QString::fromUtf8(demo::kPkAnchorUserIds[i]);
        pk.starLevel = QString::fromUtf8(demo::kPkAnchorStarLevels[i]);
        pk.starName = pk.starLevel + QStringLiteral("星");
        pk.live = true;
        // Gives the PK rooms distinct totals: 520000 for the first and 1040000 for the second.
        pk.coinTotal = 520000 * qint64(i + 1);
        addRoom(pk);
    }
}

void PlatformStandIn::addUser(const PlatformUser &user)
{
    // A user with the same userId replaces the earlier one.
    m_users.insert(user.userId, user);
}

void PlatformStandIn::addRoom(const PlatformRoom &room)
{
    m_rooms.insert(room.roomId, room);
}

void PlatformStandIn::setAnnouncement(const QString &roomId, const QString &text)
{
    // Unknown rooms are ignored rather than created; setLive and setStarTags below do the same.
    if (m_rooms.contains(roomId))
        m_rooms[roomId].announcement = text;
}

QString PlatformStandIn::announcement(const QString &roomId) const
{
    return m_rooms.value(roomId).announcement;
}

void PlatformStandIn::setLive(const QString &roomId, bool live)
{
    if (m_rooms.contains(roomId))
        m_rooms[roomId].live = live;
}

void PlatformStandIn::setStarTags(const QString &roomId, const QList<StarTag> &tags)
{
    if (m_rooms.contains(roomId))
        m_rooms[roomId].starTags = tags;
}

void PlatformStandIn::setRanking(const QString &roomId, const QList<RankEntry> &ranking)
{
    // Once a test sets the demo room's ranking, the timer stops changing it, so the test's order
    // holds.
    if (roomId == QLatin1String(demo::kRoomId))
        m_demoRankingSteered = true;
    m_rankings.insert(roomId, ranking);
}

void PlatformStandIn::changeDemoRanking()
{
    if (m_demoRankingSteered)
        return;
    // operator[] creates an empty list if the demo room has none, and the check after it then
    // returns.
    QList<RankEntry> &ranking = m_rankings[QString::fromUtf8(demo::kRoomId)];
    if (ranking.isEmpty())
        return;
    // A gift from one of the contributors moves him up when it is big enough.
    QRandomGenerator *random = QRandomGenerator::global();
    RankEntry &giver = ranking[random->bounded(ranking.size())];
    // Adds 100 to 200000 coins in steps of 100. stable_sort keeps entries with equal totals in
    // their earlier order.
    giver.total += 100 * (1 + random->bounded(2000));
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const RankEntry &a, const RankEntry &b) { return a.total > b.total; });
}

void PlatformStandIn::setCoinTotal(const QString &roomId, qint64 total)
{
    if (!m_rooms.contains(roomId))
        return;
    m_rooms[roomId].coinTotal = total;
    // From now on growCoins leaves this room alone, so the total stays as set.
    m_coinsSteered.insert(roomId);
}

qint64 PlatformStandIn::coinTotal(const QString &roomId) const
{
    return m_rooms.value(roomId).coinTotal;
}

void PlatformStandIn::growCoins()
{
    // Each room's anchor receives a few gifts, now more, now fewer.
    QRandomGenerator *random = QRandomGenerator::global();
    for (PlatformRoom &room : m_rooms) {
        if (!m_coinsSteered.contains(room.roomId))
            room.coinTotal += 100 * (1 + random->bounded(50));
    }
}

void PlatformStandIn::setSocketHostForRoom(const QString &roomId, const QString &host)
{
    m_roomSocketHosts.insert(roomId, host);
}

void PlatformStandIn::setSocketAddressAnswer(const QString &askedRoom, const HttpResponse &answer)
{
    m_socketAnswers.insert(askedRoom, answer);
}

// Only the grants still held in m_grants are looked at, and the token has to match the same room
// it was issued for.
bool PlatformStandIn::isSocketToken(const QString &roomId, const QString &token) const
{
    for (const SocketGrant &g : m_grants) {
        if (g.roomId == roomId && g.token == token)
            return true;
    }
    return false;
}

void PlatformStandIn::addPicture(const QString &path, const QByteArray &bytes)
{
    m_pictureFiles.insert(path, bytes);
}

QString PlatformStandIn::pictureUrl(const QString &path) const
{
    // The picture server's origin followed by the path, so the address follows whatever port that
    // server got.
    return m_pictures->origin() + path;
}

// For example, "a=1; RodIv=RodIvID=5&t=abc&UserID=7" gives the user whose token is "abc". found
// stays false, and a default user is returned, when there is no RodIv cookie, no t= part, an empty
// token or no user with that token. If several users share a token, whichever comes first in the
// hash wins.
PlatformUser PlatformStandIn::userOfCookie(const QByteArray &cookieHeader, bool *found) const
{
    if (found)
        *found = false;
    // "RodIv=<value>", the value being "&"-joined key=value parts; other
    // cookies may stand beside it, separated by ";".
    const QString header = tessiva::fromLocal8Bit(cookieHeader);
    for (const QString &cookie : header.split(QLatin1Char(';'))) {
        const QString c = cookie.trimmed();
        if (!c.startsWith(QLatin1String("RodIv=")))
            continue;
        for (const QString &part : c.mid(6).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            if (!part.startsWith(QLatin1String("t=")))
                continue;
            const QString token = part.mid(2);
            for (const PlatformUser &u : m_users) {
                if (!token.isEmpty() && u.token == token) {
                    if (found)
                        *found = true;
                    return u;
                }
            }
        }
    }
    return PlatformUser();
}

PlatformUser PlatformStandIn::userOfSignIn(const QString &name, const QString &password,
                                           bool *found) const
{
    if (found)
        *found = false;
    if (name.isEmpty() || password.isEmpty())
        return PlatformUser();
    for (const PlatformUser &u : m_users) {
        if (u.loginName.isEmpty() || u.password.isEmpty() || u.token.isEmpty())
            continue;
        // The name may be either the login name or the platform id; users missing a login name,
        // password or token can never sign in.
        if ((name == u.loginName || name == u.rodivodId) && password == u.password) {
            if (found)
                *found = true;
            return u;
        }
    }
    return PlatformUser();
}

// Writes exactly the form that userOfCookie reads, so a cookie issued here signs its user in on
// the other routes.
QString PlatformStandIn::cookieOf(const PlatformUser &user)
{
    return QStringLiteral("RodIv=RodIvID=%1&t=%2&UserID=%3")
            .arg(user.rodivodId, user.token, user.userId);
}

HttpResponse PlatformStandIn::reply(const QJsonObject &object, const HttpRequest &request) const
{
    const QByteArray json = tessiva::toLocal8Bit(
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    // JSONP when the caller names a callback; plain JSON otherwise.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$.]*$"));
    const QString callback = request.query.queryItemValue(QStringLiteral("callback"));
    if (!callback.isEmpty() && name.match(callback).hasMatch())
        return HttpResponse::text(callback.toLatin1() + '(' + json + ')', kGbkScript);
    return HttpResponse::text(json, kGbkJson);
}

// A room id is tried first, then the custom id. The pointer refers into m_rooms, so it is used at
// once inside the handler and not kept.
const PlatformRoom *PlatformStandIn::findRoom(const QString &idOrCustomId) const
{
    if (idOrCustomId.isEmpty())
        return nullptr;
    const auto it = m_rooms.constFind(idOrCustomId);
    if (it != m_rooms.cend())
        return &it.value();
    for (const PlatformRoom &r : m_rooms) {
        if (r.customId == idOrCustomId)
            return &r;
    }
    return nullptr;
}

QJsonObject PlatformStandIn::roomData(const PlatformRoom &room) const
{
    // If the anchor is unknown, the user fields come out empty; status is 1 while the room is live
    // and 0 otherwise.
    const PlatformUser anchor = m_users.value(room.anchorUserId);
    return QJsonObject {
            {QStringLiteral("userId"), anchor.userId},
            {QStringLiteral("rodivodId"), anchor.rodivodId},
            {QStringLiteral("nickName"), anchor.nickName},
            {QStringLiteral("userLogo"),
             pictureUrl(QStringLiteral("/userlogo/%1.png").arg(anchor.userId))},
            {QStringLiteral("starLevel"), room.starLevel},
            {QStringLiteral("starName"), room.starName},
            {QStringLiteral("starIcon"),
             pictureUrl(QStringLiteral("/starIcon/%1.png").arg(room.starLevel))},
            {QStringLiteral("roomId"), room.roomId},
            {QStringLiteral("customId"), room.customId},
            {QStringLiteral("status"), room.live ? 1 : 0},
    };
}

void PlatformStandIn::installWeb(HttpServer *web)
{
    web->route("GET", QStringLiteral("/biz/UserPlat/UserService/UserService/getCurrentUserInfoV2"),
               [this](const HttpRequest &request) {
                   bool found = false;
                   // Only the cookie decides who the caller is; there is no query or other header
                   // to identify them.
                   const PlatformUser u = userOfCookie(request.header("cookie"), &found);
                   if (!found) {
                       QJsonObject o = codeMsg(kNotSignedIn, QStringLiteral("未登录"));
                       o.insert(QStringLiteral("data"), QJsonObject());
                       return reply(o, request);
                   }
                   const QJsonObject user {
                           {QStringLiteral("userId"), u.userId},
                           {QStringLiteral("rodivodId"), u.rodivodId},
                           {QStringLiteral("nickName"), u.nickName},
                           {QStringLiteral("userLogo"),
                            pictureUrl(QStringLiteral("/userlogo/%1.png").arg(u.userId))},
                           {QStringLiteral("richLevel"), u.richLevel},
                           {QStringLiteral("richIcon"),
                            pictureUrl(QStringLiteral("/richlevel/%1.png").arg(u.richLevel))},
                   };
                   QJsonObject o = codeMsg(kOk, QString());
                   o.insert(QStringLiteral("data"),
                            QJsonObject {{QStringLiteral("fxUserInfo"), user}});
                   return reply(o, request);
               });
}

void PlatformStandIn::installService(HttpServer *service)
{
    // Room and anchor information (room check, anchor step, PK batch, seats).
    service->routePrefix("GET", kRoomInfoPath, [this](const HttpRequest &request) {
        // Any text after the prefix is looked up as a room id or a custom id.
        const PlatformRoom *room = findRoom(lastSegment(request.path, kRoomInfoPath));
        if (!room) {
            QJsonObject o = codeMsg(kNoSuchRoom, QStringLiteral("直播间不存在"));
            o.insert(QStringLiteral("data"), QJsonObject());
            return reply(o, request);
        }
        QJsonObject o = codeMsg(kOk, QString());
        o.insert(QStringLiteral("data"), roomData(*room));
        return reply(o, request);
    });

    // The room with its public announcement (binding check).
    service->routePrefix("GET", kGetInfoPath, [this](const HttpRequest &request) {
        const PlatformRoom *room = findRoom(lastSegment(request.path, kGetInfoPath));
        if (!room) {
            QJsonObject o = codeMsg(kNoSuchRoom, QStringLiteral("直播间不存在"));
            o.insert(QStringLiteral("data"), QJsonObject());
            return reply(o, request);
        }
        QJsonObject data = roomData(*room);
        data.insert(QStringLiteral("publicMesg"), room->announcement);
        QJsonObject o = codeMsg(kOk, QString());
        o.insert(QStringLiteral("data"), data);
        return reply(o, request);
    });

    // Star tags of an anchor, by platform id.
    service->routePrefix("GET", kStarTagsPath, [this](const HttpRequest &request) {
        // An empty or unknown platform id still gives code kOk, just with an empty tags array.
        const QString rodivodId = lastSegment(request.path, kStarTagsPath);
        QJsonArray tags;
        for (const PlatformRoom &room : qAsConst(m_rooms)) {
            const PlatformUser anchor = m_users.value(room.anchorUserId);
            if (rodivodId.isEmpty() || anchor.rodivodId != rodivodId)
                continue;
            for (const StarTag &t : room.starTags)
                tags.append(QJsonObject {{QStringLiteral("rodivodId"), rodivodId},
                                         {QStringLiteral("tagsId"), t.tagsId},
                                         {QStringLiteral("tagsName"), t.tagsName},
                                         {QStringLiteral("tagsColor"), t.tagsColor}});
        }
        QJsonObject o = codeMsg(kOk, QString());
        o.insert(QStringLiteral("data"), tags);
        return reply(o, request);
    });

    // Live check: code 10022 while the anchor is not live.
    service->route("GET", QStringLiteral("/miclink/isRoomLinkMic.jsonp"),
                   [this](const HttpRequest &request) {
                       const PlatformRoom *room
                               = findRoom(request.query.queryItemValue(QStringLiteral("roomId")));
                       // An unknown room gets the same answer as a room that is not live.
                       if (!room || !room->live)
                           return reply(codeMsg(kNotLive, QStringLiteral("主播未开播")), request);
                       QJsonObject o = codeMsg(kOk, QString());
                       o.insert(QStringLiteral("data"),
                                QJsonObject {{QStringLiteral("isLinkMic"), 0},
                                             {QStringLiteral("roomId"), room->roomId}});
                       return reply(o, request);
                   });

    // Star information of a user (JSONP, always wrapped).
    service->routePrefix("GET", kStarInfoPath, [this](const HttpRequest &request) {
        const QString userId = lastSegment(request.path, kStarInfoPath);
        qint64 coins = 0;
        // An unknown user gets 0; if a user anchors several rooms, the last room met in hash order
        // wins.
        for (const PlatformRoom &room : qAsConst(m_rooms)) {
            if (room.anchorUserId == userId)
                coins = room.coinTotal;
        }
        QJsonObject o = codeMsg(kOk, QString());
        o.insert(QStringLiteral("data"), QJsonObject {{QStringLiteral("coinTotal"), coins}});
        HttpRequest wrapped = request;
        // A callback is added when the caller sent none, so this route answers JSONP. A callback
        // the caller sent that fails the name pattern is left in place, and the answer then comes
        // out as plain JSON.
        if (!wrapped.query.hasQueryItem(QStringLiteral("callback")))
            wrapped.query.addQueryItem(QStringLiteral("callback"), QStringLiteral("jsonpcallback"));
        return reply(o, wrapped);
    });

    service->route("GET", kManagePath + QStringLiteral("banChat"),
                   [this](const HttpRequest &request) {
                       return roomManage(QStringLiteral("banChat"), request);
                   });
    service->route("GET", kManagePath + QStringLiteral("kickOut"),
                   [this](const HttpRequest &request) {
                       return roomManage(QStringLiteral("kickOut"), request);
                   });
}

HttpResponse PlatformStandIn::roomManage(const QString &action, const HttpRequest &request)
{
    RoomManageRequest r;
    r.action = action;
    // args is expected to be a JSON array of five items: operator id, target id and room id as
    // texts, the seconds as a number, then the nickname. An item of the wrong type reads as empty
    // text or 0.
    r.argsText = request.query.queryItemValue(QStringLiteral("args"), QUrl::FullyDecoded);
    r.cookie = QString::fromLatin1(request.header("cookie"));
    r.stamp = request.query.queryItemValue(QStringLiteral("_"));
    bool signedIn = false;
    r.byUserId = userOfCookie(request.header("cookie"), &signedIn).userId;

    const QJsonDocument doc = QJsonDocument::fromJson(r.argsText.toUtf8());
    const QJsonArray args = doc.array();
    if (doc.isArray() && args.size() == 5) {
        r.wellFormed = true;
        r.operatorUserId = args.at(0).toString();
        r.targetUserId = args.at(1).toString();
        r.roomId = args.at(2).toString();
        r.seconds = args.at(3).toInt();
        r.nickname = args.at(4).toString();
    }
    // The request is recorded and announced before it is checked, so even malformed or signed-out
    // requests show up in the record.
    keepRecent(m_manage, r);
    emit roomManaged(r);

    // The arguments are checked before sign-in, so a malformed request from a signed-out caller
    // gets kBadArguments.
    if (!r.wellFormed)
        return reply(codeMsg(kBadArguments, QStringLiteral("参数错误")), request);
    if (!signedIn)
        return reply(codeMsg(kNotSignedIn, QStringLiteral("未登录")), request);
    return reply(codeMsg(kOk, QStringLiteral("success")), request);
}

void PlatformStandIn::installControls(HttpServer *service)
{
    service->routePrefix("PUT", kControlRooms, [this](const HttpRequest &request) {
        // The path must be <room>/<what>, for example "/_devserver/rooms/1001/live" with body "1";
        // an unknown room or any other number of parts gives 404.
        const QStringList parts = lastSegment(request.path, kControlRooms).split(QLatin1Char('/'));
        if (parts.size() != 2 || !m_rooms.contains(parts.at(0)))
            return HttpResponse::error(404);
        if (parts.at(1) == QLatin1String("announcement")) {
            setAnnouncement(parts.at(0), QString::fromUtf8(request.body));
            return HttpResponse::text("ok\n");
        }
        if (parts.at(1) == QLatin1String("live")) {
            // Only the body "1", after trimming, turns a room live; any other body, empty
            // included, turns it off.
            setLive(parts.at(0), request.body.trimmed() == "1");
            return HttpResponse::text("ok\n");
        }
        if (parts.at(1) == QLatin1String("coins")) {
            bool ok = false;
            const qint64 total = request.body.trimmed().toLongLong(&ok);
            // Anything but non-negative digits gives 400; an accepted total also stops the room's
            // coin growth.
            if (!ok || total < 0)
                return HttpResponse::error(400, "a star-coin total: digits\n");
            setCoinTotal(parts.at(0), total);
            return HttpResponse::text("ok\n");
        }
        return HttpResponse::error(404);
    });
}

void PlatformStandIn::installRanking(HttpServer *service)
{
    service->route("GET", kRankPath, [this](const HttpRequest &request) {
        const QString roomId = request.query.queryItemValue(QStringLiteral("roomId"));
        QJsonArray data;
        // A room with no ranking gives an empty data array but still code kOk.
        for (const RankEntry &e : m_rankings.value(roomId)) {
            // An entry without its own logo gets a generated one, whose colour follows from its
            // userId.
            const QString logo = e.userLogo.isEmpty()
                    ? pictureUrl(QStringLiteral("/userlogo/%1.png").arg(e.userId))
                    : e.userLogo;
            data.append(QJsonObject {{QStringLiteral("userId"), e.userId},
                                     {QStringLiteral("nickName"), e.nickName},
                                     {QStringLiteral("userLogo"), logo},
                                     {QStringLiteral("total"), double(e.total)},
                                     {QStringLiteral("richLevel"), e.richLevel}});
        }
        QJsonObject o = codeMsg(kOk, QString());
        o.insert(QStringLiteral("data"), data);
        // The rank service answers UTF-8, unlike the platform's other hosts.
        return HttpResponse::json(o);
    });
}

void PlatformStandIn::installScheduler(HttpServer *scheduler)
{
    scheduler->route("GET", QStringLiteral("/socket_scheduler/pc/v2/address.jsonp"),
                     [this](const HttpRequest &request) {
                         const QString roomId = request.query.queryItemValue(QStringLiteral("rid"));
                         // Without rid the scheduler refuses as if the room did not exist, and no
                         // grant is recorded.
                         if (roomId.isEmpty()) {
                             QJsonObject o = codeMsg(kNoSuchRoom, QStringLiteral("直播间不存在"));
                             o.insert(QStringLiteral("data"), QJsonObject());
                             return reply(o, request);
                         }
                         // A preset answer for the asked id is returned as it stands, with no
                         // grant and no token issued.
                         const auto answer = m_socketAnswers.constFind(roomId);
                         if (answer != m_socketAnswers.cend())
                             return answer.value();
                         // A room's short number is answered with its room id.
                         const PlatformRoom *known = findRoom(roomId);
                         SocketGrant grant;
                         // A custom id is answered with the room's real id, while an unknown rid
                         // is still granted under the id as asked.
                         grant.roomId = known ? known->roomId : roomId;
                         grant.host = m_roomSocketHosts.value(grant.roomId, m_socketHost);
                         // Without a signed-in cookie the grant carries an empty userId but is
                         // issued all the same.
                         grant.userId = userOfCookie(request.header("cookie")).userId;
                         // A serial of at least four digits followed by 16 hex digits; for
                         // example, the seventh grant starts with "0007". Past 9999 the serial
                         // simply gets longer.
                         grant.token = QStringLiteral("%1%2")
                                               .arg(++m_tokenSerial, 4, 10, QLatin1Char('0'))
                                               .arg(QRandomGenerator::global()->generate64(), 16,
                                                    16, QLatin1Char('0'));
                         keepRecent(m_grants, grant);

                         const QJsonObject data {
                                 {QStringLiteral("addrs"),
                                  QJsonArray {QJsonObject {{QStringLiteral("host"), grant.host}}}},
                                 {QStringLiteral("soctoken"), grant.token},
                                 {QStringLiteral("roomId"), grant.roomId},
                         };
                         QJsonObject o = codeMsg(kOk, QString());
                         o.insert(QStringLiteral("data"), data);
                         return reply(o, request);
                     });
}

void PlatformStandIn::installPictures(HttpServer *pictures)
{
    pictures->routePrefix("GET", QStringLiteral("/"), [this](const HttpRequest &request) {
        // Pictures added with addPicture are tried first, so they replace any generated picture at
        // the same path.
        const auto it = m_pictureFiles.constFind(request.path);
        if (it != m_pictureFiles.cend())
            return HttpResponse::text(it.value(), "image/png");
        // Animated rich-level badges.
        static const QRegularExpression richLevel(
                QStringLiteral("^/fxstatic/images/richLevel/pc/([0-9]{1,2})\\.gif$"));
        const QRegularExpressionMatch level = richLevel.match(request.path);
        if (level.hasMatch())
            return HttpResponse::text(richLevelGif(level.captured(1).toInt()), "image/gif");
        // Generated pictures for the platform's three picture kinds.
        static const QRegularExpression known(
                QStringLiteral("^/(userlogo|richlevel|starIcon)/[0-9]{1,12}\\.png$"));
        // Paths of other kinds, and numbers with more than 12 digits, give 404.
        if (!known.match(request.path).hasMatch())
            return HttpResponse::error(404);
        // Star icons and rich-level badges are drawn only for levels of one or two digits. Longer
        // numbers, such as "/richlevel/123.png", fall through to the 24×24 single-colour square at
        // the end.
        static const QRegularExpression starIcon(QStringLiteral("^/starIcon/([0-9]{1,2})\\.png$"));
        const QRegularExpressionMatch star = starIcon.match(request.path);
        if (star.hasMatch())
            return HttpResponse::text(makePngRgba(kStarIconWidth, kStarIconHeight,
                                                  starIconPixels(star.captured(1).toInt())),
                                      "image/png");
        // Each avatar path gets its own colour, from the hash of the whole path.
        if (request.path.startsWith(QLatin1String("/userlogo/")))
            return HttpResponse::text(makePngRgba(64, 64, avatarPixels(64, colourOf(request.path))),
                                      "image/png");
        static const QRegularExpression richBadge(QStringLiteral("^/richlevel/([0-9]{1,2})\\.png$"));
        const QRegularExpressionMatch rich = richBadge.match(request.path);
        if (rich.hasMatch())
            return HttpResponse::text(makePngRgba(kRichLevelWidth, kRichLevelHeight,
                                                  richLevelPixels(rich.captured(1).toInt())),
                                      "image/png");
        const int size = 24;
        return HttpResponse::text(makePng(size, size, colourOf(request.path)), "image/png");
    });
}

} // namespace devserver
