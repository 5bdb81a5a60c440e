#include "devserver.h"

#include "audioroomservice.h"
#include "chatroomservice.h"
#include "forwardlistener.h"
#include "heartbeatservice.h"
#include "helppage.h"
#include "loginpages.h"
#include "makerservice.h"
#include "pksocketserver.h"
#include "platform.h"
#include "relayserver.h"
#include "roomsocketserver.h"
#include "settings.h"
#include "soundserver.h"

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
            QStringLiteral("HEARTBEAT")};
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
    m_audioRooms = new AudioRoomService(this);
    // Takes m_maker, so MakerService must be created first; the audio rooms are reached later
    // through this server when requests arrive.
    m_chatRooms = new ChatRoomService(this, m_maker);
    m_heartbeat = new HeartbeatService(this);
    m_platform = new PlatformStandIn(http(QStringLiteral("PLATFORM_WEB")),
                                     http(QStringLiteral("PLATFORM_SERVICE")),
                                     http(QStringLiteral("SOCKET_SCHEDULER")), m_pictures, this);
    m_loginPages = new PlatformLoginPages(http(QStringLiteral("PLATFORM_LOGIN")), m_platform, this);
    installHelpPage(http(QStringLiteral("MAKER_WEB")));
    m_roomSocket = new RoomSocketServer(this);
    // One socket service on the platform serves the room robot and the PK
    // clients: each stand-in hands the other's clients over.
    m_roomSocket->addPeer(m_pkSockets);
    // The link goes both ways: each socket server has the other as a peer.
    m_pkSockets->addPeer(m_roomSocket);
    installRoomSocketControls(http(QStringLiteral("PLATFORM_SERVICE")));
    installEndlessReplies(m_pictures);
    m_sounds = new SoundServer(http(QStringLiteral("SOUND_SERVER")), this);
    m_forward = new ForwardListener(this);
    m_relay = new RelayServer(this);
    m_relay->installControls(http(QStringLiteral("MAKER_API")));
}

void DevServer::installRoomSocketControls(HttpServer *service)
{
    // Static, so the route lambda can use the prefix without capturing it.
    static const QString prefix = QStringLiteral("/_devserver/rooms/");
    service->routePrefix("POST", prefix, [this](const HttpRequest &request) {
        // "/_devserver/rooms/100001/push" leaves "100001/push", split into the room id and the
        // action; any other shape gets 404.
        const QStringList parts = request.path.mid(prefix.size()).split(QLatin1Char('/'));
        if (parts.size() != 2 || parts.at(0).isEmpty())
            return HttpResponse::error(404);
        const QString &roomId = parts.at(0);
        if (parts.at(1) == QLatin1String("push")) {
            const QString message = QString::fromUtf8(request.body);
            // Bodies that are empty or whitespace only are refused with 400.
            if (message.trimmed().isEmpty())
                return HttpResponse::error(400, "a room message is expected\n");
            // The reply reports how many clients the message reached.
            const int reached = m_roomSocket->pushToRoom(roomId, message);
            return HttpResponse::text(QByteArray("pushed to ") + QByteArray::number(reached)
                                      + " client(s)\n");
        }
        if (parts.at(1) == QLatin1String("drop")) {
            // dropRoom returns how many clients were cut off, which the reply reports.
            const int cut = m_roomSocket->dropRoom(roomId);
            return HttpResponse::text(QByteArray("dropped ") + QByteArray::number(cut)
                                      + " client(s)\n");
        }
        return HttpResponse::error(404);
    });
}

void DevServer::installEndlessReplies(HttpServer *service)
{
    // Both routes match by prefix on the pictures server: one body never ends, the other arrives
    // in pieces every kTrickleIntervalMs.
    service->routePrefix("GET", QLatin1String(kEndlessPicturePath), [](const HttpRequest &) {
        return HttpResponse::endlessBody("image/png");
    });
    service->routePrefix("GET", QLatin1String(kTricklePicturePath), [](const HttpRequest &) {
        return HttpResponse::trickle(kTrickleIntervalMs, "image/png");
    });
}

DevServer::~DevServer() = default;

