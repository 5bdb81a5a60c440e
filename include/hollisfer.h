#pragma once

#include "hollisfer_global.h"

#include <QList>
#include <QString>

namespace hollisfer {
class QRodIvodClass;
class QAssistHelperClass;
} // namespace hollisfer

// The platform web library as the program sees it: one process-wide object,
// reached through getInstance() and never freed. Every operation returns at
// once; the exchange runs on the event loop of the thread that created the
// library's objects, and the caller polls the reply text by request flag.
//
// Reply texts (GetWebResultByFlag): "_error_result_" for a flag that was never
// requested, "" while a request of the flag is pending (or after
// setWebResultByFlagNull), the network layer's error text after a failure
// (time-outs included) or a text saying so after an empty reply, otherwise the
// reply body decoded as local 8-bit text.
class HOLLISFER_EXPORT Hollisfer
{
public:
    // Every Hollisfer object drives the same two process-wide clients.
    Hollisfer();
    Hollisfer &operator=(const Hollisfer &other);
    Hollisfer &operator=(Hollisfer &&other);

    static Hollisfer *getInstance();

    QString GetWebResultByFlag(const int &flag);
    void setWebResultByFlagNull(const int &flag);
    // Which request the text under a flag belongs to: the serial number of the
    // flag's latest request, 0 for a flag never requested. Read right after a
    // request, it is that request's own; once the text under the flag is not
    // empty, it is that request's reply. Callers that share a flag (the room
    // robot and the PK sockets share 1004) tell their own reply by it.
    qint64 GetWebSerialByFlag(const int &flag);

    // Flag requests (flag in brackets).
    void get_info_from_url(const QString &cookie); // keeps the cookie; current user (1001)
    void check_room_id_exist(const QString &roomId); // room check (1003)
    void GetSocketInfo(const QString &roomId); // room socket address (1004)
    void setAnchorInfo(const QString &roomId); // room and anchor (1005)
    void SetAnchor_StarsTag(); // star tags of the anchor of the last 1005 reply (1006)
    void send_bind_room_request(const QString &roomId); // room with its announcement (3)
    void isRoomLinkMic_request(const QString &roomId); // live check (10000)

    // Room management in the bound room; nothing is filed. a is not used, b is
    // the offender's platform user id, c the offender's nickname.
    void banChat_user(const QString &a, const QString &b, const QString &c);
    void kickoff_user(const QString &a, const QString &b, const QString &c);

    // Picture cache: slots 0 and 1 (user's avatar and rich-level icon), 2 and
    // 3 (anchor's avatar and star icon). GetRodIvodUserInfo gives a slot's
    // local file path, "" until the picture is on disk.
    void downLoadUserInfo(const QString &avatarUrl, const QString &richLevelUrl);
    void downLoadUserInfo_anchor(const QString &avatarUrl, const QString &starIconUrl);
    QString GetRodIvodUserInfo(const int &slot);

    // Room-information batch: room ids separated by ","; each room's reply
    // body is collected, the batch ends with "1234098765678090967".
    void getAnchorImgByRoomId(const QString &roomIds);
    QList<QString> GetRodIvodUserImgAndExperience();

private:
    hollisfer::QRodIvodClass *m_pRodIvod;
    hollisfer::QAssistHelperClass *m_pAssistHelper;

    static Hollisfer *m_pHollisfer;
};
