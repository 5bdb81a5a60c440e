#pragma once

#include <QLatin1String>
#include <QString>

// Room events as the data-service library hands them to the program: plain
// records of texts, copied by value. Every field starts as an empty (not null)
// text; numbers are held as decimal text.
namespace kv_rodivod {

// A gift (command 601).
struct KV_Gift_Model
{
    QString sendername {QLatin1String("")};
    QString senderid {QLatin1String("")};
    QString senderkgid {QLatin1String("")}; // sender's platform id
    QString receiverkgid {QLatin1String("")}; // receiver's platform id
    QString senderrichlevel {QLatin1String("")};
    QString giftid {QLatin1String("")};
    QString giftname {QLatin1String("")};
    QString image {QLatin1String("")};
    QString num {QLatin1String("")};
    QString pvalue {QLatin1String("")};
    QString time {QLatin1String("")};
    QString userLogo {QLatin1String("")}; // sender's avatar
    QString roomid {QLatin1String("")};
};

// A user entering the room (command 201). The intake never fills rodivodid
// and userid.
struct KV_RoomIn_Model
{
    QString senderid {QLatin1String("")};
    QString rodivodid {QLatin1String("")};
    QString userid {QLatin1String("")};
    QString nickname {QLatin1String("")};
    QString richlevel {QLatin1String("")};
    QString time {QLatin1String("")};
    QString wellcomes {QLatin1String("")};
    QString roomid {QLatin1String("")};
};

// A song request (command 1901).
struct KV_Sing_Model
{
    QString songName {QLatin1String("")};
    QString nickName {QLatin1String("")};
    QString userId {QLatin1String("")};
    QString rodivodId {QLatin1String("")};
    QString roomid {QLatin1String("")};
    QString level {QLatin1String("")};
};

// One gift of a PK room (command 601), as the PK page reads it. A plain value
// type handed across the library boundary inside a QList.
struct KV_PK_GiftModel
{
    explicit KV_PK_GiftModel(const QString &roomId = QLatin1String(""))
        : cmd(601), giftid(0), num(0), pvalue(0), roomid(roomId)
    { }

    QString msgKey {QLatin1String("")}; // "msgId" then "offset"; the whole text when both are empty
    QString receivername {QLatin1String("")};
    int cmd; // always 601
    int giftid;
    QString image {QLatin1String("")};
    QString giftname {QLatin1String("")};
    int num;
    int pvalue; // "pvalue", else "price"
    QString roomid;
    QString sendername {QLatin1String("")};
    QString receiverid {QLatin1String("")};
    QString receiverkgid {QLatin1String("")};
    QString time {QLatin1String("")}; // local "hh:mm"
};

} // namespace kv_rodivod
