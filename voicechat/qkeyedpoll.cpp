/*
 * Base for the timed GET polls. The timer drives SlotTimerEvent, which asks the subclass's
 * requestUrl for the current key. SlotFinished passes a reply to handleReply only when it
 * succeeded and its key still matches.
 */
#include "qkeyedpoll.h"

#include "replybounds.h"
#include "roomfetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {
constexpr char kKeyProperty[] = "pollKey";
}

QKeyedPoll::QKeyedPoll(int intervalMs, const QString &timerName, QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_manager(new QNetworkAccessManager(this))
{
    m_timer->setObjectName(timerName);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &QKeyedPoll::SlotTimerEvent);
}

QKeyedPoll::~QKeyedPoll() = default;

void QKeyedPoll::start()
{
    m_timer->start();
}

void QKeyedPoll::SlotTimerEvent()
{
    if (m_key.isEmpty() || m_pending)
        return;
    sendGetRequest(requestUrl(m_key));
}

void QKeyedPoll::sendGetRequest(const QString &url)
{
    QNetworkReply *reply = tessiva::timedGet(m_manager, QUrl(url), tessiva::ReplyKind::Json);
    // The key is stamped on the reply to catch a key that changes during the request. For example,
    // user A's reply arriving after setKey(B) is dropped.
    reply->setProperty(kKeyProperty, m_key);
    m_pending = true;
    connect(reply, &QNetworkReply::finished, this, &QKeyedPoll::SlotFinished);
}

void QKeyedPoll::SlotFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Cleared for every finished reply, failed or stale, so the next tick can ask again.
    m_pending = false;
    reply->deleteLater();
    const bool current = reply->property(kKeyProperty).toString() == m_key;
    if (reply->error() == QNetworkReply::NoError && current)
        handleReply(reply);
    reply->close();
}
