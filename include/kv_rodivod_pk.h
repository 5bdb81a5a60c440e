#pragma once

#include <QString>

namespace kv_rodivod {

// One gift of a PK room (command 601), as the PK page reads it. A plain value
// type handed across the library boundary inside a QList.
struct KV_PK_GiftModel
{
    explicit KV_PK_GiftModel(const QString &roomId = QString())
        : cmd(601), giftid(0), num(0), pvalue(0), roomid(roomId)
    { }

    QString msgKey; // "msgId" followed by "offset" (the whole text when both are empty)
    QString receivername;
    int cmd; // always 601
    int giftid;
    QString image;
    QString giftname;
    int num;
    int pvalue; // "pvalue", else "price"
    QString roomid;
    QString sendername;
    QString receiverid;
    QString receiverkgid;
    QString time; // local "hh:mm"
};

} // namespace kv_rodivod
