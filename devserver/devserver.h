#pragma once

#include "httpserver.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

namespace devserver {

class AudioRoomService;
class ChatRoomService;
class ForwardListener;
class HeartbeatService;
class PlatformLoginPages;
class MakerService;
class PkSocketServer;
class RelayServer;
class RoomSocketServer;
class SoundServer;

// Fixed loopback ports of the stand-ins that are not client settings: the
// addresses handed out in replies.
constexpr quint16 kRoomSocketPort = 18093;
constexpr quint16 kPkSocketPort = 18094;
constexpr quint16 kPicturePort = 18095;
constexpr quint16 kAudioRoomPort = 18096;

class PlatformStandIn;

// All loopback stand-ins of the remote services in one object. Tests run it
// in-process on ephemeral ports; tessiva-devserver runs it on the fixed default
// ports that the program's settings point at.
//
// Each HTTP origin that the program reads from a setting gets a server of its
// own, named by that setting (MAKER_WEB, MAKER_API, DATA_STORE, ...). Services
// install their routes on the servers they answer for.
//
// Room socket controls for tests and the run script, on the platform service
// host (beside PUT /_devserver/rooms/<id>/announcement and .../live):
//   POST /_devserver/rooms/<room id>/push   body: one room message (UTF-8),
//        sent to every client logged in to the room
//   POST /_devserver/rooms/<room id>/drop   cuts those clients' connections
// Relay controls on the maker API host: /_devserver/relay/... (RelayServer).
class DevServer : public QObject
{
    Q_OBJECT
public:
    enum class Ports { Ephemeral, Fixed };

    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    bool start(Ports ports = Ports::Ephemeral, QString *error = nullptr);
    void stop();

    // Names of the settings served by an HTTP stand-in.
    static QStringList httpSettingNames();

    HttpServer *http(const QString &settingName) const;
    QString origin(const QString &settingName) const;

    // The services, for tests to look at and steer.
    MakerService *maker() const { return m_maker; }
    ChatRoomService *chatRooms() const { return m_chatRooms; }
    // The real-time audio rooms on AUDIO_ROOMS (kAudioRoomPort in Fixed mode).
    AudioRoomService *audioRooms() const { return m_audioRooms; }
    // The session heartbeat on HEARTBEAT.
    HeartbeatService *heartbeat() const { return m_heartbeat; }
    // The picture host: most of its addresses come in the platform's
    // replies; the static pictures are read from PLATFORM_PICTURES. On
    // kPicturePort in Fixed mode. Two of its addresses answer without end,
    // for trying what a client does with such a server: GET
    // kEndlessPicturePath<name> sends a body as fast as it is taken,
    // kTricklePicturePath<name> one byte every kTrickleIntervalMs.
    HttpServer *pictures() const { return m_pictures; }
    static constexpr char kEndlessPicturePath[] = "/_devserver/endless/";
    static constexpr char kTricklePicturePath[] = "/_devserver/trickle/";
    static constexpr int kTrickleIntervalMs = 100;

    PlatformStandIn *platform() const { return m_platform; }
    // The platform's login pages on PLATFORM_LOGIN.
    PlatformLoginPages *loginPages() const { return m_loginPages; }
    // The PK room sockets (kPkSocketPort in Fixed mode). They also serve the
    // PK joins that reach the room socket.
    PkSocketServer *pkSockets() const { return m_pkSockets; }
    // The platform's live-room socket (websocket); its address() is what the
    // socket scheduler hands out for every room, PK rooms included.
    RoomSocketServer *roomSocket() const { return m_roomSocket; }
    // The sound board's catalogue files on SOUND_SERVER (GET /audio/...).
    SoundServer *sounds() const { return m_sounds; }
    // The local forwarding listener (FORWARD_SOCKET): records the room events
    // the robot forwards.
    ForwardListener *forwardListener() const { return m_forward; }
    // The voice rooms' relay server (RELAY_HOST, RELAY_PORT).
    RelayServer *relay() const { return m_relay; }

    // Every setting that points the program at these servers, as environment
    // variable (TESSIVA_<NAME>) and value, in the order of the settings list:
    // the HTTP origins, the picture host, the download, help and extension
    // addresses, the sockets and the relay.
    QList<QPair<QString, QString>> settingValues() const;

    // Points the settings of this process (TESSIVA_<NAME>) at these servers:
    // every one of settingValues().
    void applyToEnvironment() const;

private:
    void installRoomSocketControls(HttpServer *service);
    void installEndlessReplies(HttpServer *service);

    QMap<QString, HttpServer *> m_http;
    MakerService *m_maker = nullptr;
    ChatRoomService *m_chatRooms = nullptr;
    AudioRoomService *m_audioRooms = nullptr;
    HeartbeatService *m_heartbeat = nullptr;
    HttpServer *m_pictures;
    PlatformStandIn *m_platform;
    PlatformLoginPages *m_loginPages;
    PkSocketServer *m_pkSockets;
    RoomSocketServer *m_roomSocket;
    SoundServer *m_sounds;
    ForwardListener *m_forward;
    RelayServer *m_relay;
};

} // namespace devserver
