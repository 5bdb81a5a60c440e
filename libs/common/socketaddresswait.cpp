#include "socketaddresswait.h"

#include "messageview.h"

#include <QJsonObject>

namespace tessiva {

QString socketAddressRoom(const QString &reply)
{
    const QJsonValue room = jsonFromNetwork(reply.toUtf8())
                                    .object()
                                    .value(QStringLiteral("data"))
                                    .toObject()
                                    .value(QStringLiteral("roomId"));
    if (room.isString())
        return room.toString();
    if (room.isDouble())
        return QString::number(qint64(room.toDouble()));
    return QString();
}

SocketAddressWait::Step SocketAddressWait::step(const QString &reply, const QString &roomId)
{
    if (reply.isEmpty())
        return Step::Wait;
    const QString room = socketAddressRoom(reply);
    if (room.isEmpty() || room == roomId) {
        m_foreignReply.clear();
        return Step::Take;
    }
    if (reply != m_foreignReply) {
        m_foreignReply = reply;
        return Step::Wait;
    }
    m_foreignReply.clear();
    return Step::AskAgain;
}

} // namespace tessiva
