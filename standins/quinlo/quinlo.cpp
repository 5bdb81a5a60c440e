/*
 * Provides the room and audio interfaces of quinlo_v2 in two forms, plus the quinlo_sim controls
 * that tests use to drive them. Room simulates rooms inside the process: every Room shares one
 * World of rooms, members and tracks, and each action posts listener callbacks into the queues of
 * the affected Rooms. RemoteRoom instead sends JSON over a WebSocket to the audio-rooms address
 * from the settings, and queues each message of the service the same way. Either kind delivers
 * callbacks only when its owner calls runEventLoopOnce and a listener is attached.
 * ObtainRoomInterface picks the kind from World::simulated, which quinlo_sim::reset sets and
 * useService clears.
 */
#include "quinlo.h"
#include "quinlosim.h"
#include "quinlotoken.h"

#include "settings.h"
#include "textcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace quinlo_v2 {

namespace {
// Holds constructions minus destructions of QNTrackInfo, kept atomic; liveCount reads it so tests
// can check that the infos handed out were released.
std::atomic<int> g_liveTracks{0};
}

// CreateAudioTrackInfo, Copy and the callback lists here all construct through this, so each of
// their objects is counted.
QNTrackInfo::QNTrackInfo(const std::string &tag, const std::string &trackId,
                         const std::string &userId, int bitrate, bool enabled)
    : m_tag(tag), m_trackId(trackId), m_userId(userId), m_bitrate(bitrate), m_enabled(enabled)
{
    ++g_liveTracks;
}

QNTrackInfo::~QNTrackInfo()
{
    --g_liveTracks;
}

// The track id and user id stay empty; a simulated publish assigns a fresh id and keeps only the
// tag and bitrate.
QNTrackInfo *QNTrackInfo::CreateAudioTrackInfo(const std::string &tag, int bitrate, bool enabled)
{
    return new QNTrackInfo(tag, std::string(), std::string(), bitrate, enabled);
}

QNTrackInfo *QNTrackInfo::Copy(const QNTrackInfo *info)
{
    // A null source gives null; otherwise the result is a new object that the caller must Release.
    if (!info)
        return nullptr;
    return new QNTrackInfo(info->tag(), info->trackId(), info->userId(), info->bitrate(),
                           info->enabled());
}

void QNTrackInfo::ReleaseList(std::vector<QNTrackInfo *> &list)
{
    for (QNTrackInfo *info : list) {
        if (info)
            info->Release();
    }
    // The vector is emptied so it holds no pointers to deleted objects; null entries are skipped.
    list.clear();
}

int QNTrackInfo::liveCount()
{
    return g_liveTracks.load();
}

std::string QNTrackInfo::tag() const { return m_tag; }
std::string QNTrackInfo::trackId() const { return m_trackId; }
int QNTrackInfo::bitrate() const { return m_bitrate; }
std::string QNTrackInfo::userId() const { return m_userId; }
bool QNTrackInfo::enabled() const { return m_enabled; }

void QNTrackInfo::Release()
{
    // Only for objects made with new, as all the creators here do; the object must not be used
    // afterwards.
    delete this;
}

namespace {

class Room;

struct Track
{
    std::string id;
    std::string tag;
    int bitrate = 32000;
};

// One entry per user in a room; entries without a live interface come from quinlo_sim::addMember
// and receive no callbacks.
struct Member
{
    std::string id;
    std::vector<Track> tracks;
    Room *live = nullptr; // the interface of a member of this process, if any
};

struct RoomState
{
    std::vector<Member> members;
};

// The world every interface of the process shares.
struct World
{
    std::map<std::string, RoomState> rooms;
    std::set<Room *> interfaces;
    // Calls recorded for tests, read through quinlo_sim::records.
    quinlo_sim::Records records;
    // The result code that every simulated join started from now on reports; 0 means success.
    int joinResult = 0;
    // Extra runEventLoopOnce runs before a simulated join completes.
    int joinDelay = 0;
    // Read when a Room or RemoteRoom is constructed: false leaves audioInterface null.
    bool audioAvailable = true;
    // The (type, index) pairs for which deviceAt fails.
    std::set<std::pair<int, int>> failingDevices;
    // A process-wide track counter; reset leaves it alone, so ids keep growing across tests.
    int nextTrack = 1;
    bool simulated = false; // rooms obtained now are the process's own