bool DevServer::start(Ports ports, QString *error)
{
    const bool fixed = ports == Ports::Fixed;
    // Listens on the fixed port or an ephemeral one; stops everything and
    // names the stand-in on failure.
    const auto listen = [&](auto *server, const QString &name, quint16 fixedPort) {
        const quint16 port = fixed ? fixedPort : 0;
        if (server->listen(port))
            return true;
        if (error)
            *error = QStringLiteral("%1 on port %2: %3")
                             .arg(name)
                             .arg(port)
                             .arg(server->errorString());
        // stop closes every server, including those not started yet, so a failure leaves nothing
        // listening.
        stop();
        return false;
    };

    for (auto it = m_http.cbegin(); it != m_http.cend(); ++it) {
        if (!listen(it.value(), it.key(), defaultPortOf(it.key())))
            return false;
    }
    // Evaluation stops at the first failure, and by then listen has already called stop.
    if (!listen(m_pictures, QStringLiteral("PICTURES"), kPicturePort)
        || !listen(m_pkSockets, QStringLiteral("PK room sockets"), kPkSocketPort)
        || !listen(m_roomSocket, QStringLiteral("room socket"), kRoomSocketPort)
        || !listen(m_audioRooms, QStringLiteral("AUDIO_ROOMS"), kAudioRoomPort)
        || !listen(m_forward, QStringLiteral("forwarding listener"),
                   defaultPortOf(QStringLiteral("FORWARD_SOCKET")))
        || !listen(m_relay, QStringLiteral("RELAY_PORT"),
                   quint16(tessiva::Settings::defaultValue(QStringLiteral("RELAY_PORT")).toUInt())))
        return false;

    // The scheduler hands out the room socket where it really listens, for
    // every room: PK joins reaching it are served by the PK room sockets.
    m_platform->setSocketHost(m_roomSocket->address());
    return true;
}

void DevServer::stop()
{
    for (HttpServer *s : qAsConst(m_http))
        s->close();
    m_pictures->close();
    m_pkSockets->close();
    m_roomSocket->close();
    m_audioRooms->close();
    m_forward->close();
    m_relay->close();
}

HttpServer *DevServer::http(const QString &settingName) const
{
    // Unknown names give nullptr, and origin then returns an empty string.
    return m_http.value(settingName);
}

QString DevServer::origin(const QString &settingName) const
{
    const HttpServer *s = http(settingName);
    return s ? s->origin() : QString();
}

QList<QPair<QString, QString>> DevServer::settingValues() const
{
    const QString web = origin(QStringLiteral("MAKER_WEB"));
    QMap<QString, QString> values;
    for (auto it = m_http.cbegin(); it != m_http.cend(); ++it)
        values.insert(it.key(), it.value()->origin());
    values.insert(QStringLiteral("PLATFORM_PICTURES"), m_pictures->origin());
    values.insert(QStringLiteral("AUDIO_ROOMS"), m_audioRooms->address());
    values.insert(QStringLiteral("FORWARD_SOCKET"), QStringLiteral("ws://") + m_forward->address());
    values.insert(QStringLiteral("RELAY_HOST"), m_relay->host());
    values.insert(QStringLiteral("RELAY_PORT"), QString::number(m_relay->port()));
    values.insert(QStringLiteral("DOWNLOAD_PAGE"), web + QLatin1String(kDownloadPagePath));
    values.insert(QStringLiteral("HELP_PAGE"), web + QLatin1String(kHelpPagePath));
    values.insert(QStringLiteral("EXTENSION_URL"), web + QLatin1String(kExtensionPath));

    // In the order the program's settings list them.
    QList<QPair<QString, QString>> settings;
    for (const QString &name : tessiva::Settings::names()) {
        if (values.contains(name))
            settings.append({QStringLiteral("TESSIVA_") + name, values.value(name)});
    }
    return settings;
}

void DevServer::applyToEnvironment() const
{
    // Sets each variable in this process's environment, which processes started afterwards
    // inherit; call it after start so that the ports are the bound ones.
    for (const auto &setting : settingValues())
        qputenv(qPrintable(setting.first), setting.second.toUtf8());
}

} // namespace devserver
