/*
 * Serves the maker's chat-room HTTP routes and keeps the rooms in memory by name. install wraps
 * each handler so that a request is first matched to a maker account by its mobile and token query
 * items. The handler then receives that account's bound room id as ownRoom, naming the caller's
 * own room. Token holders are tracked here, while presence in the audio room is read and changed
 * through the AudioRoomService held by DevServer; listUsers and kickUser combine the two.
 */
#include "chatroomservice.h"

#include "audioroomservice.h"
#include "devserver.h"
#include "quinlotoken.h"
#include "records.h"

#include "devserver.h"
#include "makerservice.h"

#include <QJsonArray>
#include <QJsonObject>

namespace devserver {

namespace {
QString item(const HttpRequest &request, const char *name)
{
    // FullyDecoded turns percent-encoded values back into plain text; a missing item yields an
    // empty string.
    return request.query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}
} // namespace

ChatRoomService::ChatRoomService(DevServer *server, MakerService *maker)
    : QObject(server), m_server(server), m_maker(maker)
{
    // All routes are GET, placed under MakerService::kRobotPath on the MAKER_API server.
    HttpServer *api = server->http(QStringLiteral("MAKER_API"));
    install(api, "chat/createChatRoom", &ChatRoomService::createRoom);
    install(api, "chat/appToken", &ChatRoomService::appToken);
    install(api, "chat/updateChatRoom", &ChatRoomService::updateRoom);
    install(api, "chat/roomListUser", &ChatRoomService::listUsers);
    install(api, "chat/selectChatRoom", &ChatRoomService::selectRoom);
    install(api, "chat/kickUser", &ChatRoomService::kickUser);
    install(api, "chat/delChatRoom", &ChatRoomService::deleteRoom);
}

void ChatRoomService::install(HttpServer *api, const char *path, Handler handler)
{
    api->route("GET", QLatin1String(MakerService::kRobotPath) + QLatin1String(path),
               [this, handler](const HttpRequest &request) {
                   MakerService::Account *a = m_maker->accountByToken(item(request, "mobile"),
                                                                      item(request, "token"));
                   // An unknown mobile and token pair is answered with code "0" before any handler
                   // runs.
                   if (!a)
                       return maker::reply(QStringLiteral("0"), QStringLiteral("token无效"));
                   return (this->*handler)(request, a->roomId);
               });
}

const ChatRoomService::Room *ChatRoomService::room(const QString &name) const
{
    auto it = m_rooms.find(name);
    // Points into m_rooms, so it stays valid only until a room is inserted or removed.
    return it == m_rooms.end() ? nullptr : &it.value();
}

HttpResponse ChatRoomService::createRoom(const HttpRequest &request, const QString &ownRoom)
{
    if (ownRoom.isEmpty())
        return maker::reply(QStringLiteral("0"), QStringLiteral("请先绑定直播间"));
    // A missing or non-numeric value reads as 0 and is refused, like every mode other than 1 and
    // 2.
    const int mode = item(request, "need_password").toInt();
    if (mode != 1 && mode != 2)
        return maker::reply(QStringLiteral("0"), QStringLiteral("参数错误"));
    const QString password = item(request, "room_password");
    if (mode == 1 && password.isEmpty())
        return maker::reply(QStringLiteral("0"), QStringLiteral("密码不能为空"));
    Room r;
    r.name = ownRoom;
    r.ownerMobile = item(request, "mobile");
    r.needPassword = mode;
    // Mode 2 stores no password, so a password sent along with it is discarded.
    r.password = mode == 1 ? password : QString();
    // insert replaces an earlier room of the same owner, resetting its members and password.
    m_rooms.insert(ownRoom, r);
    return maker::reply(QStringLiteral("1"), QStringLiteral("创建成功"));
}

HttpResponse ChatRoomService::appToken(const HttpRequest &request, const QString &ownRoom)
{
    const QString name = item(request, "quinlo_roomname");
    auto it = m_rooms.find(name);
    if (it == m_rooms.end())
        return maker::reply(QStringLiteral("0"), QStringLiteral("房间不存在"));
    // An account with no bound room is listed under its mobile number instead.
    const QString member = ownRoom.isEmpty() ? item(request, "mobile") : ownRoom;
    if (!it->members.contains(member))
        it->members.append(member);
    // The audio room admits the holder into this room as this member.
    const QString token = quinlo_token::make(name, member);
    ++m_nextAudioToken;
    // Recorded under the room name, where audioTokens reads it back.
    keepRecent(m_audioTokens[name], token);
    return maker::reply(QStringLiteral("1"), QStringLiteral("ok"),
                        {{QStringLiteral("data"), token}});
}

HttpResponse ChatRoomService::updateRoom(const HttpRequest &request, const QString &ownRoom)
{
    auto it = m_rooms.find(ownRoom);
    if (ownRoom.isEmpty() || it == m_rooms.end())
        return maker::reply(QStringLiteral("0"), QStringLiteral("您还没有创建房间"));
    const int mode = item(request, "need_password").toInt();
    const QString password = item(request, "room_password");
    if (mode != 1 && mode != 2)
        return maker::reply(QStringLiteral("0"), QStringLiteral("参数错误"));
    if (mode == 1 && password.isEmpty())
        return maker::reply(QStringLiteral("0"), QStringLiteral("密码不能为空"));
    it->needPassword = mode;
    it->password = mode == 1 ? password : QString();
    return maker::reply(QStringLiteral("1"),
                        mode == 1 ? QStringLiteral("房间密码已设置")
                                  : QStringLiteral("房间密码已取消"));
}

HttpResponse ChatRoomService::listUsers(const HttpRequest &request, const QString &)
{
    // Uses the roomname query item, not the caller's room; an unknown name yields an empty data
    // array rather than an error.
    const QString name = item(request, "roomname");
    QJsonArray data;
    if (room(name)) {
        // The members present in the audio room, not every token holder.
        QJsonArray users;
        for (const QString &m : m_server->audioRooms()->members(name))
            users.append(QJsonObject {{QStringLiteral("userId"), m}});
        data.append(
                QJsonObject {{QStringLiteral("roomname"), name}, {QStringLiteral("users"), users}});
    }
    return maker::reply(QStringLiteral("1"), QStringLiteral("ok"),
                        {{QStringLiteral("data"), data}});
}

HttpResponse ChatRoomService::selectRoom(const HttpRequest &request, const QString &)
{
    const Room *r = room(item(request, "roomid"));
    if (!r)
        return maker::reply(QStringLiteral("2"), QStringLiteral("房间不存在"));
    // The password is compared only when the request carries room_password and the room is in mode
    // 1; mode 1 with "abc" stored and room_password=abd is answered with code "2".
    if (request.query.hasQueryItem(QStringLiteral("room_password")) && r->needPassword == 1
        && item(request, "room_password") != r->password)
        return maker::reply(QStringLiteral("2"), QStringLiteral("房间密码错误"));
    const QJsonObject data {{QStringLiteral("createuser"), r->name},
                            {QStringLiteral("need_password"), r->needPassword}};
    return maker::reply(QStringLiteral("1"), QStringLiteral("ok"),
                        {{QStringLiteral("data"), data}});
}

HttpResponse ChatRoomService::kickUser(const HttpRequest &request, const QString &ownRoom)
{
    auto it = m_rooms.find(ownRoom);
    if (ownRoom.isEmpty() || it == m_rooms.end())
        return maker::reply(QStringLiteral("0"), QStringLiteral("您还没有创建房间"));
    const QString member = item(request, "kick_roomid");
    // The member is removed from both lists independently, and the kick succeeds when it was in
    // either; a token holder who never entered the audio room is still reported kicked.
    const bool holder = it->members.removeOne(member);
    const bool present = m_server->audioRooms()->kick(ownRoom, member);
    if (!holder && !present)
        return maker::reply(QStringLiteral("0"), QStringLiteral("该用户不在房间内"));
    return maker::reply(QStringLiteral("1"), QStringLiteral("已踢出"));
}

HttpResponse ChatRoomService::deleteRoom(const HttpRequest &, const QString &ownRoom)
{
    // QMap::remove returns how many entries went, 0 for a room never created.
    if (ownRoom.isEmpty() || !m_rooms.remove(ownRoom))
        return maker::reply(QStringLiteral("0"), QStringLiteral("您还没有创建房间"));
    return maker::reply(QStringLiteral("1"), QStringLiteral("房间已解散"));
}

} // namespace devserver
