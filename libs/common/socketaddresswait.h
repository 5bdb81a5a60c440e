#pragma once

#include <QString>

namespace tessiva {

// The room a socket-address reply of the platform names ("data"."roomId", a
// number written in decimal); "" when it names none, as error texts do.
QString socketAddressRoom(const QString &reply);

// One caller's wait for the answer to its own ask for a socket address. The
// room robot and every PK room socket ask under the one flag of the platform
// web library, where only the newest ask's reply is filed, together with that
// ask's serial number. A caller takes the reply of its own ask, whatever it
// says (an error, another room id: a platform may answer a room's short
// number with its room id). When a newer ask of another caller has overtaken
// its own, its own reply never comes: it waits while that ask is pending,
// leaves that reply for one poll, so that the caller who asked can take it,
// and then asks again. A round of asks (a start, a reconnect, a retry after a
// pause) asks at most kMaxAsks times.
class SocketAddressWait
{
public:
    static constexpr int kMaxAsks = 4;

    enum class Step {
        Wait, // nothing of this caller's yet: poll again
        Take, // the reply is the answer to this caller's ask
        AskAgain, // another caller's reply stayed a poll: ask again
        GiveUp, // as AskAgain, but this round has asked kMaxAsks times
    };

    // A new round of asks begins.
    void restart() { m_asks = 0; }
    // An ask went out; `serial` is the one the library gave it.
    void asked(qint64 serial);
    // What to do with the text now under the flag and the serial filed with it.
    Step step(const QString &reply, qint64 serial);

    int asks() const { return m_asks; }

private:
    qint64 m_serial = 0; // of this caller's latest ask
    qint64 m_foreignSerial = 0; // another's reply seen at the last poll
    int m_asks = 0; // of this round
};

} // namespace tessiva
