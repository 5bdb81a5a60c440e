#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class Brennick;
class QJsonAssist;
class QMiddleDataClass;
class QProrotocolExeThread;
class QTimer;

namespace Ui {
class QtProrotocolWidget;
}

// The protocol tab of the popularity page: asks the maker's server once, 30 s
// after it was built, for the account's popularity quota (which starts the
// companion), offers one start/stop button and shows the anchor's live state
// and the companion's state as the worker reports them.
class QtProrotocolWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kQuotaFlag = 5;
    static constexpr int kNoRequest = -1;
    static constexpr int kRequestPollMs = 100;
    static constexpr int kFirstQueryDelayMs = 30000;

    explicit QtProrotocolWidget(QWidget *parent = nullptr);
    ~QtProrotocolWidget() override;

    void setRoomId(const QString &roomId);

    QProrotocolExeThread *worker() const { return m_pExeThread; }
    bool isRunning() const { return m_bRunning; }
    int quota() const { return m_nQuota; }
    int requestFlag() const { return m_nRequestFlag; }
    bool isPolling() const;

public slots:
    void on_pushButton_exe_clicked();
    // Polls the quota reply.
    void SlotRequestTimerEvent();
    // Asks for the quota, once.
    void SlotExeRequestTimerEvent();
    // Shows a state of the worker (QProrotocolExeThread::State).
    void SlotThreadExeState(int state);

private:
    void initTimers();

    std::unique_ptr<Ui::QtProrotocolWidget> ui;
    QMiddleDataClass *m_pMiddleData = nullptr;
    Brennick *m_pBrennick = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    QProrotocolExeThread *m_pExeThread = nullptr;
    QString m_strRoomId;
    QTimer *m_pRequestTimer = nullptr;
    int m_nRequestFlag = kNoRequest;
    QTimer *m_pExeRequestTimer = nullptr;
    bool m_bRunning = false;
    int m_nQuota = -1;
};
