/*
 * Records the room events the program forwards: the frames kept by the WebSocketStandIn base are
 * read back as texts, and each incoming text has its data.kv_key pulled out and emitted with the
 * raw text.
 */
#include "forwardlistener.h"

#include "messageview.h"

#include <QJsonObject>

namespace devserver {

ForwardListener::ForwardListener(QObject *parent)
    : WebSocketStandIn(QStringLiteral("forwarding listener"), parent)
{
}

QStringList ForwardListener::texts() const
{
    QStringList all;
    for (const Frame &frame : received())
        all << frame.text;
    return all;
}

void ForwardListener::handleText(QWebSocket *socket, const QString &text)
{
    Q_UNUSED(socket);
    // A message without data.kv_key still emits forwarded, with an empty key.
    const QJsonObject message = tessiva::jsonFromNetwork(text.toUtf8()).object();
    const QString key = message.value(QStringLiteral("data"))
                                .toObject()
                                .value(QStringLiteral("kv_key"))
                                .toString();
    emit forwarded(key, text);
}

} // namespace devserver
