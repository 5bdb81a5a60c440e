#pragma once

#include "quinlo.h"
#include "ui_qchatingwidget.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QClientSocketObject;
class QJsonAssist;
class QMiddleDataClass;
class QTimer;

// The voice room: enters the audio room with the room's token, publishes the
// microphone, subscribes the other members' audio, seats the members in six
// seats and carries out the seats' controls. It also lists the audio devices
// for the page and switches the recording and playout device.
class QChatingWidget : public QWidget,
                       public Ui::QChatingWidget,
                       public quinlo_v2::QNRoomInterface::QNRoomListener,
                       public quinlo_v2::QNAudioInterface::QNAudioListener
{
    Q_OBJECT
public:
    static constexpr int kSdkPumpMs = 10;
    static constexpr int kJoinRetryMs = 1000;
    static constexpr int kRelayMs = 1000;
    // A join that has not succeeded after this many attempts is given up.
    static constexpr int kMaxJoinAttempts = 30;
    // The audio service's refusal of the token: no point in trying again.
    static constexpr int kJoinRefused = 10022;
    static constexpr int kJoining = 102;
    static constexpr int kIdle = 99999;

    explicit QChatingWidget(QWidget *parent = nullptr);
    ~QChatingWidget() override;

    // Starts entering the room; sigShowChatWidget follows once inside.
    void setRoom(const QString &ownerId, const QString &token);
    void leaveRoom();
    QString getRoomOwnerId() const { return ownerId; }

    void loadAudioDevices();
    void selectRecordingDevice(int index);
    void selectPlayoutDevice(int index);

    // The six seats in seat order.
    QList<QChatMemberWidget *> seats() const;
    int joinAttempts() const { return m_joinAttempts; }
    int remoteTrackCount() const { return remoteTracks.size(); }
    int ownTrackCount() const { return ownTracks.size(); }
    QStringList playbackOffList() const { return playbackOffUsers; }

    // The seats' state to the other members' programs through the relay:
    // kind 2 (after seating) sends the start times, the owner's mutes and the
    // coin gains, any other kind only the coin gains; a message with nothing
    // to report is not sent.
    void broadcastSeats(int kind);
    // A message from the relay, read and matched to this client's seats.
    struct RelayMessage
    {
        enum Kind { Ignored, Quiet, Broadroom };
        Kind kind = Ignored;
        int quietData = 0; // Quiet: 1 unmutes the own microphone
        QVector<QPair<QChatMemberWidget *, QString>> times;
        QVector<QPair<QChatMemberWidget *, int>> experiences;
        QVector<QPair<QChatMemberWidget *, int>> mutes;
    };
    // Reads one message: its JSON and the seats its entries name (entries of
    // members seated elsewhere are left out). Changes nothing.
    RelayMessage readRelayMessage(const QString &text) const;
    // What SlotSocketReceiveData does with a message read.
    void applyRelayMessage(const RelayMessage &message);

    // The relay client this room talks through (the process-wide one unless
    // a test gives another).
    void setRelayClient(QClientSocketObject *client);
    QJsonArray buildUserArray() const;
    QJsonArray buildExperienceArray() const;
    QJsonArray buildTimeArray() const;
    QJsonArray buildMuteArray() const;

    // Room listener.
    void OnJoinResult(int code, const std::string &message,
                      const quinlo_v2::UserInfoList &users,
                      const quinlo_v2::TrackInfoList &tracks, bool reconnect) override;
    void handleKickedOut(int reason, const std::string &byUserId,
                         const std::string &message) override;
    void handleRoomStateChanged(int state) override;
    void handleTracksPublished(int code, const std::string &message,
                               const quinlo_v2::TrackInfoList &tracks) override;
    void handleTracksReleased(int code, const std::string &message,
                              const quinlo_v2::TrackInfoList &tracks) override;
    void handleRemoteTracksAdded(const quinlo_v2::TrackInfoList &tracks) override;
    void handleRemoteTracksRemoved(const quinlo_v2::TrackIdList &trackIds) override;
    void handleRemoteUserJoined(const std::string &userId, const std::string &userData) override;
    void handleRemoteUserLeft(const std::string &userId, int reason) override;
    void handleSubscribeResult(int code, const std::string &message,
                               const quinlo_v2::TrackIdList &trackIds) override;
    void handleRemoteMute(const std::string &userId, bool muted) override;
    void handleError(int code) override;
    // Audio listener.
    void handleAudioFrame(const void *samples, int bitsPerSample, int sampleRate, int channels,
                          int frames, const std::string &userId) override;
    void handleAudioLevel(const std::string &userId, int level) override;

signals:
    void sigChatUserVoiceNumber(const QString &memberId, const int &value);
    void sigAddDevice_mkf(const QString &name);
    void sigAddDevice_ysq(const QString &name);
    void sigChatRoomOwnerLeave();
    void sigChatKickUser();
    void sigShowChatWidget();
    // Entering the room was given up (refused, or too many attempts).
    void sigJoinFailed(const int &code);

public slots:
    void SlotkickRoomMember(const QString &memberId);
    void SlotChatUserYsq(const QString &memberId, const bool &off);
    void SlotChatUserMkf(const QString &memberId, const bool &muted, const int &kind);
    void SlotChatUserVoiceNumber(const QString &memberId, const int &value);
    void SlotSdkTimerEvent();
    void SlotSocketReceiveData(const QString &data);
    void SlotSocketTimerEvent();
    void SlotRoomInTimerEvent();

private:
    QString ownMemberId() const;
    void seatMembers(const QStringList &ids);
    QChatMemberWidget *seatOf(const QString &id) const;
    QChatMemberWidget *firstEmptyGuestSeat() const;
    void publishMicrophone();
    void unpublishOwnTracks();
    void releaseTracks(QList<quinlo_v2::QNTrackInfo *> &list);
    void giveUpJoin(int code);
    void loadDevices(int type);

    QMiddleDataClass *m_pMiddle = nullptr;
    QJsonAssist *m_pJson = nullptr;
    QString rtcToken;
    QString ownerId;
    QPointer<QClientSocketObject> m_relay;
    QTimer *sdkTimer = nullptr;
    QTimer *relayTimer = nullptr;
    QTimer *joinRetryTimer = nullptr;
    int joinState = kIdle;
    QRecursiveMutex trackMutex;
    QList<quinlo_v2::QNTrackInfo *> remoteTracks;
    QStringList playbackOffUsers;
    QList<quinlo_v2::QNTrackInfo *> ownTracks;
    quinlo_v2::QNRoomInterface *room = nullptr;
    quinlo_v2::QNAudioInterface *audio = nullptr;
    QMap<int, quinlo_v2::AudioDeviceEntry> recordingDevices;
    QMap<int, quinlo_v2::AudioDeviceEntry> playoutDevices;
    bool isRoomOwner = false;
    int m_joinAttempts = 0;
    int m_lastJoinCode = -1;
};
