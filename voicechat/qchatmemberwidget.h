#pragma once

#include "ui_qchatmemberwidget.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QChatTimeThread;
class QExperienceThread;
class QMiddleDataClass;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One seat of a voice room: the member seated there and the per-member
// controls (kick, playback off and on, microphone, playback volume). The
// room seats and clears members and carries out what the controls ask for.
//
// Seating a member asks the platform for the member's room information
// (nickname, platform user id, avatar and star-level icon). Pictures come from
// the picture cache of the configuration location, or are fetched one after
// the other (avatar first) and cached. Every reply is handled as what it was
// asked for and only for the seating that asked: one that arrives after the
// seat was cleared or given to someone else changes nothing on the seat.
//
// The seat clock turns the relayed start time into the time on the seat. On
// the room owner's client the seat takes the start time at seating and polls
// the member's star-coin total; the gain since the first sample leaves the
// seat through getExperienceJson.
class QChatMemberWidget : public QWidget, public Ui::QChatMemberWidget
{
    Q_OBJECT
public:
    // How long the voice and microphone buttons stay locked after a press.
    static constexpr int kButtonLockMs = 500;

    // What a network request of the seat asks for.
    enum RequestCode {
        RoomInfo = 12312,
        UserLogo = 2,
        StarIcon = 3,
        NoRequest = -1, // set by every reset
        NoRequestYet = 99999,
    };

    explicit QChatMemberWidget(QWidget *parent = nullptr);
    ~QChatMemberWidget() override;

    // Seats a member; ownerFlag 1 on the room owner's client (the close
    // button shows). An empty id does nothing.
    void setChatUser(const QString &memberId, const int &ownerFlag);
    // Empties the seat; nothing on an empty seat.
    void clearChatUser();
    void hideCloseButton();
    bool isSeatEmpty() const;
    bool isChatUser(const QString &id) const;
    // The member id, empty for an empty seat and for the own seat.
    QString getOtherUserId() const;
    // The seated member ("" when empty).
    QString memberId() const { return m_memberId; }
    bool isPlaybackOff() const { return m_playbackOff; }
    bool isMicrophoneOff() const { return m_microphoneOff; }
    bool isAdminMuted() const { return m_adminMuted; }
    QString startTime() const { return m_startTime; }

    // For tests and the room: the seat's parts and its last request.
    QChatTimeThread *seatClock() const { return m_clock; }
    QExperienceThread *coinPoll() const { return m_coinPoll; }
    int requestCode() const { return m_requestCode; }
    qint64 firstCoinSample() const { return m_firstCoinSample; }
    qint32 coinDelta() const { return m_coinDelta; }
    // Requests of this seat still on their way.
    int pendingRequests() const;
    // Picture files the labels show; empty while none.
    QString shownUserLogoFile() const { return m_shownUserLogo; }
    QString shownStarIconFile() const { return m_shownStarIcon; }
    // The address of a member's room information.
    static QString roomInfoUrl(const QString &memberId);

    // State shared with the other members' programs through the relay.
    // In: values that arrived in a room broadcast.
    void setChatStartTime(const QString &time);
    void setExperienceText(const QString &text);
    // 0: the owner muted this member; anything else: not muted. On the own
    // seat the room is asked to switch the local microphone.
    void setMuteState(int mute);
    // Out: each an empty object when there is nothing to report.
    QJsonObject getRoomIdJson() const;
    QJsonObject getTimeJson() const;
    QJsonObject getMuteJson() const;
    // Reports a coin gain once: taking it clears the change mark.
    QJsonObject getExperienceJson();

signals:
    void sigkickRoomMember(const QString &memberId);
    void sigChatUserYsq(const QString &memberId, const bool &off);
    void sigChatUserMkf(const QString &memberId, const bool &muted, const int &kind);
    void sigUserVoiceNumber(const QString &memberId, const int &value);

public slots:
    void on_pushButton_close_clicked();
    void on_pushButton_voice_clicked();
    void on_pushButton_mkf_clicked();
    void SlotUserVoiceValueChanged(int value);
    void SlotSliderPressed();
    void SlotSliderReleased();
    void SlotButtonTimerEvent();
    void SlotShowChatTime(const QString &time);
    void SlotUserExperience(const qlonglong &coinTotal);
    void SlotFinished();

private:
    void initMemberWidget();
    void resetSeatState();
    // A new seating (or none): replies of the earlier one are stale.
    void beginSeating();
    void requestRoomInfo();
    void setUserImages(const QString &logoUrl, const QString &iconUrl);
    void startNextDownload();
    void showUserLogo(const QString &url, const QByteArray &bytes, bool current);
    void showStarIcon(const QString &url, const QByteArray &bytes, bool current);
    void showNoPictures();
    void showUserLogoFile(const QString &path);
    void showStarIconFile(const QString &path);
    QString ownMemberId() const;
    void setButtonStyle(QWidget *button, bool on);
    void lockButton(QWidget *button);

    QString m_memberId;
    QString m_startTime;
    qint32 m_coinDelta = 0;
    bool m_coinChanged = false;
    QTimer *m_buttonTimer = nullptr;
    qint64 m_firstCoinSample = 0;
    bool m_sliderPressed = false;
    bool m_playbackOff = false;
    bool m_microphoneOff = false;
    bool m_adminMuted = false;
    QMiddleDataClass *m_pMiddle = nullptr;
    int m_requestCode = NoRequestYet;
    QMap<int, QString> m_downloadQueue; // request code -> URL, at most one each
    QExperienceThread *m_coinPoll = nullptr; // owner's client, from the first seating on
    QChatTimeThread *m_clock = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    quint64 m_seating = 0; // counts seatings and clearings; tags every request
    QPointer<QNetworkReply> m_download; // the picture download on its way
    QString m_shownUserLogo;
    QString m_shownStarIcon;
};