    Member *find(const std::string &room, const std::string &member)
    {
        // The pointer points into the room's member vector and is valid only until that vector
        // changes.
        auto r = rooms.find(room);
        if (r == rooms.end())
            return nullptr;
        for (Member &m : r->second.members) {
            if (m.id == member)
                return &m;
        }
        return nullptr;
    }
    std::string newTrackId(const std::string &member)
    {
        // For member "m1" with the counter at 7, this gives "m1/mic/7" and moves the counter to 8.
        return member + "/mic/" + std::to_string(nextTrack++);
    }
};

World &world()
{
    static World w;
    return w;
}

struct DeviceSpec
{
    const char *name; // UTF-8; handed out in local 8-bit
    bool isDefault;
};
// The names are UTF-8 literals; the first entry of each table is marked default.
const DeviceSpec kRecording[] = {{"默认麦克风", true}};
const DeviceSpec kPlayout[] = {{"扬声器（默认）", true}, {"耳机", false}};

class Audio : public QNAudioInterface
{
public:
    int deviceCount(int type) override
    {
        if (type == 0)
            return int(std::size(kRecording));
        if (type == 1)
            return int(std::size(kPlayout));
        return 0;
    }
    int deviceAt(int type, int index, AudioDeviceEntry &entry) override
    {
        // Returns -1 for an index out of range or one marked by failDeviceAt, leaving entry
        // untouched.
        if (index < 0 || index >= deviceCount(type)
            || world().failingDevices.count({type, index}))
            return -1;
        const DeviceSpec &spec = type == 0 ? kRecording[index] : kPlayout[index];
        entry.device_index = index;
        entry.is_default = spec.isDefault;
        entry.channels = type == 0 ? 1 : 2;
        // The name is converted to local 8-bit and cut short to leave the last byte zero, so it
        // stays a terminated string.
        const QByteArray name = tessiva::toLocal8Bit(QString::fromUtf8(spec.name));
        std::memset(entry.device_name, 0, sizeof entry.device_name);
        std::memcpy(entry.device_name, name.constData(),
                    std::min<size_t>(size_t(name.size()), sizeof entry.device_name - 1));
        // The ids read "in:0" for the microphone and "out:0" or "out:1" for the playout devices.
        const std::string id = (type == 0 ? "in:" : "out:") + std::to_string(index);
        std::memset(entry.device_id, 0, sizeof entry.device_id);
        std::memcpy(entry.device_id, id.c_str(), id.size());
        return 0;
    }
    void attachAudioListener(QNAudioListener *listener) override { m_listener = listener; }
    int recordingDeviceInUse() override { return m_recording; }
    int useRecordingDevice(const AudioDeviceChoice &choice) override
    {
        return useDevice(0, choice, world().records.recordingChoices, m_recording);
    }
    int usePlayoutDevice(const AudioDeviceChoice &choice) override
    {
        return useDevice(1, choice, world().records.playoutChoices, m_playout);
    }
    int playoutDeviceInUse() override { return m_playout; }
    int setRemoteVolume(const std::string &userId, float volume) override
    {
        // Every volume is recorded, but only 0 to 2 inclusive is accepted: 2.5 is recorded and
        // returns -1.
        world().records.volumes.emplace_back(userId, volume);
        return volume < 0.0f || volume > 2.0f ? -1 : 0;
    }

private:
    // Records the choice, and takes it when the device of that type exists.
    int useDevice(int type, const AudioDeviceChoice &choice, std::vector<int> &choices,
                  int &inUse)
    {
        choices.push_back(choice.device_index);
        // A refused index leaves the device in use unchanged; playout index 2 is refused because
        // only 0 and 1 exist.
        if (choice.device_index < 0 || choice.device_index >= deviceCount(type))
            return -1;
        inUse = choice.device_index;
        return 0;
    }

