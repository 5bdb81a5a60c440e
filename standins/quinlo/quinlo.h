#pragma once

// Real-time audio rooms: a room interface that enters a room with a token,
// publishes the microphone, subscribes the other members' audio and reports
// what happens in the room to its listener; an audio interface for the
// devices and the playback volumes.
//
// Nothing is called back from another thread or from inside a call: every
// listener callback is queued and delivered by runEventLoopOnce, on the
// caller's thread. A callback may call back into the room (leave, for one).
//
// Track infos: every QNTrackInfo handed to a callback is a fresh object that
// the receiver owns and frees with Release (or ReleaseList). publish,
// subscribe and the other calls only read the infos they are given; the
// caller keeps them.

#include <string>
#include <vector>

#if defined(QUINLO_LIBRARY)
#define QUINLO_EXPORT __attribute__((visibility("default")))
#else
#define QUINLO_EXPORT
#endif

namespace quinlo_v2 {

class QUINLO_EXPORT QNTrackInfo
{
public:
    // A new microphone track, not yet published: no track id, no user id.
    static QNTrackInfo *CreateAudioTrackInfo(const std::string &tag, int bitrate, bool enabled);
    // An owned copy of info (nullptr for nullptr).
    static QNTrackInfo *Copy(const QNTrackInfo *info);
    // Frees every track info of the list and empties it.
    static void ReleaseList(std::vector<QNTrackInfo *> &list);
    // How many track infos exist right now.
    static int liveCount();

    virtual std::string tag() const;
    virtual std::string trackId() const;
    virtual int bitrate() const;
    virtual std::string userId() const;
    virtual bool enabled() const;
    // Frees this track info.
    virtual void Release();

    // The room's own copies; the program uses CreateAudioTrackInfo and Copy.
    QNTrackInfo(const std::string &tag, const std::string &trackId, const std::string &userId,
                int bitrate, bool enabled);

protected:
    virtual ~QNTrackInfo();

private:
    QNTrackInfo(const QNTrackInfo &) = delete;
    QNTrackInfo &operator=(const QNTrackInfo &) = delete;

    std::string m_tag;
    std::string m_trackId;
    std::string m_userId;
    int m_bitrate;
    bool m_enabled;
};

using TrackInfoList = std::vector<QNTrackInfo *>;
using TrackIdList = std::vector<std::string>;

struct UserInfo
{
    std::string user_id;
    std::string user_data;
};
using UserInfoList = std::vector<UserInfo>;

// A device as deviceAt describes it. device_name is NUL-terminated local
// 8-bit text.
struct AudioDeviceEntry
{
    int device_index = 0;
    bool is_default = false;
    int channels = -1;
    char device_name[128] = {};
    char device_id[128] = {};
};

// Which device to use: its index, and the role (-2: every role).
struct AudioDeviceChoice
{
    int device_index = 0;
    int role = -2;
};

// Result codes of OnJoinResult besides 0 (joined).
enum JoinResult {
    kJoinOk = 0,
    kJoinRoomFull = 10011,
    kJoinTokenRefused = 10022,
    kJoinServiceUnreachable = 10051,
};

class QUINLO_EXPORT QNAudioInterface
{
public:
    class QNAudioListener
    {
    public:
        // A mixed frame of the remote audio (never delivered by this room).
        virtual void handleAudioFrame(const void *samples, int bitsPerSample, int sampleRate,
                                      int channels, int frames, const std::string &userId)
                = 0;
        // A member's speaking level, 0 to 100.
        virtual void handleAudioLevel(const std::string &userId, int level) = 0;
        virtual ~QNAudioListener() = default;
    };

    // 0 recording, 1 playout.
    virtual int deviceCount(int type) = 0;
    // 0 and the entry filled, or non-zero when there is no such device.
    virtual int deviceAt(int type, int index, AudioDeviceEntry &entry) = 0;
    virtual void attachAudioListener(QNAudioListener *listener) = 0;
    virtual int recordingDeviceInUse() = 0;
    virtual int useRecordingDevice(const AudioDeviceChoice &choice) = 0;
    virtual int usePlayoutDevice(const AudioDeviceChoice &choice) = 0;
    virtual int playoutDeviceInUse() = 0;
    // Playback volume of one member: 1.0 as sent, up to 2.0 amplified.
    virtual int setRemoteVolume(const std::string &userId, float volume) = 0;

protected:
    virtual ~QNAudioInterface() = default;
};

class QUINLO_EXPORT QNRoomInterface
{
public:
    class QNRoomListener
    {
    public:
        // The outcome of JoinRoom: 0 with the members present (this member
        // first) and their tracks, or an error code and a message.
        virtual void OnJoinResult(int code, const std::string &message, const UserInfoList &users,
                                  const TrackInfoList &tracks, bool reconnect)
                = 0;
        // This member was put out of the room.
        virtual void handleKickedOut(int reason, const std::string &byUserId,
                                     const std::string &message)
                = 0;
        virtual void handleRoomStateChanged(int state) = 0;
        virtual void handleTracksPublished(int code, const std::string &message,
                                           const TrackInfoList &tracks)
                = 0;
        virtual void handleTracksReleased(int code, const std::string &message,
                                          const TrackInfoList &tracks)
                = 0;
        virtual void handleRemoteTracksAdded(const TrackInfoList &tracks) = 0;
        virtual void handleRemoteTracksRemoved(const TrackIdList &trackIds) = 0;
        virtual void handleRemoteUserJoined(const std::string &userId, const std::string &userData)
                = 0;
        virtual void handleRemoteUserLeft(const std::string &userId, int reason) = 0;
        virtual void handleSubscribeResult(int code, const std::string &message,
                                           const TrackIdList &trackIds)
                = 0;
        virtual void handleRemoteMute(const std::string &userId, bool muted) = 0;
        virtual void handleError(int code) = 0;
        virtual ~QNRoomListener() = default;
    };

    static QNRoomInterface *ObtainRoomInterface();
    static void DestroyRoomInterface(QNRoomInterface *room);

    // Delivers the queued callbacks.
    virtual void runEventLoopOnce() = 0;
    // Returns 0 at once; the outcome comes through OnJoinResult. A repeat
    // while a join is under way or after it succeeded changes nothing.
    virtual int JoinRoom(const std::string &token, const std::string &userData) = 0;
    // Leaves the room; the others are told.
    virtual void leave() = 0;
    virtual bool joined() = 0;
    virtual void attachRoomListener(QNRoomListener *listener) = 0;
    virtual std::string roomName() = 0;
    virtual QNAudioInterface *audioInterface() = 0;
    virtual std::string userId() = 0;
    // Publishes the tracks: each gets a track id; handleTracksPublished follows.
    virtual int publish(const TrackInfoList &tracks) = 0;
    virtual int unpublish(const TrackIdList &trackIds) = 0;
    virtual int subscribe(const TrackInfoList &tracks) = 0;
    virtual int unsubscribe(const TrackIdList &trackIds) = 0;
    virtual bool localAudioMuted() = 0;
    virtual int muteLocalAudio(bool muted) = 0;

protected:
    virtual ~QNRoomInterface() = default;
};

} // namespace quinlo_v2
