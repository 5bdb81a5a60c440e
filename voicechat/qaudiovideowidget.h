#pragma once

#include "ui_qaudiovideowidget.h"

#include <QJsonArray>
#include <QString>
#include <QWidget>

class Brennick;
class QJsonAssist;
class QMiddleDataClass;
class QNetWrokThread;
class QOwnerGiftThread;
class QRoomCodeWidget;
class QShowEvent;
class QTimer;

// Page 9 of the main window: the entry to the voice chat rooms. The user
// creates a room of his own (named by his bound room id, with or without an
// entry password), joins another user's room by its name, changes his own
// room's password while in it, picks microphone and speaker and leaves.
// Beside the room it shows the room's gift ranking and, in the user's own
// room, the network delay.
//
// The chat-room requests go through QMiddleDataClass; their replies are
// polled by flag, one request at a time. Everything runs on the GUI thread.
class QAudioVideoWidget : public QWidget, public Ui::QAudioVideoWidget
{
    Q_OBJECT
public:
    static constexpr int kRequestPollMs = 100;
    static constexpr int kIdle = 99999;
    // Chat-room flags.
    static constexpr int kCreateFlag = 100;
    static constexpr int kJoinTokenFlag = 101;
    static constexpr int kOwnTokenFlag = 102;
    static constexpr int kPasswordFlag = 103;
    static constexpr int kMembersFlag = 104;
    static constexpr int kRoomInfoFlag = 105;
    // Delay above this shows the red mark.
    static constexpr int kGoodDelayMs = 300;
    // Size of a ranking row in the list.
    static constexpr int kRankRowWidth = 380;
    static constexpr int kRankRowHeight = 45;

    explicit QAudioVideoWidget(QWidget *parent = nullptr);
    ~QAudioVideoWidget() override;

    QWidget *findRankItemWidget(const int &index);
    QWidget *getRankItemWidget(const int &index);

    int pendingFlag() const { return m_flag; }
    int needPassword() const { return m_needPassword; }
    QRoomCodeWidget *roomCodeWidget() const { return m_pRoomCodeWidget; }
    QNetWrokThread *netWorkThread() const { return m_pNetWrokThread; }
    QOwnerGiftThread *ownerGiftThread() const { return m_pOwnerGiftThread; }

public slots:
    void on_pushButton_join_room_clicked();
    void on_pushButton_code_ok_clicked();
    void on_pushButton_create_ok_clicked();
    void on_pushButton_end_clicked();
    void SlotComboBoxMkfCurrentIndexChanged(int index);
    void SlotComboBoxYsqCurrentIndexChanged(int index);
    void SlotCreateCheckstateChanged(int state);
    void SlotChatOwnerCurrentRankData(const QJsonArray &ranking);
    void SlotLineEditCodeReturned();
    void SlotLineEditJoinRoomReturned();
    void SlotAddDevice_mkf(const QString &name);
    void SlotAddDevice_ysq(const QString &name);
    void SlotChatRoomOwnerLeave();
    void SlotWebTimerEvent();
    void SlotChatKickUser();
    void SlotUserInRoomCodeOk(const int &kind = 1);
    void SlotShowChatWidget();
    void SlotShowNetWorkState(const int &ms);
    // The voice room gave up entering: tell the user and go back.
    void SlotChatJoinFailed(const int &code);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initPage();
    void startRequest(const int &flag);
    void stopRequest();
    void showJoinedRoom(const QString &room, const QString &token);
    void showOwnRoom(const QString &room, const QString &token);
    void showRankingOf(const QString &room);
    void refreshOwnRoomName();
    QString ownRoomId() const;
    void onRoomInfoReply(const QString &reply);
    void onMembersReply(const QString &reply);
    void onPasswordReply(const QString &reply);
    // A request the service failed: its message when it gave one, else the
    // network-error text.
    void remindFailure(const QString &msg);
    void leave();
    // Back to page_first, out of the room (no question asked).
    void leaveToFirstPage();

    QTimer *m_requestTimer = nullptr;
    int m_flag = kIdle;
    QMiddleDataClass *m_pMiddle = nullptr;
    QJsonAssist *m_pJson = nullptr;
    Brennick *m_pBrennick = nullptr;
    QNetWrokThread *m_pNetWrokThread = nullptr;
    QOwnerGiftThread *m_pOwnerGiftThread = nullptr;
    QRoomCodeWidget *m_pRoomCodeWidget = nullptr;
    int m_needPassword = 2;
    // The room the running join checks, from the click to the token; the
    // own room the running create made.
    QString m_joinRoom;
    QString m_createRoom;
    // The room whose ranking the list shows.
    QString m_rankRoom;
    // The own room's password as sent with the pending create or change, and
    // as the service holds it (mode 1 with a password, 2 without).
    int m_sentNeedPassword = 2;
    QString m_sentPassword;
    int m_heldNeedPassword = 2;
    QString m_heldPassword;
};
