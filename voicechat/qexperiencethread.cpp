#include "qexperiencethread.h"

#include "qjsonassist.h"
#include "replyflags.h"
#include "settings.h"
#include "textcodec.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
constexpr char kUserProperty[] = "coinUserId";
}

QExperienceThread::QExperienceThread(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_manager(new QNetworkAccessManager(this))
{
    m_timer->setObjectName(QStringLiteral("coinPollTimer"));
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &QExperienceThread::SlotTimerEvent);
}

QExperienceThread::~QExperienceThread() = default;

void QExperienceThread::start()
{
    m_timer->start();
}

void QExperienceThread::setUserId(const QString &userId)
{
    m_userId = userId;
}

QString QExperienceThread::starInfoUrl(const QString &userId)
{
    return tessiva::Settings::platformService()
            + QStringLiteral("/VServices/RoomService.RoomService.getStarInfo/")
            + tessiva::urlValue(userId);
}

void QExperienceThread::SlotTimerEvent()
{
    if (m_userId.isEmpty() || m_pending)
        return;
    sendGetRequest(starInfoUrl(m_userId));
}

void QExperienceThread::sendGetRequest(const QString &url)
{
    QNetworkRequest request {QUrl(url)};
    request.setTransferTimeout(tessiva::Settings::httpTimeoutMs());
    QNetworkReply *reply = m_manager->get(request);
    reply->setProperty(kUserProperty, m_userId);
    m_pending = true;
    connect(reply, &QNetworkReply::finished, this, &QExperienceThread::SlotFinished);
}

void QExperienceThread::SlotFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    m_pending = false;
    reply->deleteLater();
    const bool current = reply->property(kUserProperty).toString() == m_userId;
    if (reply->error() == QNetworkReply::NoError && current) {
        const QString body
                = tessiva::fromDeclaredCharset(reply->rawHeader("Content-Type"), reply->readAll());
        emit sigUserExperience(QJsonAssist::getInstance()->parseCoinTotal(body));
    }
    reply->close();
}
