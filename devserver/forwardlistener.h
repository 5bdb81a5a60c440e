#pragma once

#include "websocketstandin.h"

#include <QString>
#include <QStringList>

namespace devserver {

// The local listener that receives the room events the program forwards
// (FORWARD_SOCKET): it records every text frame (bounded) and answers none.
class ForwardListener : public WebSocketStandIn
{
    Q_OBJECT
public:
    explicit ForwardListener(QObject *parent = nullptr);

    // The texts received, oldest first (the most recent ones).
    QStringList texts() const;

signals:
    // One forwarded text: its "kv_key" when it is a "live_data" message.
    void forwarded(const QString &key, const QString &text);

protected:
    void handleText(QWebSocket *socket, const QString &text) override;
};

} // namespace devserver