    QNAudioListener *m_listener = nullptr;
    // Both start on device 0, the default of each table.
    int m_recording = 0;
    int m_playout = 0;
};

// Each call makes new infos, enabled and owned by member, which liveCount counts until they are
// released.
TrackInfoList infosOf(const std::vector<Track> &tracks, const std::string &member)
{
    TrackInfoList list;
    for (const Track &t : tracks)
        list.push_back(new QNTrackInfo(t.tag, t.id, member, t.bitrate, true));
    return list;
}

// What both kinds of room share: the subscriptions and the microphone mute,
// recorded for tests, and the joined state they depend on.
class RoomBase : public QNRoomInterface
{
public:
    // Records the ids of the non-null infos whether or not the room is joined; the result is -1
    // outside a room.
    int subscribe(const TrackInfoList &tracks) override
    {
        std::vector<std::string> ids;
        for (const QNTrackInfo *info : tracks) {
            if (info)
                ids.push_back(info->trackId());
        }
        world().records.subscribed.push_back(ids);
        return m_joined ? 0 : -1;
    }

    int unsubscribe(const TrackIdList &trackIds) override
    {
        world().records.unsubscribed.push_back(trackIds);
        return m_joined ? 0 : -1;
    }

    bool localAudioMuted() override { return m_muted; }
    int muteLocalAudio(bool muted) override
    {
        world().records.mutes.push_back(muted);
        m_muted = muted;
        return 0;
    }

protected:
    bool m_joined = false;
    bool m_muted = false;
};

class Room : public RoomBase
{
public:
    // Audio exists only if it was available when the Room was constructed; later setAudioAvailable
    // calls do not affect it.
    Room()
    {
        if (world().audioAvailable)
            m_audio = new Audio;
        world().interfaces.insert(this);
    }
    ~Room() override
    {
        world().interfaces.erase(this);
        delete m_audio;
    }

    // Queues a callback; wait = extra runs before it is delivered.
    void post(std::function<void(QNRoomListener *)> call, int wait = 0)
    {
        m_queue.push_back({wait, std::move(call)});
    }

    void runEventLoopOnce() override
    {
        // Only callbacks queued before this run are delivered; those posted during it wait for the
        // next run.
        size_t budget = m_queue.size();
        while (budget-- > 0 && !m_queue.empty()) {
            // A waiting front entry stops the run and holds back every entry behind it: with a
            // join delay of 2, the join completes on the third run.
            if (m_queue.front().wait > 0) {
                --m_queue.front().wait;
                break;
            }
            auto call = std::move(m_queue.front().call);
            m_queue.pop_front();
            // Without a listener the callback is dropped, not kept.
            if (m_listener)
                call(m_listener);
        }
    }

    int JoinRoom(const std::string &token, const std::string &) override
    {
        World &w = world();
        w.records.joinTokens.push_back(token);
        // Every token is recorded, but a join while joining or joined does nothing and still
        // returns 0.
        if (m_joined || m_joining)
            return 0;
        m_joining = true;
        // The code and delay are taken now, so a setJoinResult after this call affects only later
        // joins; the outcome arrives as OnJoinResult from the queue.
        const int code = w.joinResult;
        post([this, token, code](QNRoomListener *listener) { finishJoin(listener, token, code); },
             w.joinDelay);
        return 0;
    }

    void leave() override
    {
        m_joining = false;
        // Dropping the queue also drops a pending join, whose OnJoinResult then never arrives;
        // leaves are counted only when joined.
        m_queue.clear();
        if (!m_joined)
            return;
        world().records.leaves++;
        departFromRoom();
    }

