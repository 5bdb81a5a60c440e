/*
 * Runs the inside of a voice room. It joins the audio room with a token, retrying on a timer, and
 * puts members into six seat widgets: the owner's seat and five guest seats. It subscribes to
 * other members' audio tracks and publishes this user's microphone. Room callbacks arrive only
 * when sdkTimer pumps runEventLoopOnce; setRoom starts that timer and leaveRoom stops it. Seat
 * time, experience and mute state travel between clients over the relay socket, and every client
 * applies what it receives. Track lists hold copies this widget must release, always under
 * trackMutex.
 */
#include "qchatingwidget.h"

#include "qclientsocketobject.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "textcodec.h"

#include <QMutexLocker>
#include <QTimer>

using namespace quinlo_v2;

namespace {

// Converts between Qt text and the local 8-bit std::string the room interface takes; fromSdk below
// is the reverse, so ids compare equal both ways.
std::string toSdk(const QString &text)
{
    return tessiva::toLocal8Bit(text).toStdString();
}

QString fromSdk(const std::string &text)
{
    return tessiva::fromLocal8Bit(QByteArray::fromStdString(text));
}

} // namespace

QChatingWidget::QChatingWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    m_pMiddle = QMiddleDataClass::getInstance();
    m_pJson = QJsonAssist::getInstance();
    // Hooked up in the constructor so relay messages reach this widget before any room is set.
    setRelayClient(QClientSocketObject::getInstance());

    joinRetryTimer = new QTimer(this);
    joinRetryTimer->setObjectName(QStringLiteral("joinRetryTimer"));
    connect(joinRetryTimer, &QTimer::timeout, this, &QChatingWidget::SlotRoomInTimerEvent);
    relayTimer = new QTimer(this);
    relayTimer->setObjectName(QStringLiteral("relayTimer"));
    connect(relayTimer, &QTimer::timeout, this, &QChatingWidget::SlotSocketTimerEvent);
    // Every seat forwards its kick, volume, playback and microphone requests to this widget, which
    // turns them into room, audio or relay calls.
    for (QChatMemberWidget *seat : seats()) {
        connect(seat, &QChatMemberWidget::sigkickRoomMember, this,
                &QChatingWidget::SlotkickRoomMember);
        connect(seat, &QChatMemberWidget::sigUserVoiceNumber, this,
                &QChatingWidget::SlotChatUserVoiceNumber);
        connect(seat, &QChatMemberWidget::sigChatUserYsq, this, &QChatingWidget::SlotChatUserYsq);
        connect(seat, &QChatMemberWidget::sigChatUserMkf, this, &QChatingWidget::SlotChatUserMkf);
    }

    // When no room interface is obtained, room and audio stay null and the methods that touch them
    // return early.
    room = QNRoomInterface::ObtainRoomInterface();
    if (room) {
        m_pMiddle->writeLogData(QStringLiteral("QNRoomInterface   初始化 成功！！"), 1);
        room->attachRoomListener(this);
        audio = room->audioInterface();
        if (audio) {
            m_pMiddle->writeLogData(QStringLiteral("QNAudioInterface   初始化 成功！！"), 1);
            audio->attachAudioListener(this);
        } else {
            m_pMiddle->writeLogData(QStringLiteral("QNAudioInterface   初始化失败！！"), 1);
        }
        // A room still joined at start is left, so the first setRoom begins from a left room.
        if (room->joined())
            room->leave();
    }
    // The audio room's callbacks are pumped only while a room is entered,
    // joined or being left: an idle program does not wake for them.
    sdkTimer = new QTimer(this);
    sdkTimer->setObjectName(QStringLiteral("sdkTimer"));
    connect(sdkTimer, &QTimer::timeout, this, &QChatingWidget::SlotSdkTimerEvent);
}

QChatingWidget::~QChatingWidget()
{
    // Own tracks are unpublished while still in the room, then the room is left and destroyed; the
    // track copies are released last.
    if (room) {
        unpublishOwnTracks();
        if (room->joined())
            room->leave();
        QNRoomInterface::DestroyRoomInterface(room);
        room = nullptr;
    }
    QMutexLocker lock(&trackMutex);
    releaseTracks(remoteTracks);
    releaseTracks(ownTracks);
}

// The owner's seat comes first, so firstEmptyGuestSeat skips exactly that entry and every
// broadcast array lists the owner first.
QList<QChatMemberWidget *> QChatingWidget::seats() const
{
    return {widget_owner, widget_user_1, widget_user_2, widget_user_3, widget_user_4,
            widget_user_5};
}

