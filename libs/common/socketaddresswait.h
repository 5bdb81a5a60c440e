#pragma once

#include <QString>

namespace tessiva {

// The room a socket-address reply of the platform names ("data"."roomId", a
// number written in decimal); "" when it names none, as error texts do.
QString socketAddressRoom(const QString &reply);

// One caller's wait for the socket address of its own room. Every caller of
// the platform web library reads the one reply slot of the socket-address
// flag, where only the newest request's reply is filed: the reply found there
// may be another room's. A caller takes a reply that names its room (or none);
// another room's reply it leaves for one poll, so that the room that asked
// for it can take it, and then asks again.
class SocketAddressWait
{
public:
    enum class Step {
        Wait, // nothing for this room yet: poll again
        Take, // the reply is this room's
        AskAgain, // another room's reply stays: ask for this room's again
    };

    // A new ask for the address went out.
    void restart() { m_foreignReply.clear(); }
    // What to do with the text now under the socket-address flag.
    Step step(const QString &reply, const QString &roomId);

private:
    QString m_foreignReply;
};

} // namespace tessiva
