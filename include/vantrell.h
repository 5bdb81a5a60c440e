#pragma once

#include "kv_rodivod.h"
#include "vantrell_global.h"

#include <QList>
#include <QMap>
#include <QString>

namespace vantrell {
class SslEchoClient;
class QtPkDataManager;
} // namespace vantrell

// PK id to the platform room ids of that PK, in the order given.
typedef QMap<int, QList<QString>> PkGroupMap;

// The PK service library as the program sees it: one process-wide object,
// reached through getInstance() and never freed. It keeps one socket per PK
// room, however many PKs the room is in, and hands out the gift records that
// the rooms' sockets brought.
class VANTRELL_EXPORT Vantrell
{
public:
    static Vantrell *getInstance();

    // Follows the rooms of each given PK. A PK id given again replaces its
    // earlier rooms; PKs not named stay until they are stopped.
    void createRodIvodClient(PkGroupMap groups);
    // Stops following a PK: rooms that no other PK uses are closed.
    void stopRodIvodClient(const int &pkId);
    // Takes the gift records parsed since the last call.
    QList<kv_rodivod::KV_PK_GiftModel> GetRodIvodCmdData();

    // Found by name by the program's loader but never called. Copies share
    // the intake and the room clients.
    Vantrell(const Vantrell &other);
    Vantrell(Vantrell &&other);
    ~Vantrell();
    Vantrell &operator=(const Vantrell &other);
    Vantrell &operator=(Vantrell &&other);

private:
    Vantrell();

    QMap<QString, int> m_roomUseCount;
    QMap<QString, vantrell::SslEchoClient *> m_clients;
    PkGroupMap m_pkGroups;
    vantrell::QtPkDataManager *m_pDataManager;

    static Vantrell *m_pVantrell;
};
