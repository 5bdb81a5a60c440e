#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QTimer;

// A seat's coin poll on the room owner's client: every kPollMs it reads the
// star-coin total of the seated member (by platform user id) from the
// platform's star information and reports it. Without a user id it asks
// nothing. One request at a time; a reply that belongs to an earlier user id,
// or failed, reports nothing.
class QExperienceThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 10000;

    explicit QExperienceThread(QObject *parent = nullptr);
    ~QExperienceThread() override;

    // Starts the poll; the first request goes out one interval later.
    void start();
    void setUserId(const QString &userId);
    QString userId() const { return m_userId; }
    bool isRequestPending() const { return m_pending; }
    QTimer *pollTimer() const { return m_timer; }

    // The star information address of a platform user.
    static QString starInfoUrl(const QString &userId);

    void sendGetRequest(const QString &url);

signals:
    void sigUserExperience(const qlonglong &coinTotal);

public slots:
    void SlotTimerEvent();
    void SlotFinished();

private:
    QTimer *m_timer;
    QNetworkAccessManager *m_manager;
    QString m_userId;
    bool m_pending = false;
};
