#pragma once

#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>

namespace devserver {

// Realistic live-room messages as the platform pushes them on the room
// socket: user entries, gifts, admin appointments, level-ups, medals, VIP
// seats, chat (some lines with abuse keywords), song requests, and a few
// commands the assistant does not follow. Entries, gifts and song requests
// come in both the flat form and the nested form (data one level deeper).
// Every message carries a running "msgid", so no two are equal. The same
// seed gives the same stream.
class RoomMessageGenerator
{
public:
    enum Command {
        Enter = 201,
        Gift = 601,
        Admin = 321,
        LevelUp = 332,
        Medal = 333,
        VipSeat = 300103,
        Chat = 501,
        Song = 1901,
    };

    explicit RoomMessageGenerator(const QString &roomId, quint32 seed = 1);

    // The next message of the stream, a compact JSON text.
    QString next();
    // A message of one command (the form chosen at random).
    QString make(int cmd);
    QJsonObject makeObject(int cmd);

    quint64 produced() const { return m_sequence; }

    // Chat lines with abuse keywords, for the keyword monitor.
    static QStringList abuseKeywords();

private:
    QJsonObject envelope(int cmd);
    QJsonObject enter();
    QJsonObject gift();
    QJsonObject admin();
    QJsonObject levelUp();
    QJsonObject medal();
    QJsonObject vipSeat();
    QJsonObject chat();
    QJsonObject song();
    QJsonObject other();

    int pick(int size) { return int(m_rng.bounded(quint32(size))); }
    bool chance(int percent) { return int(m_rng.bounded(100u)) < percent; }
    QString nickname();
    int userId();

    QString m_roomId;
    QRandomGenerator m_rng;
    quint64 m_sequence = 0;
    qint64 m_time;
};

} // namespace devserver
