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

void SocketAddressWait::asked(qint64 serial)
{
    m_serial = serial;
    m_foreignSerial = 0;
    ++m_asks;
}

SocketAddressWait::Step SocketAddressWait::step(const QString &reply, qint64 serial)
{
    if (serial == m_serial)
        return reply.isEmpty() ? Step::Wait : Step::Take;
    // Another caller asked after this one: this ask's reply is never filed.
    // That caller's ask is not overtaken while it is pending, and its reply
    // stays for one poll.
    if (reply.isEmpty() || serial != m_foreignSerial) {
        m_foreignSerial = reply.isEmpty() ? 0 : serial;
        return Step::Wait;
    }
    m_foreignSerial = 0;
    return m_asks < kMaxAsks ? Step::AskAgain : Step::GiveUp;
}

} // namespace tessiva
