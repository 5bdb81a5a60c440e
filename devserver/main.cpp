// tessiva-devserver: every stand-in service on its fixed loopback port, with
// the demo account and the live demo room, for running the program locally.
#include "demodata.h"
#include "audioroomservice.h"
#include "devserver.h"
#include "forwardlistener.h"
#include "heartbeatservice.h"
#include "makerservice.h"
#include "pksocketserver.h"
#include "platform.h"
#include "relayserver.h"
#include "roomsocketserver.h"
#include "credentials.h"
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessiva-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Local stand-ins of Tessiva's remote services"));
    parser.addHelpOption();
    const QCommandLineOption announcement(
            QStringLiteral("announcement"),
            QStringLiteral("Public announcement of the demo room (for the room binding code)."),
            QStringLiteral("text"));
    const QCommandLineOption socketHost(
            QStringLiteral("socket-host"),
            QStringLiteral("Socket address that the socket scheduler hands out for every room."),
            QStringLiteral("host:port"));
    const QCommandLineOption signedInElsewhere(
            QStringLiteral("signed-in-elsewhere"),
            QStringLiteral(
                    "Tell the running devserver's heartbeat service (TESSIVA_HEARTBEAT) that "
                    "this account signed in elsewhere, then exit. Exit status 0 when a "
                    "signed-in session was told, 1 otherwise."),
            QStringLiteral("mobile"));
    parser.addOption(announcement);
    parser.addOption(socketHost);
    parser.addOption(signedInElsewhere);
    parser.process(app);

    if (parser.isSet(signedInElsewhere)) {
        QString message;
        const int told = devserver::HeartbeatService::requestSignInElsewhere(
                tessiva::Settings::heartbeat(), parser.value(signedInElsewhere), &message);
        QTextStream(told > 0 ? stdout : stderr) << "tessiva-devserver: " << message << '\n';
        return told > 0 ? 0 : 1;
    }

    devserver::DevServer server;
    QString error;
    if (!server.start(devserver::DevServer::Ports::Fixed, &error)) {
        QTextStream(stderr) << "tessiva-devserver: cannot listen: " << error << '\n';
        return 1;
    }

    const QString demoRoom = QString::fromUtf8(devserver::demo::kRoomId);
    if (parser.isSet(announcement))
        server.platform()->setAnnouncement(demoRoom, parser.value(announcement));
    if (parser.isSet(socketHost))
        server.platform()->setSocketHost(parser.value(socketHost));

    // Joined PK rooms see a gift now and then.
    constexpr int kPkDemoGiftMs = 2500;
    server.pkSockets()->setDemoInterval(kPkDemoGiftMs);

    QTextStream out(stdout);
    for (const QString &name : devserver::DevServer::httpSettingNames())
        out << name << '\t' << server.origin(name) << '\n';
    out << "PICTURES" << '\t' << server.pictures()->origin() << '\n';
    out << "PK_SOCKETS\tws://" << server.pkSockets()->address() << '\n';
    out << "ROOM_SOCKET\t" << server.roomSocket()->address() << '\n';
    out << "AUDIO_ROOMS\t" << server.audioRooms()->address() << '\n';
    out << "FORWARD_SOCKET\tws://" << server.forwardListener()->address() << '\n';
    out << "RELAY\t" << server.relay()->host() << ':' << server.relay()->port() << '\n';
    out << "demo account\t" << devserver::demo::kMobile << " / " << devserver::demo::kPassword
        << " (token " << devserver::demo::kMakerToken << ")\n";
    out << "guest account\t" << devserver::demo::kGuestMobile << " / "
        << devserver::demo::kGuestPassword << " (room " << devserver::demo::kGuestRoomId
        << "; scripts/run --guest)\n";
    out << "platform sign-in\t" << devserver::demo::kPlatformLoginName << " / "
        << devserver::demo::kPlatformLoginPassword << " (QQ, WeChat and account login pages)\n";
    out << "demo room\t" << devserver::demo::kRoomId
        << " (announcement: " << server.platform()->announcement(demoRoom) << ")\n";
    out.flush();

    // Each room event the robot forwards to the local listener.
    QObject::connect(server.forwardListener(), &devserver::ForwardListener::forwarded,
                     [](const QString &key, const QString &) {
                         QTextStream(stdout) << "forwarded live_data kv_key " << key << Qt::endl;
                     });

    // The voice rooms' relay: each bind and each room broadcast.
    QObject::connect(server.relay(), &devserver::RelayServer::bound, [](const QString &id) {
        QTextStream(stdout) << "relay bind\t" << id << Qt::endl;
    });
    QObject::connect(server.relay(), &devserver::RelayServer::broadcastReceived,
                     [](const QString &from, const QString &text, int reached) {
                         QTextStream(stdout) << "relay broadroom\tfrom " << from << "\tto "
                                             << reached << "\t" << text << Qt::endl;
                     });

    // The verification codes that a text message would carry.
    QObject::connect(server.maker(), &devserver::MakerService::captchaSent,
                     [](const QString &mobile, devserver::MakerService::CaptchaKind kind,
                        const QString &code) {
                         const bool registration
                                 = kind == devserver::MakerService::CaptchaKind::Registration;
                         QTextStream(stdout)
                                 << "captcha\t" << mobile << '\t' << code << " ("
                                 << (registration ? "registration" : "password reset") << ")\n";
                     });
    // What reaches the room socket: each login and each chat message.
    devserver::RoomSocketServer *roomSocket = server.roomSocket();
    QObject::connect(roomSocket, &devserver::RoomSocketServer::loggedIn, [roomSocket]() {
        const QList<devserver::RoomSocketServer::Login> logins = roomSocket->logins();
        if (logins.isEmpty())
            return;
        const QJsonObject &frame = logins.last().frame;
        QTextStream(stdout) << "room login\t" << logins.last().roomId << "\tplatform user "
                            << frame.value(QStringLiteral("rodivodid")).toInt() << "\ttoken "
                            << tessiva::maskCredential(
                                       frame.value(QStringLiteral("token")).toString())
                            << "\tsocket token "
                            << tessiva::maskCredential(
                                       frame.value(QStringLiteral("soctoken")).toString())
                            << '\n';
    });
    QObject::connect(roomSocket, &devserver::RoomSocketServer::chatReceived, [roomSocket]() {
        const QList<devserver::RoomSocketServer::ChatMessage> chat = roomSocket->chatMessages();
        if (chat.isEmpty())
            return;
        const QJsonObject &frame = chat.last().frame;
        const QJsonValue receiver = frame.value(QStringLiteral("receiverid"));
        const QString to = receiver.isString() ? receiver.toString()
                                               : QString::number(receiver.toVariant().toLongLong());
        const bool secret = frame.value(QStringLiteral("issecrect")).toVariant().toInt() == 1;
        QTextStream(stdout) << "room chat\t" << chat.last().roomId << "\t"
                            << (to == QLatin1String("0") ? QStringLiteral("public screen")
                                                         : QStringLiteral("to %1%2").arg(
                                                                   to, secret ? QStringLiteral(" (private)")
                                                                              : QString()))
                            << "\t" << frame.value(QStringLiteral("chatmsg")).toString() << '\n';
    });
    // Each mute and kick the platform receives.
    QObject::connect(server.platform(), &devserver::PlatformStandIn::roomManaged,
                     [](const devserver::RoomManageRequest &r) {
                         QTextStream(stdout)
                                 << (r.action == QLatin1String("banChat") ? "mute" : "kick")
                                 << "	room " << r.roomId << "	user " << r.targetUserId << "	"
                                 << r.nickname << "	by " << (r.byUserId.isEmpty() ? QStringLiteral("?") : r.byUserId)
                                 << '\n';
                     });
    return app.exec();
}
