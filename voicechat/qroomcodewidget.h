#pragma once

#include "ui_qroomcodewidget.h"

#include <QString>
#include <QWidget>

class Brennick;
class QCloseEvent;
class QJsonAssist;
class QMiddleDataClass;
class QTimer;

// Asks a user who joins a voice room with an entry password for that
// password and lets the chat-room service check it (room information with the
// password, flag 105). sigRoomCodeOK(2) tells the page that it was accepted.
// "取消" or closing the window abandons a check that is still running.
class QRoomCodeWidget : public QWidget, public Ui::QRoomCodeWidget
{
    Q_OBJECT
public:
    static constexpr int kRequestPollMs = 100;
    static constexpr int kRoomInfoFlag = 105;
    static constexpr int kIdle = 99999;

    explicit QRoomCodeWidget(QWidget *parent = nullptr);
    ~QRoomCodeWidget() override;

    // The room to enter; empties the password field and drops a running check.
    void setRoomId(const QString &room);
    QString roomId() const { return m_room; }
    int pendingFlag() const { return m_flag; }

signals:
    void sigRoomCodeOK(const int &kind);

public slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();
    void SlotWebTimerEvent();
    void SlotLineEditCodeReturned();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initWidget();
    void startRequest(const int &flag);
    void stopRequest();

    QMiddleDataClass *m_pMiddle;
    Brennick *m_pBrennick;
    QJsonAssist *m_pJson;
    QTimer *m_requestTimer = nullptr;
    int m_flag = kIdle;
    QString m_room;
};
