#include "vantrell.h"

#include "qtpkdatamanager.h"
#include "sslechoclient.h"

using namespace vantrell;

Vantrell *Vantrell::m_pVantrell = nullptr;

Vantrell *Vantrell::getInstance()
{
    if (!m_pVantrell)
        m_pVantrell = new Vantrell();
    return m_pVantrell;
}

Vantrell::Vantrell() : m_pDataManager(new QtPkDataManager()) { }

Vantrell::Vantrell(const Vantrell &other)
    : m_roomUseCount(other.m_roomUseCount),
      m_clients(other.m_clients),
      m_pkGroups(other.m_pkGroups),
      m_pDataManager(other.m_pDataManager)
{ }

Vantrell::Vantrell(Vantrell &&other)
    : m_roomUseCount(std::move(other.m_roomUseCount)),
      m_clients(std::move(other.m_clients)),
      m_pkGroups(std::move(other.m_pkGroups)),
      m_pDataManager(other.m_pDataManager)
{
    other.m_roomUseCount.clear();
    other.m_clients.clear();
    other.m_pkGroups.clear();
}

// The intake and the clients live for the whole process.
Vantrell::~Vantrell() = default;

Vantrell &Vantrell::operator=(const Vantrell &other)
{
    m_roomUseCount = other.m_roomUseCount;
    m_clients = other.m_clients;
    m_pkGroups = other.m_pkGroups;
    m_pDataManager = other.m_pDataManager;
    return *this;
}

Vantrell &Vantrell::operator=(Vantrell &&other)
{
    if (this == &other)
        return *this;
    m_roomUseCount = std::move(other.m_roomUseCount);
    m_clients = std::move(other.m_clients);
    m_pkGroups = std::move(other.m_pkGroups);
    m_pDataManager = other.m_pDataManager;
    other.m_roomUseCount.clear();
    other.m_clients.clear();
    other.m_pkGroups.clear();
    return *this;
}

namespace {

// The room helpers are not members, so that the library exports exactly the
// facade's operations and special members.

void countUp(QMap<QString, int> &counts, QMap<QString, SslEchoClient *> &clients,
             QtPkDataManager *intake, const QString &roomId)
{
    if (!clients.contains(roomId)) {
        auto *client = new SslEchoClient(intake);
        client->startClient(roomId);
        clients.insert(roomId, client);
        counts.insert(roomId, 1);
        return;
    }
    ++counts[roomId];
}

void countDown(QMap<QString, int> &counts, const QList<QString> &roomIds)
{
    for (const QString &roomId : roomIds) {
        auto it = counts.find(roomId);
        if (it != counts.end())
            --it.value();
    }
}

// Closes the rooms of the list that no group entry uses any more.
void closeUnused(QMap<QString, int> &counts, QMap<QString, SslEchoClient *> &clients,
                 const QList<QString> &roomIds)
{
    for (const QString &roomId : roomIds) {
        auto it = counts.find(roomId);
        if (it == counts.end() || it.value() > 0)
            continue;
        counts.erase(it);
        if (SslEchoClient *client = clients.take(roomId)) {
            client->stopClient();
            client->deleteLater();
        }
    }
}

} // namespace

void Vantrell::createRodIvodClient(PkGroupMap groups)
{
    // Groups are merged, not replaced: a PK named again gives up its earlier
    // rooms (after its new ones are counted, so a room it keeps stays open),
    // and every PK not named stays until it is stopped.
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QList<QString> earlier = m_pkGroups.value(group.key());
        for (const QString &roomId : group.value())
            countUp(m_roomUseCount, m_clients, m_pDataManager, roomId);
        countDown(m_roomUseCount, earlier);
        closeUnused(m_roomUseCount, m_clients, earlier);
        m_pkGroups.insert(group.key(), group.value());
    }
}

void Vantrell::stopRodIvodClient(const int &pkId)
{
    auto group = m_pkGroups.find(pkId);
    if (group == m_pkGroups.end())
        return;
    const QList<QString> rooms = group.value();
    m_pkGroups.erase(group);
    countDown(m_roomUseCount, rooms);
    closeUnused(m_roomUseCount, m_clients, rooms);
}

QList<kv_rodivod::KV_PK_GiftModel> Vantrell::GetRodIvodCmdData()
{
    if (!m_pDataManager)
        return {};
    return m_pDataManager->takeGiftList();
}
