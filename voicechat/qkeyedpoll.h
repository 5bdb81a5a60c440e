#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// A poll on the GUI thread: every interval it asks one address for the
// current key (a room, a platform user) and hands each good reply on. Without
// a key it asks nothing; one request at a time; a reply that failed, or that
// belongs to an earlier key, is dropped.
class QKeyedPoll : public QObject
{
    Q_OBJECT
public:
    ~QKeyedPoll() override;

    // Starts the poll; the first request goes out one interval later.
    void start();
    bool isRequestPending() const { return m_pending; }
    QTimer *pollTimer() const { return m_timer; }

public slots:
    void SlotTimerEvent();
    void SlotFinished();

protected:
    QKeyedPoll(int intervalMs, const QString &timerName, QObject *parent);

    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    void sendGetRequest(const QString &url);

    // The address asked for a key.
    virtual QString requestUrl(const QString &key) const = 0;
    // A reply without error to the request for the current key.
    virtual void handleReply(QNetworkReply *reply) = 0;

private:
    QTimer *m_timer;
    QNetworkAccessManager *m_manager;
    QString m_key;
    bool m_pending = false;
};
