/*
 * Polls a room's gift ranking through QKeyedPoll and emits the ranking only when its data array
 * differs from the last one emitted. Setting a different non-empty room clears the remembered
 * ranking.
 */
#include "qownergiftthread.h"

#include "qjsonassist.h"
#include "replyflags.h"
#include "settings.h"

#include <QJsonObject>
#include <QNetworkReply>

QOwnerGiftThread::QOwnerGiftThread(QObject *parent)
    : QKeyedPoll(kPollMs, QStringLiteral("rankPollTimer"), parent)
{
}

void QOwnerGiftThread::setRoomId(const QString &roomId)
{
    setKey(roomId);
    // An empty id only stops the requests and keeps the remembered ranking. Returning to the same
    // room therefore emits nothing while its ranking is unchanged.
    if (!roomId.isEmpty() && roomId != m_rankedRoom) {
        m_rankedRoom = roomId;
        m_lastRanking = QJsonArray();
    }
}

QString QOwnerGiftThread::rankUrl(const QString &roomId)
{
    return tessiva::Settings::platformService()
            + QStringLiteral("/fx-rank-service/web/rank/getCurrentRank.json?roomId=")
            + tessiva::urlValue(roomId) + QStringLiteral("&_v=7.0.0&_p=101");
}

void QOwnerGiftThread::handleReply(QNetworkReply *reply)
{
    // The rank service answers UTF-8.
    QJsonObject o;
    if (!QJsonAssist::objectOf(QString::fromUtf8(reply->readAll()), o))
        return;
    const QJsonValue data = o.value(QStringLiteral("data"));
    if (!data.isArray())
        return;
    const QJsonArray ranking = data.toArray();
    // An equal array emits nothing, so unchanged rankings are not passed on every kPollMs.
    if (ranking == m_lastRanking)
        return;
    m_lastRanking = ranking;
    emit sigChatOwnerGiftData(ranking);
}
