#include "qownergiftthread.h"

#include "qjsonassist.h"
#include "replyflags.h"
#include "settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
constexpr char kRoomProperty[] = "rankRoomId";
}

QOwnerGiftThread::QOwnerGiftThread(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_manager(new QNetworkAccessManager(this))
{
    m_timer->setObjectName(QStringLiteral("rankPollTimer"));
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &QOwnerGiftThread::SlotTimerEvent);
}

QOwnerGiftThread::~QOwnerGiftThread() = default;

void QOwnerGiftThread::start()
{
    m_timer->start();
}

void QOwnerGiftThread::setRoomId(const QString &roomId)
{
    m_roomId = roomId;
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

void QOwnerGiftThread::SlotTimerEvent()
{
    if (m_roomId.isEmpty() || m_pending)
        return;
    sendGetRequest(rankUrl(m_roomId));
}

void QOwnerGiftThread::sendGetRequest(const QString &url)
{
    QNetworkRequest request {QUrl(url)};
    request.setTransferTimeout(tessiva::Settings::httpTimeoutMs());
    QNetworkReply *reply = m_manager->get(request);
    reply->setProperty(kRoomProperty, m_roomId);
    m_pending = true;
    connect(reply, &QNetworkReply::finished, this, &QOwnerGiftThread::SlotFinished);
}

void QOwnerGiftThread::SlotFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    m_pending = false;
    reply->deleteLater();
    const bool current = reply->property(kRoomProperty).toString() == m_roomId;
    if (reply->error() != QNetworkReply::NoError || !current) {
        reply->close();
        return;
    }
    // The rank service answers UTF-8.
    const QString body = QString::fromUtf8(reply->readAll());
    reply->close();
    const QJsonDocument doc = QJsonAssist::documentOf(body);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("data")).isArray())
        return;
    const QJsonArray ranking = QJsonAssist::getInstance()->parseDataArray(body);
    if (ranking == m_lastRanking)
        return;
    m_lastRanking = ranking;
    emit sigChatOwnerGiftData(ranking);
}