    // Out of the room, by leave or by a kick; the others are told.
    void departFromRoom()
    {
        World &w = world();
        m_joined = false;
        auto r = w.rooms.find(m_roomName);
        if (r == w.rooms.end())
            return;
        auto &members = r->second.members;
        // The entry is matched by interface, not by id; then the remaining live members hear
        // handleRemoteUserLeft with reason 0, and this Room, no longer listed, is not told.
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [this](const Member &m) { return m.live == this; }),
                      members.end());
        announceLeft(m_roomName, m_userId, 0);
    }

    bool joined() override { return m_joined; }
    void attachRoomListener(QNRoomListener *listener) override { m_listener = listener; }
    std::string roomName() override { return m_joined ? m_roomName : std::string(); }
    QNAudioInterface *audioInterface() override { return m_audio; }
    std::string userId() override { return m_joined ? m_userId : std::string(); }

    int publish(const TrackInfoList &tracks) override
    {
        World &w = world();
        // Returns -1 unless the Room is joined and has an entry in its room.
        Member *me = m_joined ? w.find(m_roomName, m_userId) : nullptr;
        if (!me)
            return -1;
        std::vector<Track> added;
        std::vector<std::string> ids;
        for (const QNTrackInfo *info : tracks) {
            if (!info)
                continue;
            // Each published track gets a new id from the counter; the info's own track id is
            // ignored, while its tag and bitrate are kept.
            Track t{w.newTrackId(m_userId), info->tag(), info->bitrate()};
            me->tracks.push_back(t);
            added.push_back(t);
            ids.push_back(t.id);
        }
        w.records.published.push_back(ids);
        const std::string user = m_userId;
        // This Room hears handleTracksPublished and every other live member hears
        // handleRemoteTracksAdded; the lambdas capture copies, so each builds its own infos when
        // delivered.
        post([added, user](QNRoomListener *l) {
            const TrackInfoList infos = infosOf(added, user);
            l->handleTracksPublished(0, std::string(), infos);
        });
        for (Room *other : othersInRoom()) {
            other->post([added, user](QNRoomListener *l) {
                const TrackInfoList infos = infosOf(added, user);
                l->handleRemoteTracksAdded(infos);
            });
        }
        return 0;
    }

    int unpublish(const TrackIdList &trackIds) override
    {
        World &w = world();
        // Recorded before the joined check; ids not owned by this member are ignored, and the
        // callbacks go out with empty lists even when nothing matched.
        w.records.unpublished.push_back(trackIds);
        Member *me = m_joined ? w.find(m_roomName, m_userId) : nullptr;
        if (!me)
            return -1;
        std::vector<Track> gone;
        for (auto it = me->tracks.begin(); it != me->tracks.end();) {
            if (std::find(trackIds.begin(), trackIds.end(), it->id) != trackIds.end()) {
                gone.push_back(*it);
                it = me->tracks.erase(it);
            } else {
                ++it;
            }
        }
        const std::string user = m_userId;
        post([gone, user](QNRoomListener *l) {
            const TrackInfoList infos = infosOf(gone, user);
            l->handleTracksReleased(0, std::string(), infos);
        });
        TrackIdList ids;
        for (const Track &t : gone)
            ids.push_back(t.id);
        for (Room *other : othersInRoom())
            other->post([ids](QNRoomListener *l) { l->handleRemoteTracksRemoved(ids); });
        return 0;
    }

    std::vector<Room *> othersInRoom()
    {
        std::vector<Room *> others;
        auto r = world().rooms.find(m_roomName);
        if (r == world().rooms.end())
            return others;
        // Members without an interface are skipped, since they cannot receive callbacks.
        for (const Member &m : r->second.members) {
            if (m.live && m.live != this)
                others.push_back(m.live);
        }
        return others;
    }

    // Static so that quinlo_sim can call it; the reasons used here are 0 for a leave, 1 for a
    // replaced entry and 2 for a kick.
    static void announceLeft(const std::string &room, const std::string &member, int reason)
    {
        auto r = world().rooms.find(room);
        if (r == world().rooms.end())
            return;
        for (const Member &m : r->second.members) {
            if (m.live) {
                m.live->post([member, reason](QNRoomListener *l) {
                    l->handleRemoteUserLeft(member, reason);
                });
            }
        }
    }

    void kickedOut()
    {
        // Pending callbacks are dropped before the notice, so the notice is the next thing the
        // listener hears; removing the member entry is left to the caller.
        m_queue.clear();
        m_joined = false;
        post([](QNRoomListener *l) { l->handleKickedOut(1, std::string(), "kicked"); });
    }

