#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The room broadcasts a voice room sends its members' programs through the
// relay: each names the seated members ("user", {"roomid": id} each, in seat
// order) and carries one array of seat states. Built, sent and dropped at once.
struct RoomBroadcast
{
    QString opt = QStringLiteral("broadroom");
    QJsonArray user;

protected:
    QJsonObject withArray(const char *name, const QJsonArray &array) const
    {
        return QJsonObject{{QStringLiteral("opt"), opt},
                           {QStringLiteral("user"), user},
                           {QLatin1String(name), array}};
    }
};

// {"roomid": id, "experience": coin gain} per member whose gain changed.
struct ExperienceBroadcast : RoomBroadcast
{
    QJsonArray experience;
    QJsonObject toJson() const { return withArray("experience", experience); }
};

// {"roomid": id, "mute": 0 muted, 1 not} per member.
struct MuteBroadcast : RoomBroadcast
{
    QJsonArray quite;
    QJsonObject toJson() const { return withArray("quite", quite); }
};

// {"roomid": id, "time": "hh:mm:ss" seated since} per member.
struct TimeBroadcast : RoomBroadcast
{
    QJsonArray time;
    QJsonObject toJson() const { return withArray("time", time); }
};
