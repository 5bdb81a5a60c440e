#pragma once

#include "ui_qchatmemberwidget.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

class QMiddleDataClass;
class QTimer;

// One seat of a voice room: the member seated there and the per-member
// controls (kick, playback off and on, microphone, playback volume). The
// room seats and clears members and carries out what the controls ask for.
class QChatMemberWidget : public QWidget, public Ui::QChatMemberWidget
{
    Q_OBJECT
public:
    // How long the voice and microphone buttons stay locked after a press.
    static constexpr int kButtonLockMs = 500;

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

private:
    void initMemberWidget();
    void resetSeatState();
    QString ownMemberId() const;
    void setButtonStyle(QWidget *button, bool on);
    void lockButton(QWidget *button);

    QString m_memberId;
    QString m_startTime;
    qint32 m_coinDelta = 0;
    bool m_coinChanged = false;
    QTimer *m_buttonTimer = nullptr;
    bool m_sliderPressed = false;
    bool m_playbackOff = false;
    bool m_microphoneOff = false;
    bool m_adminMuted = false;
    QMiddleDataClass *m_pMiddle = nullptr;
};