QString QChatingWidget::ownMemberId() const
{
    return m_pMiddle->getLoginInfo().roomid;
}

// Releases every info and then empties the list, so no released pointer stays in it.
void QChatingWidget::releaseTracks(QList<QNTrackInfo *> &list)
{
    for (QNTrackInfo *info : qAsConst(list))
        info->Release();
    list.clear();
}

// ---------------------------------------------------------------- devices

void QChatingWidget::loadAudioDevices()
{
    loadDevices(0);
    loadDevices(1);
}

void QChatingWidget::loadDevices(int type)
{
    if (!audio)
        return;
    // Type 0 fills the recording (microphone) map and any other value the playout map, each keyed
    // by the device's enumeration position i.
    QMap<int, AudioDeviceEntry> &devices = type == 0 ? recordingDevices : playoutDevices;
    const int n = audio->deviceCount(type);
    for (int i = 0; i < n; ++i) {
        AudioDeviceEntry entry;
        if (audio->deviceAt(type, i, entry) != 0)
            continue;
        // Forces a terminator into the last byte, so the QByteArray built from the buffer stops
        // inside it even when the name fills it.
        entry.device_name[sizeof entry.device_name - 1] = '\0';
        const QString name = tessiva::fromLocal8Bit(QByteArray(entry.device_name));
        if (type == 0)
            emit sigAddDevice_mkf(name);
        else
            emit sigAddDevice_ysq(name);
        // The system's default device is selected as soon as it is listed, with the same -2 second
        // field every selection here uses.
        if (entry.is_default) {
            const AudioDeviceChoice choice{entry.device_index, -2};
            if (type == 0)
                audio->useRecordingDevice(choice);
            else
                audio->usePlayoutDevice(choice);
        }
        devices.insert(i, entry);
    }
}

void QChatingWidget::selectRecordingDevice(int index)
{
    if (!audio)
        return;
    // index comes from the combo box; an index not in the map gives a default-constructed entry
    // through value().
    audio->useRecordingDevice({recordingDevices.value(index).device_index, -2});
}

void QChatingWidget::selectPlayoutDevice(int index)
{
    if (!audio)
        return;
    audio->usePlayoutDevice({playoutDevices.value(index).device_index, -2});
}

// ---------------------------------------------------------------- entering

void QChatingWidget::setRoom(const QString &owner, const QString &token)
{
    ownerId = owner;
    rtcToken = token;
    // The user owns the room when his bound room id equals the owner id. Attempts reset to 0, and
    // the last code to -1, so a give-up before any result reports -1.
    isRoomOwner = ownMemberId() == ownerId;
    m_joinAttempts = 0;
    m_lastJoinCode = -1;
    // The relay connection speaks for the member entering the room, also
    // when another account was signed in as it connected.
    if (m_relay)
        m_relay->bindMember(ownMemberId());
    // Pumping and retrying start together; without a room interface neither starts and joinState
    // is left unchanged.
    if (room) {
        sdkTimer->start(kSdkPumpMs);
        joinRetryTimer->start(kJoinRetryMs);
        joinState = kJoining;
    }
}

void QChatingWidget::SlotRoomInTimerEvent()
{
    // One JoinRoom call per tick while joining; the outcome comes back later through OnJoinResult.
    // If the limit were 3, ticks one to three call JoinRoom and the fourth gives up with the last
    // failure code.
    if (joinState != kJoining)
        return;
    if (rtcToken.isEmpty() || !room) {
        joinRetryTimer->stop();
        return;
    }
    if (m_joinAttempts >= kMaxJoinAttempts) {
        giveUpJoin(m_lastJoinCode);
        return;
    }
    ++m_joinAttempts;
    const int res = room->JoinRoom(toSdk(rtcToken), std::string());
    m_pMiddle->writeLogData(QStringLiteral("JoinRoom  res = %1").arg(res), 1);
}

void QChatingWidget::giveUpJoin(int code)
{
    // The timer stops and the state goes idle before the signal, so a slot that reacts to
    // sigJoinFailed sees the join already finished.
    joinRetryTimer->stop();
    joinState = kIdle;
    emit sigJoinFailed(code);
}

