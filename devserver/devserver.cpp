#include "devserver.h"

#include "chatroomservice.h"
#include "makerservice.h"
#include "demodata.h"
#include "pksocketserver.h"
#include "platform.h"
#include "roomsocketserver.h"
#include "settings.h"

#include <QUrl>

namespace devserver {

namespace {

quint16 defaultPortOf(const QString &settingName)
{
    return quint16(QUrl(tessiva::Settings::defaultValue(settingName)).port(0));
}

} // namespace

QStringList DevServer::httpSettingNames()
{
    return {QStringLiteral("MAKER_WEB"),        QStringLiteral("MAKER_API"),
            QStringLiteral("DATA_STORE"),       QStringLiteral("PLATFORM_WEB"),
            QStringLiteral("PLATFORM_SERVICE"), QStringLiteral("SOCKET_SCHEDULER"),
            QStringLiteral("PLATFORM_LOGIN"),   QStringLiteral("SOUND_SERVER"),
            QStringLiteral("TTS_SERVICE"),      QStringLiteral("HEARTBEAT")};
}

DevServer::DevServer(QObject *parent)
    : QObject(parent),
      m_pictures(new HttpServer(QStringLiteral("PICTURES"), this)),
      m_pkSockets(new PkSocketServer(this))
{
    for (const QString &name : httpSettingNames())
        m_http.insert(name, new HttpServer(name, this));

    // Services install their routes here, each on the servers it answers for.
    m_maker = new MakerService(this);
    m_chatRooms = new ChatRoomService(this, m_maker);
    m_platform = new PlatformStandIn(http(QStringLiteral("PLATFORM_WEB")),
                                     http(QStringLiteral("PLATFORM_SERVICE")),
                                     http(QStringLiteral("SOCKET_SCHEDULER")), m_pictures, this);
    m_roomSocket = new RoomSocketServer(this);
}

DevServer::~DevServer() = default;

bool DevServer::start(Ports ports, QString *error)
{
    for (auto it = m_http.cbegin(); it != m_http.cend(); ++it) {
        const quint16 port = ports == Ports::Fixed ? defaultPortOf(it.key()) : 0;
        if (!it.value()->listen(port)) {
            if (error)
                *error = QStringLiteral("%1 on port %2: %3")
                                 .arg(it.key())
                                 .arg(port)
                                 .arg(it.value()->errorString());
            stop();
            return false;
        }
    }
    if (!m_pictures->listen(ports == Ports::Fixed ? kPicturePort : 0)) {
        if (error)
            *error = QStringLiteral("PICTURES on port %1: %2")
                             .arg(kPicturePort)
                             .arg(m_pictures->errorString());
        stop();
        return false;
    }
    const quint16 pkPort = ports == Ports::Fixed ? kPkSocketPort : 0;
    if (!m_pkSockets->listen(pkPort)) {
        if (error)
            *error = QStringLiteral("PK room sockets on port %1: %2")
                             .arg(pkPort)
                             .arg(m_pkSockets->errorString());
        stop();
        return false;
    }
    for (const char *roomId : demo::kPkRoomIds)
        m_platform->setSocketHostForRoom(QString::fromLatin1(roomId), m_pkSockets->address());
    const quint16 roomPort = ports == Ports::Fixed ? kRoomSocketPort : 0;
    if (!m_roomSocket->listen(roomPort)) {
        if (error)
            *error = QStringLiteral("room socket on port %1: %2")
                             .arg(roomPort)
                             .arg(m_roomSocket->errorString());
        stop();
        return false;
    }
    return true;
}

void DevServer::stop()
{
    for (HttpServer *s : qAsConst(m_http))
        s->close();
    m_pictures->close();
    m_pkSockets->close();
    m_roomSocket->close();
}

HttpServer *DevServer::http(const QString &settingName) const
{
    return m_http.value(settingName);
}

QString DevServer::origin(const QString &settingName) const
{
    const HttpServer *s = http(settingName);
    return s ? s->origin() : QString();
}

void DevServer::applyToEnvironment() const
{
    for (auto it = m_http.cbegin(); it != m_http.cend(); ++it)
        qputenv(qPrintable(QStringLiteral("TESSIVA_") + it.key()), it.value()->origin().toUtf8());
}

} // namespace devserver
