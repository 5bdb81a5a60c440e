#pragma once

#include <QObject>
#include <QString>

class QTime;
class QTimer;

// A seat's clock: once a second it turns the member's start time ("hh:mm:ss",
// local time) into the time spent on the seat and reports it. It takes a start
// time only while it holds none, and reports nothing without one.
class QChatTimeThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    // Starts ticking at once.
    explicit QChatTimeThread(QObject *parent = nullptr);
    ~QChatTimeThread() override;

    // Taken only while no start time is held; a later one waits for
    // clearStartTime.
    void setStartTime(const QString &time);
    void clearStartTime();
    QString startTime() const { return m_startTime; }
    QTimer *tickTimer() const { return m_timer; }

    // The time on the seat at local time `now` for a member seated at `start`
    // ("hh:mm:ss"), as "hh:mm:ss". A start later in the day than `now` was on
    // the day before: the count goes on past midnight. Empty for a start time
    // that is no valid time.
    static QString elapsedText(const QString &start, const QTime &now);

signals:
    void sigShowChatTime(const QString &time);

public slots:
    void SlotTimerEvent();

private:
    QTimer *m_timer;
    QString m_startTime;
};