void QChatingWidget::OnJoinResult(int code, const std::string &, const UserInfoList &users,
                                  const TrackInfoList &tracks, bool reconnect)
{
    // An empty ownerId means leaveRoom ran while the join was pending, so a late result is undone
    // by leaving. Every received track info is released on each path.
    if (ownerId.isEmpty()) {
        joinRetryTimer->stop();
        for (QNTrackInfo *info : tracks)
            info->Release();
        if (room)
            room->leave();
        return;
    }
    m_pMiddle->writeLogData(QStringLiteral("OnJoinResult  %1").arg(code), 1);
    if (code != 0) {
        for (QNTrackInfo *info : tracks)
            info->Release();
        m_lastJoinCode = code;
        // A refusal gives up at once; any other code leaves the retry timer to try again until the
        // attempt limit.
        if (code == kJoinRefused || m_joinAttempts >= kMaxJoinAttempts)
            giveUpJoin(code);
        return;
    }

    QMutexLocker lock(&trackMutex);
    emit sigShowChatWidget();
    joinRetryTimer->stop();
    joinState = kIdle;
    // Members already seated or listed twice are filtered out before seating.
    QStringList unseated;
    for (const UserInfo &user : users) {
        const QString id = fromSdk(user.user_id);
        if (!id.isEmpty() && !seatOf(id) && !unseated.contains(id))
            unseated << id;
    }
    if (!unseated.isEmpty())
        seatMembers(unseated);

    // Tracks from an earlier join are dropped first. Copies are kept for every other member's
    // track, but members whose playback was switched off are not subscribed, so SlotChatUserYsq
    // can subscribe them later.
    releaseTracks(ownTracks);
    releaseTracks(remoteTracks);
    const QString own = ownMemberId();
    TrackInfoList subscription;
    for (QNTrackInfo *info : tracks) {
        const QString user = fromSdk(info->userId());
        if (user != own) {
            QNTrackInfo *copy = QNTrackInfo::Copy(info);
            remoteTracks << copy;
            if (!playbackOffUsers.contains(user))
                subscription.push_back(copy);
        }
        info->Release();
    }
    if (!subscription.empty())
        room->subscribe(subscription);
    if (!reconnect)
        publishMicrophone();
}

void QChatingWidget::seatMembers(const QStringList &ids)
{
    // Only the owner restarts relayTimer, so only the owner sends the periodic experience
    // broadcast.
    const int ownerFlag = isRoomOwner ? 1 : 0;
    if (isRoomOwner) {
        relayTimer->stop();
        relayTimer->start(kRelayMs);
    }
    for (const QString &id : ids) {
        // The owner always takes the owner's seat, and only while it is empty. Others take the
        // first empty guest seat, so a sixth guest gets no seat.
        if (id == ownerId) {
            if (widget_owner->isSeatEmpty()) {
                widget_owner->setChatUser(id, ownerFlag);
                widget_owner->hideCloseButton();
            }
            continue;
        }
        if (seatOf(id))
            continue;
        if (QChatMemberWidget *seat = firstEmptyGuestSeat())
            seat->setChatUser(id, ownerFlag);
    }
    // Kind 2 sends the time and mute arrays as well as experience.
    broadcastSeats(2);
}

QChatMemberWidget *QChatingWidget::seatOf(const QString &id) const
{
    for (QChatMemberWidget *seat : seats()) {
        if (seat->isChatUser(id))
            return seat;
    }
    return nullptr;
}

QChatMemberWidget *QChatingWidget::firstEmptyGuestSeat() const
{
    for (QChatMemberWidget *seat : seats()) {
        if (seat != widget_owner && seat->isSeatEmpty())
            return seat;
    }
    return nullptr;
}

// ---------------------------------------------------------------- tracks

void QChatingWidget::publishMicrophone()
{
    if (!room)
        return;
    QMutexLocker lock(&trackMutex);
    // The info list made here is released right after publish. The published track comes back
    // through handleTracksPublished, which keeps the copy in ownTracks.
    TrackInfoList list{QNTrackInfo::CreateAudioTrackInfo("microphone", 32000, true)};
    room->publish(list);
    QNTrackInfo::ReleaseList(list);
}

void QChatingWidget::unpublishOwnTracks()
{
    if (!room)
        return;
    QMutexLocker lock(&trackMutex);
    // Unpublishes by track id, then releases the copies, so ownTracks is empty afterwards.
    TrackIdList ids;
    for (QNTrackInfo *info : qAsConst(ownTracks))
        ids.push_back(info->trackId());
    if (!ids.empty())
        room->unpublish(ids);
    releaseTracks(ownTracks);
}