private:
    void finishJoin(QNRoomListener *listener, const std::string &token, int code)
    {
        m_joining = false;
        World &w = world();
        QString room, member;
        // A successful code still needs a token that quinlo_token::parse accepts, or it becomes
        // kJoinTokenRefused.
        if (code == 0 && !quinlo_token::parse(QString::fromStdString(token), room, member))
            code = kJoinTokenRefused;
        if (code != 0) {
            // A failed join leaves the room name and user id as they were, and the Room unjoined.
            listener->OnJoinResult(code, "join refused", UserInfoList(), TrackInfoList(), false);
            return;
        }
        m_roomName = room.toStdString();
        m_userId = member.toStdString();
        // A member entering a second time replaces the earlier entry.
        if (w.find(m_roomName, m_userId)) {
            Member *earlier = w.find(m_roomName, m_userId);
            Room *live = earlier->live;
            if (live && live != this)
                live->kickedOut();
            auto &members = w.rooms[m_roomName].members;
            members.erase(std::remove_if(members.begin(), members.end(),
                                         [this](const Member &m) { return m.id == m_userId; }),
                          members.end());
            announceLeft(m_roomName, m_userId, 1);
        }
        // The user list starts with this user, then every member present; tracks holds new infos
        // for all of their tracks.
        UserInfoList users{{m_userId, std::string()}};
        TrackInfoList tracks;
        for (const Member &m : w.rooms[m_roomName].members) {
            users.push_back({m.id, std::string()});
            const TrackInfoList infos = infosOf(m.tracks, m.id);
            tracks.insert(tracks.end(), infos.begin(), infos.end());
        }
        // The others are told before this Room's entry is added; the listener is called directly,
        // not queued, because finishJoin already runs from the queue.
        for (Room *other : othersInRoom()) {
            const std::string user = m_userId;
            other->post([user](QNRoomListener *l) {
                l->handleRemoteUserJoined(user, std::string());
            });
        }
        Member me;
        me.id = m_userId;
        me.live = this;
        w.rooms[m_roomName].members.push_back(me);
        m_joined = true;
        listener->OnJoinResult(0, std::string(), users, tracks, false);
    }

    struct Pending
    {
        int wait;
        std::function<void(QNRoomListener *)> call;
    };

    std::deque<Pending> m_queue;
    QNRoomListener *m_listener = nullptr;
    Audio *m_audio = nullptr;
    std::string m_roomName;
    std::string m_userId;
    bool m_joining = false;
};


struct TrackSpec
{
    std::string id;
    std::string user;
    std::string tag;
};

// Missing fields become empty strings, and a non-object entry gives a spec of three empty strings.
std::vector<TrackSpec> specsOf(const QJsonArray &list)
{
    std::vector<TrackSpec> specs;
    for (const QJsonValue &v : list) {
        const QJsonObject t = v.toObject();
        specs.push_back({t.value(QStringLiteral("id")).toString().toStdString(),
                         t.value(QStringLiteral("user")).toString().toStdString(),
                         t.value(QStringLiteral("tag")).toString().toStdString()});
    }
    return specs;
}

TrackInfoList infosOf(const std::vector<TrackSpec> &specs)
{
    TrackInfoList list;
    for (const TrackSpec &t : specs)
        list.push_back(new QNTrackInfo(t.tag, t.id, t.user, 32000, true));
    return list;
}

TrackIdList idsOf(const QJsonArray &list)
{
    TrackIdList ids;
    for (const QJsonValue &v : list)
        ids.push_back(v.toString().toStdString());
    return ids;
}

