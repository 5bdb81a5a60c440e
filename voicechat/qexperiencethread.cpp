/*
 * Specialises QKeyedPoll for a platform user id. The request goes to the user's star information
 * address. Each accepted reply is decoded by its declared charset, reduced to a coin total and
 * emitted.
 */
#include "qexperiencethread.h"

#include "qjsonassist.h"
#include "replyflags.h"
#include "settings.h"
#include "textcodec.h"

#include <QNetworkReply>

QExperienceThread::QExperienceThread(QObject *parent)
    : QKeyedPoll(kPollMs, QStringLiteral("coinPollTimer"), parent)
{
}

QString QExperienceThread::starInfoUrl(const QString &userId)
{
    return tessiva::Settings::platformService()
            + QStringLiteral("/VServices/RoomService.RoomService.getStarInfo/")
            + tessiva::urlValue(userId);
}

void QExperienceThread::handleReply(QNetworkReply *reply)
{
    const QString body
            = tessiva::fromDeclaredCharset(reply->rawHeader("Content-Type"), reply->readAll());
    emit sigUserExperience(QJsonAssist::getInstance()->parseCoinTotal(body));
}