void QChatingWidget::handleTracksPublished(int, const std::string &, const TrackInfoList &tracks)
{
    QMutexLocker lock(&trackMutex);
    for (QNTrackInfo *info : tracks) {
        // Only infos that carry a track id are kept, since unpublishOwnTracks sends ids.
        if (!info->trackId().empty())
            ownTracks << QNTrackInfo::Copy(info);
        info->Release();
    }
}

void QChatingWidget::handleTracksReleased(int, const std::string &, const TrackInfoList &tracks)
{
    QMutexLocker lock(&trackMutex);
    for (QNTrackInfo *info : tracks)
        info->Release();
}

void QChatingWidget::handleRemoteTracksAdded(const TrackInfoList &tracks)
{
    // With no room the infos are still released, so none leaks.
    if (!room) {
        for (QNTrackInfo *info : tracks)
            info->Release();
        return;
    }
    QMutexLocker lock(&trackMutex);
    TrackInfoList subscription;
    for (QNTrackInfo *info : tracks) {
        QNTrackInfo *copy = QNTrackInfo::Copy(info);
        remoteTracks << copy;
        subscription.push_back(copy);
        info->Release();
    }
    // Every added track is subscribed; the copies stay in remoteTracks until they are removed or
    // the room is left.
    room->subscribe(subscription);
}

void QChatingWidget::handleRemoteTracksRemoved(const TrackIdList &trackIds)
{
    QMutexLocker lock(&trackMutex);
    for (const std::string &id : trackIds) {
        // Walking backwards keeps takeAt from skipping the entry after a removed one; all copies
        // with the id are released.
        for (int i = remoteTracks.size() - 1; i >= 0; --i) {
            if (remoteTracks.at(i)->trackId() == id)
                remoteTracks.takeAt(i)->Release();
        }
    }
}

// ---------------------------------------------------------------- members

void QChatingWidget::handleKickedOut(int, const std::string &, const std::string &)
{
    // The owner of the page decides what a kick means; this widget only reports it.
    emit sigChatKickUser();
}

void QChatingWidget::handleRemoteUserJoined(const std::string &userId, const std::string &)
{
    const QString id = fromSdk(userId);
    // Members already seated are ignored. When all five guest seats are taken, the member joins
    // without a seat and nothing is broadcast.
    if (id.isEmpty() || seatOf(id))
        return;
    QChatMemberWidget *seat = firstEmptyGuestSeat();
    if (!seat)
        return;
    seat->setChatUser(id, isRoomOwner ? 1 : 0);
    broadcastSeats(2);
}

void QChatingWidget::handleRemoteUserLeft(const std::string &userId, int)
{
    const QString id = fromSdk(userId);
    // The owner leaving is reported and his seat is not cleared; any other member's seat is
    // emptied.
    if (id == ownerId) {
        emit sigChatRoomOwnerLeave();
        return;
    }
    if (QChatMemberWidget *seat = seatOf(id))
        seat->clearChatUser();
}

// These room and audio callbacks need no handling here.
void QChatingWidget::handleRoomStateChanged(int) {}
void QChatingWidget::handleSubscribeResult(int, const std::string &, const TrackIdList &) {}
void QChatingWidget::handleRemoteMute(const std::string &, bool) {}
void QChatingWidget::handleError(int) {}
void QChatingWidget::handleAudioFrame(const void *, int, int, int, int, const std::string &) {}
void QChatingWidget::handleAudioLevel(const std::string &, int) {}

// ---------------------------------------------------------------- seat controls

void QChatingWidget::SlotkickRoomMember(const QString &memberId)
{
    // Kicking is a service request through the middle layer, not a room call.
    m_pMiddle->kickRoomMember(memberId);
}

void QChatingWidget::SlotChatUserYsq(const QString &memberId, const bool &off)
{
    if (!room)
        return;
    QMutexLocker lock(&trackMutex);
    const std::string user = toSdk(memberId);
    // Off unsubscribes the member's known tracks and remembers him, so later joins skip his
    // tracks. On subscribes copies and forgets him, but only when a track of his is known.
    if (off) {
        TrackIdList ids;
        for (QNTrackInfo *info : qAsConst(remoteTracks)) {
            if (info->userId() == user)
                ids.push_back(info->trackId());
        }
        playbackOffUsers << memberId;
        room->unsubscribe(ids);
        return;
    }
    TrackInfoList subscription;
    for (QNTrackInfo *info : qAsConst(remoteTracks)) {
        if (info->userId() == user) {
            subscription.push_back(QNTrackInfo::Copy(info));
            playbackOffUsers.removeOne(memberId);
        }
    }
    if (!subscription.empty())
        room->subscribe(subscription);
    // The room only reads what it is given.
    QNTrackInfo::ReleaseList(subscription);
}