// A room of the audio-room service (the AUDIO_ROOMS setting): the service's
// messages arrive on the caller's event loop and wait in the queue for
// runEventLoopOnce like the callbacks of the process's own rooms.
class RemoteRoom : public RoomBase
{
public:
    RemoteRoom()
    {
        if (world().audioAvailable)
            m_audio = new Audio;
        // On connect, the outbox is sent in the order send queued it.
        QObject::connect(&m_socket, &QWebSocket::connected, &m_socket, [this]() {
            const QStringList outbox = m_outbox;
            m_outbox.clear();
            for (const QString &text : outbox)
                m_socket.sendTextMessage(text);
        });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
                         [this](const QString &text) { onText(text); });
        // Any drop to the unconnected state, including a failed open, goes to onLost.
        QObject::connect(&m_socket, &QWebSocket::stateChanged, &m_socket,
                         [this](QAbstractSocket::SocketState state) {
                             if (state == QAbstractSocket::UnconnectedState)
                                 onLost();
                         });
    }
    ~RemoteRoom() override
    {
        m_socket.flush();
        // Signals are blocked before closing, so the unconnected state reaches no handler of the
        // object being destroyed.
        m_socket.blockSignals(true);
        m_socket.close();
        delete m_audio;
    }

    void runEventLoopOnce() override
    {
        size_t budget = m_queue.size();
        while (budget-- > 0 && !m_queue.empty()) {
            auto call = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_listener)
                call(m_listener);
        }
    }

    int JoinRoom(const std::string &token, const std::string &) override
    {
        world().records.joinTokens.push_back(token);
        if (m_joined || m_joining)
            return 0;
        m_joining = true;
        // The outcome comes later from the service's "joined" message.
        send({{QStringLiteral("op"), QStringLiteral("join")},
              {QStringLiteral("token"), QString::fromStdString(token)}});
        return 0;
    }

    void leave() override
    {
        const bool inside = m_joined || m_joining;
        if (m_joined)
            world().records.leaves++;
        m_joined = false;
        m_joining = false;
        m_queue.clear();
        // A leave goes out only if a join was started or finished and the socket is connected.
        if (inside && m_socket.state() == QAbstractSocket::ConnectedState)
            send({{QStringLiteral("op"), QStringLiteral("leave")}});
    }

    bool joined() override { return m_joined; }
    void attachRoomListener(QNRoomListener *listener) override { m_listener = listener; }
    std::string roomName() override { return m_joined ? m_roomName : std::string(); }
    QNAudioInterface *audioInterface() override { return m_audio; }
    std::string userId() override { return m_joined ? m_userId : std::string(); }

    int publish(const TrackInfoList &tracks) override
    {
        if (!m_joined)
            return -1;
        QJsonArray tags;
        for (const QNTrackInfo *info : tracks) {
            if (info)
                tags.append(QString::fromStdString(info->tag()));
        }
        // An empty list is recorded because the service assigns the ids; only the tags are sent.
        world().records.published.push_back({});
        send({{QStringLiteral("op"), QStringLiteral("publish")}, {QStringLiteral("tags"), tags}});
        return 0;
    }
    int unpublish(const TrackIdList &trackIds) override
    {
        world().records.unpublished.push_back(trackIds);
        if (!m_joined)
            return -1;
        QJsonArray ids;
        for (const std::string &id : trackIds)
            ids.append(QString::fromStdString(id));
        send({{QStringLiteral("op"), QStringLiteral("unpublish")}, {QStringLiteral("ids"), ids}});
        return 0;
    }
