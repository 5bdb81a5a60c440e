#pragma once

#include "ui_qchatmemberwidget.h"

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
    QTimer *m_buttonTimer = nullptr;
    bool m_sliderPressed = false;
    bool m_playbackOff = false;
    bool m_microphoneOff = false;
    bool m_adminMuted = false;
    QMiddleDataClass *m_pMiddle = nullptr;
};