void QChatingWidget::SlotChatUserMkf(const QString &memberId, const bool &muted,
                                     const int &kind)
{
    // Kind 1 is this user's own microphone and is switched locally.
    if (kind == 1) {
        if (room)
            room->muteLocalAudio(muted);
        return;
    }
    // Another member's microphone: only the owner switches it, through the
    // relay (which echoes it to this client's seat as well).
    if (ownerId.isEmpty() || ownMemberId() != ownerId || !m_relay)
        return;
    MuteBroadcast broadcast;
    broadcast.user = buildUserArray();
    // The mute field is 0 for muted and 1 for open, as seen by the member whose id is roomid.
    broadcast.quite.append(QJsonObject{{QStringLiteral("roomid"), memberId},
                                       {QStringLiteral("mute"), muted ? 0 : 1}});
    m_relay->sendMuteBroadcast(broadcast);
}

void QChatingWidget::SlotChatUserVoiceNumber(const QString &memberId, const int &value)
{
    // The slider value is a percent, so 50 sets a volume of 0.5; the user's own seat has no remote
    // volume.
    if (!audio || memberId == ownMemberId())
        return;
    audio->setRemoteVolume(toSdk(memberId), float(value) / 100.0f);
}

void QChatingWidget::SlotSdkTimerEvent()
{
    if (room)
        room->runEventLoopOnce();
}

// ---------------------------------------------------------------- relay

void QChatingWidget::setRelayClient(QClientSocketObject *client)
{
    // The old client is disconnected first, so messages are never delivered twice.
    if (m_relay)
        disconnect(m_relay, nullptr, this, nullptr);
    m_relay = client;
    if (m_relay)
        connect(m_relay, &QClientSocketObject::signalSocketReceiveData, this,
                &QChatingWidget::SlotSocketReceiveData);
}

void QChatingWidget::broadcastSeats(int kind)
{
    // Each broadcast is skipped when its array is empty and carries the array of seated members.
    // Any kind but 2 sends experience only.
    if (!m_relay)
        return;
    const QJsonArray user = buildUserArray();
    if (kind == 2) {
        TimeBroadcast time;
        time.time = buildTimeArray();
        if (!time.time.isEmpty()) {
            time.user = user;
            m_relay->sendTimeBroadcast(time);
        }
        MuteBroadcast mute;
        mute.quite = buildMuteArray();
        if (!mute.quite.isEmpty()) {
            mute.user = user;
            m_relay->sendMuteBroadcast(mute);
        }
    }
    ExperienceBroadcast experience;
    experience.experience = buildExperienceArray();
    if (!experience.experience.isEmpty()) {
        experience.user = user;
        m_relay->sendExperienceBroadcast(experience);
    }
}

namespace {

// Seats that return an empty object, such as empty seats, add nothing to the array.
template<typename Getter>
QJsonArray collect(const QList<QChatMemberWidget *> &seats, Getter get)
{
    QJsonArray array;
    for (QChatMemberWidget *seat : seats) {
        const QJsonObject entry = get(seat);
        if (!entry.isEmpty())
            array.append(entry);
    }
    return array;
}

} // namespace

QJsonArray QChatingWidget::buildUserArray() const
{
    return collect(seats(), [](QChatMemberWidget *s) { return s->getRoomIdJson(); });
}

QJsonArray QChatingWidget::buildExperienceArray() const
{
    return collect(seats(), [](QChatMemberWidget *s) { return s->getExperienceJson(); });
}

QJsonArray QChatingWidget::buildTimeArray() const
{
    return collect(seats(), [](QChatMemberWidget *s) { return s->getTimeJson(); });
}

QJsonArray QChatingWidget::buildMuteArray() const
{
    return collect(seats(), [](QChatMemberWidget *s) { return s->getMuteJson(); });
}

void QChatingWidget::SlotSocketReceiveData(const QString &data)
{
    applyRelayMessage(readRelayMessage(data));
}

