#pragma once

#include "makerservice.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QSignalSpy>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

// Calls of the devserver's chat-room service as the program of another
// account would make them (to open the room a test then joins, say).
namespace chatroomkit {

struct Account
{
    QString mobile;
    QString token;
    QString room;
};

// The path of the chat-room calls under the maker API's origin.
inline QString chatPath()
{
    return QString::fromLatin1(devserver::MakerService::kRobotPath) + QStringLiteral("chat/");
}

// One call (e.g. "createChatRoom") as that account; true when it answered.
inline bool call(QNetworkAccessManager &network, const QString &makerApiOrigin, const Account &a,
                 const QString &path, const QList<QPair<QString, QString>> &items,
                 int timeoutMs = 10000)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("mobile"), a.mobile);
    query.addQueryItem(QStringLiteral("token"), a.token);
    for (const auto &i : items)
        query.addQueryItem(i.first, i.second);
    QUrl url(makerApiOrigin + chatPath() + path);
    url.setQuery(query);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    return (reply->isFinished() || done.wait(timeoutMs))
            && reply->error() == QNetworkReply::NoError;
}

} // namespace chatroomkit
