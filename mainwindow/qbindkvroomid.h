#pragma once

#include "ui_qbindkvroomid.h"
#include "windowframe.h"

#include <QString>
#include <QWidget>

class Brennick;
class Hollisfer;
class QBindRoomHelpWidget;
class QJsonAssist;
class QMiddleDataClass;
class QTimer;
class QtAssistHelperClass;

// The room binding dialog: the anchor proves a platform room his by placing a
// code in its announcement; a successful binding reports the room id.
//
// Three steps: verify the room number, get a code and put it into the room's
// public announcement, then bind. Binding reads the announcement of the room
// that was verified, and only when it holds the code this dialog generated
// does it register that room with the maker account. When the code is not
// there yet, the bind button stays locked while the platform publishes the
// changed announcement.
//
// Closing only hides the dialog: the typed texts and a pending request
// survive until it is shown again.
class QBindKVRoomId : public QWidget, public Ui::QBindKVRoomId
{
    Q_OBJECT
public:
    // Platform and maker request flags of the dialog.
    static constexpr int kIdleFlag = -1;
    static constexpr int kCheckRoomFlag = 1003;
    static constexpr int kAnnouncementFlag = 3;
    static constexpr int kBindFlag = 99;

    static constexpr int kPollIntervalMs = 100;
    static constexpr int kCountdownIntervalMs = 1000;
    // How long the bind button stays locked after the code was not found:
    // the time the platform takes to publish a changed announcement.
    static constexpr int kRetryLockSeconds = 180;
    static constexpr int kTitleBandHeight = 30;

    explicit QBindKVRoomId(QWidget *parent = nullptr);
    ~QBindKVRoomId() override;

    // The flag of the pending request (kIdleFlag when none).
    int requestFlag() const { return m_requestFlag; }
    // Seconds left of the retry lock (kRetryLockSeconds while not locked).
    int countdown() const { return m_countdown; }
    // The room id of the last successful verify ("" when none).
    QString checkedRoomId() const { return m_checkedRoomId; }
    // The code generated last ("" before the first).
    QString generatedCode() const { return m_generatedCode; }
    QBindRoomHelpWidget *helpWidget() const { return m_pHelpWidget; }

signals:
    void sigBindRoomOk(const QString &roomId);

public slots:
    void SlotTimerEvent();
    void SlotButtonTimerEvent();

private slots:
    void on_pushButton_close_clicked();
    void on_pushButton_roomid_clicked();
    void on_pushButton_code_clicked();
    void on_pushButton_bind_clicked();
    void on_pushButton_help_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initTimers();
    void onCheckRoomReply(const QString &reply);
    void onBindRoomReply(const QString &reply);
    void onBindMobileRoomReply(const QString &reply);

    // The room number in the field, trimmed; "" while the hint shows.
    QString typedRoom() const;
    // Whether the room number is usable; shows why not otherwise.
    bool acceptRoom(const QString &room);
    // Whether the code field holds the code generated last.
    bool holdsGeneratedCode() const;
    void startRequest(int flag);
    void stopRequest();
    void startRetryLock();
    void restoreBindButton();
    void remind(const QString &text);

    tessiva::WindowDrag m_drag {kTitleBandHeight};

    Hollisfer *m_pHollisfer = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    Brennick *m_pBrennick = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;
    QtAssistHelperClass *m_pHelper = nullptr;

    int m_requestFlag = kIdleFlag;
    QTimer *m_pPollTimer = nullptr;
    QTimer *m_pCountdownTimer = nullptr;
    int m_countdown = kRetryLockSeconds;
    QBindRoomHelpWidget *m_pHelpWidget = nullptr;

    // The room number sent with the pending verify.
    QString m_checkingRoom;
    // The room of the last successful verify: what was typed, and the room id
    // the platform gave for it.
    QString m_checkedText;
    QString m_checkedRoomId;
    QString m_checkedCustomId;
    // The room number as typed when bind was pressed; sigBindRoomOk carries it.
    QString m_bindingText;
    QString m_generatedCode;
};