private:
    void send(const QJsonObject &message)
    {
        const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
        // The message is sent at once when connected; otherwise it is queued, and the socket is
        // opened only from the unconnected state, so a connection in progress is not restarted.
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            m_socket.sendTextMessage(text);
            return;
        }
        m_outbox << text;
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            m_socket.open(QUrl(tessiva::Settings::audioRooms()));
    }

    void onLost()
    {
        // Queued messages are dropped; callbacks already queued stay and are delivered first.
        m_outbox.clear();
        // A join under way reports kJoinServiceUnreachable, and a joined room reports a kick with
        // code 3; the next send reopens the socket.
        if (m_joining) {
            m_joining = false;
            m_queue.push_back([](QNRoomListener *l) {
                l->OnJoinResult(kJoinServiceUnreachable, "audio rooms unreachable", {}, {}, false);
            });
        } else if (m_joined) {
            m_joined = false;
            m_queue.push_back([](QNRoomListener *l) {
                l->handleKickedOut(3, std::string(), "connection lost");
            });
        }
    }

    void onText(const QString &text)
    {
        // Text that is not a JSON object gives an empty op and is ignored.
        const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString op = msg.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("joined")) {
            // Only honoured while joining; a missing code counts as kJoinServiceUnreachable.
            if (!m_joining)
                return;
            m_joining = false;
            const int code = msg.value(QStringLiteral("code")).toInt(kJoinServiceUnreachable);
            if (code != 0) {
                m_queue.push_back([code](QNRoomListener *l) {
                    l->OnJoinResult(code, "join refused", {}, {}, false);
                });
                return;
            }
            // For example,
            // {"op":"joined","code":0,"room":"r","user":"u","users":["u","v"],"tracks":[{"id":"v/mic/1","user":"v","tag":"microphone"}]}
            // joins room r as u and reports users u and v with one track.
            m_joined = true;
            m_roomName = msg.value(QStringLiteral("room")).toString().toStdString();
            m_userId = msg.value(QStringLiteral("user")).toString().toStdString();
            UserInfoList users;
            for (const QJsonValue &u : msg.value(QStringLiteral("users")).toArray())
                users.push_back({u.toString().toStdString(), std::string()});
            const auto specs = specsOf(msg.value(QStringLiteral("tracks")).toArray());
            m_queue.push_back([users, specs](QNRoomListener *l) {
                const TrackInfoList infos = infosOf(specs);
                l->OnJoinResult(0, std::string(), users, infos, false);
            });
            return;
        }
        // Every other message is ignored outside a room.
        if (!m_joined)
            return;
        if (op == QLatin1String("published") || op == QLatin1String("released")
            || op == QLatin1String("tracksAdded")) {
            const auto specs = specsOf(msg.value(QStringLiteral("tracks")).toArray());
            // The op is captured and checked again at delivery to pick the callback.
            m_queue.push_back([op, specs](QNRoomListener *l) {
                const TrackInfoList infos = infosOf(specs);
                if (op == QLatin1String("published"))
                    l->handleTracksPublished(0, std::string(), infos);
                else if (op == QLatin1String("released"))
                    l->handleTracksReleased(0, std::string(), infos);
                else
                    l->handleRemoteTracksAdded(infos);
            });
        } else if (op == QLatin1String("tracksRemoved")) {
            const TrackIdList ids = idsOf(msg.value(QStringLiteral("ids")).toArray());
            m_queue.push_back([ids](QNRoomListener *l) { l->handleRemoteTracksRemoved(ids); });
        } else if (op == QLatin1String("userJoined") || op == QLatin1String("userLeft")) {
            const std::string user = msg.value(QStringLiteral("user")).toString().toStdString();
            const bool joinedNow = op == QLatin1String("userJoined");
            m_queue.push_back([user, joinedNow](QNRoomListener *l) {
                if (joinedNow)
                    l->handleRemoteUserJoined(user, std::string());
                else
                    l->handleRemoteUserLeft(user, 0);
            });
        } else if (op == QLatin1String("kicked")) {
            // A kick drops the pending callbacks, so the notice, code 2, comes next.
            m_joined = false;
            m_queue.clear();
            m_queue.push_back([](QNRoomListener *l) {
                l->handleKickedOut(2, std::string(), "kicked");
            });
        }
    }

    QWebSocket m_socket;
    QStringList m_outbox;
    std::deque<std::function<void(QNRoomListener *)>> m_queue;
    QNRoomListener *m_listener = nullptr;
    Audio *m_audio = nullptr;
    std::string m_roomName;
    std::string m_userId;
    bool m_joining = false;
};

} // namespace

QNRoomInterface *QNRoomInterface::ObtainRoomInterface()
{
    // World::simulated starts false, so rooms go to the service until quinlo_sim::reset is called.
    if (world().simulated)
        return new Room;
    return new RemoteRoom;
}

void QNRoomInterface::DestroyRoomInterface(QNRoomInterface *room)
{
    if (!room)
        return;
    // Leaving first lets the other members or the service hear of it before the interface is
    // deleted; null is ignored.
    room->leave();
    delete room;
}

} // namespace quinlo_v2