QChatingWidget::RelayMessage QChatingWidget::readRelayMessage(const QString &text) const
{
    // One parse per message, read by the reply parsers' rules: "opt" and
    // "roomid" as texts, "data", "experience" and "mute" as integers, the
    // three arrays empty when missing.
    RelayMessage message;
    QJsonObject o;
    // Text that is not a JSON object, or an unknown opt, yields a message with no entries.
    if (!QJsonAssist::objectOf(text, o))
        return message;
    const QString opt = QJsonAssist::readText(o.value(QLatin1String("opt")));
    if (opt == QLatin1String("quiet")) {
        message.kind = RelayMessage::Quiet;
        message.quietData = QJsonAssist::readInt(o.value(QLatin1String("data")));
        return message;
    }
    if (opt != QLatin1String("broadroom"))
        return message;
    message.kind = RelayMessage::Broadroom;
    // Same order as seats(); entries naming a member without a seat on this client are dropped.
    QChatMemberWidget *const all[] = {widget_owner,  widget_user_1, widget_user_2,
                                      widget_user_3, widget_user_4, widget_user_5};
    // The seat of the entry's member; none for a member seated elsewhere or
    // an entry without one (an empty id would name an empty seat).
    const auto seatFor = [&all](const QJsonObject &entry) -> QChatMemberWidget * {
        const QString id = QJsonAssist::readText(entry.value(QLatin1String("roomid")));
        if (id.isEmpty())
            return nullptr;
        for (QChatMemberWidget *seat : all) {
            if (seat->isChatUser(id))
                return seat;
        }
        return nullptr;
    };
    const auto entries = [&o](const char *name) {
        return QJsonAssist::readArray(o.value(QLatin1String(name)));
    };
    for (const QJsonValue &value : entries("time")) {
        const QJsonObject entry = value.toObject();
        if (QChatMemberWidget *seat = seatFor(entry))
            message.times.append(
                    {seat, QJsonAssist::readText(entry.value(QLatin1String("time")))});
    }
    for (const QJsonValue &value : entries("experience")) {
        const QJsonObject entry = value.toObject();
        if (QChatMemberWidget *seat = seatFor(entry))
            message.experiences.append(
                    {seat, QJsonAssist::readInt(entry.value(QLatin1String("experience")))});
    }
    for (const QJsonValue &value : entries("quite")) {
        const QJsonObject entry = value.toObject();
        if (QChatMemberWidget *seat = seatFor(entry))
            message.mutes.append({seat, QJsonAssist::readInt(entry.value(QLatin1String("mute")))});
    }
    return message;
}

void QChatingWidget::applyRelayMessage(const RelayMessage &message)
{
    // Data 1 opens this user's microphone and any other value mutes it; data 0 gives
    // muteLocalAudio(true).
    if (message.kind == RelayMessage::Quiet) {
        // The owner's word on this member's microphone; no seat changes.
        if (room)
            room->muteLocalAudio(message.quietData != 1);
        return;
    }
    // Each collected pair is applied to its seat, in the order time, experience, mute.
    for (const auto &time : message.times)
        time.first->setChatStartTime(time.second);
    for (const auto &experience : message.experiences)
        experience.first->setExperienceText(QString::number(experience.second));
    for (const auto &mute : message.mutes)
        mute.first->setMuteState(mute.second);
}

void QChatingWidget::SlotSocketTimerEvent()
{
    // A relayTimer tick sends experience only.
    broadcastSeats(1);
}

// ---------------------------------------------------------------- leaving

void QChatingWidget::leaveRoom()
{
    // Timers stop and the join goes idle first, so no retry calls JoinRoom while the seats and
    // tracks are torn down.
    relayTimer->stop();
    joinRetryTimer->stop();
    joinState = kIdle;
    for (QChatMemberWidget *seat : seats())
        seat->clearChatUser();
    if (room) {
        // Unpublishing needs the room still joined, so it comes before leave.
        unpublishOwnTracks();
        if (room->joined())
            room->leave();
    }
    {
        QMutexLocker lock(&trackMutex);
        releaseTracks(remoteTracks);
        releaseTracks(ownTracks);
    }
    playbackOffUsers.clear();
    rtcToken.clear();
    // Clearing ownerId makes a late OnJoinResult leave the room again instead of seating anyone.
    ownerId.clear();
    // Out of the room nothing is left to deliver: leave drops what was queued.
    sdkTimer->stop();
}