namespace quinlo_sim {

using namespace quinlo_v2;

void reset()
{
    World &w = world();
    // Switches to simulation; nextTrack and the set of live interfaces are kept.
    w.simulated = true;
    w.rooms.clear();
    w.records = Records();
    w.joinResult = 0;
    w.joinDelay = 0;
    w.audioAvailable = true;
    w.failingDevices.clear();
}

const Records &records()
{
    return world().records;
}

void useService()
{
    world().simulated = false;
}

void clearRecords()
{
    world().records = Records();
}

void setJoinResult(int code)
{
    world().joinResult = code;
}

void setJoinDelay(int runs)
{
    world().joinDelay = std::max(0, runs);
}

void setAudioAvailable(bool available)
{
    world().audioAvailable = available;
}

void failDeviceAt(int type, int index)
{
    world().failingDevices.insert({type, index});
}

std::string addMember(const std::string &room, const std::string &member, bool withTrack)
{
    World &w = world();
    // Returns empty if the member is already there or has no track; otherwise the id of its one
    // track, for example "m2/mic/3".
    if (w.find(room, member))
        return std::string();
    Member m;
    m.id = member;
    if (withTrack)
        m.tracks.push_back({w.newTrackId(member), "microphone", 32000});
    const std::vector<Track> tracks = m.tracks;
    // Live members hear of the join and its track first, and the entry is pushed only after the
    // loop over that same vector; the new member has no interface and hears nothing.
    for (const Member &present : w.rooms[room].members) {
        if (!present.live)
            continue;
        present.live->post([member](QNRoomInterface::QNRoomListener *l) {
            l->handleRemoteUserJoined(member, std::string());
        });
        if (!tracks.empty()) {
            present.live->post([tracks, member](QNRoomInterface::QNRoomListener *l) {
                const TrackInfoList infos = infosOf(tracks, member);
                l->handleRemoteTracksAdded(infos);
            });
        }
    }
    w.rooms[room].members.push_back(m);
    return tracks.empty() ? std::string() : tracks.front().id;
}

std::string addTrack(const std::string &room, const std::string &member)
{
    World &w = world();
    Member *m = w.find(room, member);
    if (!m)
        return std::string();
    // The new track is tagged microphone at 32000; its owner is not notified.
    const Track t{w.newTrackId(member), "microphone", 32000};
    m->tracks.push_back(t);
    for (const Member &present : w.rooms[room].members) {
        if (present.live && present.id != member) {
            present.live->post([t, member](QNRoomInterface::QNRoomListener *l) {
                const TrackInfoList infos = infosOf({t}, member);
                l->handleRemoteTracksAdded(infos);
            });
        }
    }
    return t.id;
}

void removeMember(const std::string &room, const std::string &member)
{
    World &w = world();
    Member *m = w.find(room, member);
    if (!m)
        return;
    // A member with an interface leaves through it, which counts a leave and tells the rest; other
    // members are removed here and announced with reason 0.
    if (m->live) {
        m->live->leave();
        return;
    }
    auto &members = w.rooms[room].members;
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&member](const Member &x) { return x.id == member; }),
                  members.end());
    Room::announceLeft(room, member, 0);
}

void kick(const std::string &room, const std::string &member)
{
    World &w = world();
    Member *m = w.find(room, member);
    if (!m)
        return;
    Room *live = m->live;
    auto &members = w.rooms[room].members;
    // The entry goes before kickedOut and announceLeft, so the kicked user is not among those
    // told; its Room hears handleKickedOut with code 1.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&member](const Member &x) { return x.id == member; }),
                  members.end());
    if (live)
        live->kickedOut();
    Room::announceLeft(room, member, 2);
}

std::vector<std::string> members(const std::string &room)
{
    std::vector<std::string> ids;
    // The ids come in entry order; an unknown room gives an empty list.
    auto r = world().rooms.find(room);
    if (r == world().rooms.end())
        return ids;
    for (const Member &m : r->second.members)
        ids.push_back(m.id);
    return ids;
}

} // namespace quinlo_sim
