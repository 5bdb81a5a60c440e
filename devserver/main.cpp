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
#include "messageview.h"
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

// Ticks of the demo stream when only its rate is given: short enough that a
// busy stream flows evenly rather than in bursts.
constexpr int kDemoRateTickMs = 10;

// A value as one word of a POSIX shell: in single quotes, each single quote
// written as '\''.
QString shellQuoted(QString value)
{
    // Example: O'Brien becomes 'O'\''Brien'. Each inner quote ends the quoted part, adds an
    // escaped quote and reopens; the next line adds the outer quotes, so an empty value still
    // gives the single word ''.
    value.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

// The program parses its options and may run the one-shot signed-in-elsewhere request and exit.
// Otherwise it starts every service, applies the demo options, prints addresses and accounts,
// connects signals to log lines and runs the event loop.
int main(int argc, char *argv[])
{
    // Each line reaches a pipe or a file as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    const QCommandLineOption demoInterval(
            QStringLiteral("demo-interval"),
            QStringLiteral("Interval of the demo room's stream in milliseconds (default %1; "
                           "0 ticks whenever the server is idle).")
                    .arg(devserver::RoomSocketServer::kDemoIntervalMs),
            QStringLiteral("ms"));
    const QCommandLineOption demoRate(
            QStringLiteral("demo-rate"),
            QStringLiteral("Messages a second of the demo room's stream, spread over its ticks "
                           "(e.g. 1000 for a very busy evening). Without --demo-interval the "
                           "ticks come every %1 ms.")
                    .arg(kDemoRateTickMs),
            QStringLiteral("count"));
    const QCommandLineOption ephemeralPorts(
            QStringLiteral("ephemeral-ports"),
            QStringLiteral("Listen on free ports that the system picks instead of the fixed "
                           "default ports (the addresses are printed as usual)."));
    const QCommandLineOption unbound(
            QStringLiteral("unbound"),
            QStringLiteral("Start with the demo account bound to no room, for binding it in "
                           "the program (POST /_devserver/accounts/<mobile>/unbind on "
                           "TESSIVA_MAKER_WEB does the same while it runs)."));
    const QCommandLineOption printEnv(
            QStringLiteral("print-env"),
            QStringLiteral("Write the addresses to the standard output as 'export "
                           "TESSIVA_<NAME>=value' lines that a shell can eval, then close it; "
                           "everything else goes to the standard error."));
    parser.addOption(announcement);
    parser.addOption(socketHost);
    parser.addOption(signedInElsewhere);
    parser.addOption(demoInterval);
    parser.addOption(demoRate);
    parser.addOption(ephemeralPorts);
    parser.addOption(unbound);
    parser.addOption(printEnv);
    // process() handles --help and unknown options itself and exits before anything below runs.
    parser.process(app);

    // No server is started in this branch, so the request goes to a devserver already running at
    // the heartbeat setting's address.
    if (parser.isSet(signedInElsewhere)) {
        QString message;
        const int told = devserver::HeartbeatService::requestSignInElsewhere(
                tessiva::Settings::heartbeat(), parser.value(signedInElsewhere), &message);
        // A positive count means at least one session was told: the message goes to stdout and the
        // exit status is 0. Otherwise it goes to stderr with status 1.
        QTextStream(told > 0 ? stdout : stderr) << "tessiva-devserver: " << message << '\n';
        return told > 0 ? 0 : 1;
    }

    // Non-negative whole numbers only.
    const auto count = [&parser](const QCommandLineOption &option, int *value) {
        // An absent option leaves *value untouched, so the default set before the call stands.
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        *value = parser.value(option).toInt(&ok, 10);
        // Text such as "12abc" or an empty value fails to parse. "-5" parses but is refused by the
        // sign check.
        if (ok && *value >= 0)
            return true;
        QTextStream(stderr) << "tessiva-devserver: --" << option.names().first()
                            << " takes a whole number of 0 or more, not \""
                            << parser.value(option) << "\"\n";
        return false;
    };
    int interval = devserver::RoomSocketServer::kDemoIntervalMs;
    int rate = 0;
    // Set before the options are read, so an explicit --demo-interval still wins. Example:
    // --demo-rate 1000 alone gives a tick every 10 ms, that is 100 ticks a second.
    if (parser.isSet(demoRate) && !parser.isSet(demoInterval))
        interval = kDemoRateTickMs;
    // The checks short-circuit, so a bad interval is reported alone and the rate is not checked.
    if (!count(demoInterval, &interval) || !count(demoRate, &rate))
        return 1;

    devserver::DevServer server;
    QString error;
    // Ephemeral ports let the system choose; the addresses printed below are the real ones either
    // way.
    if (!server.start(parser.isSet(ephemeralPorts) ? devserver::DevServer::Ports::Ephemeral
                                                   : devserver::DevServer::Ports::Fixed,
                      &error)) {
        QTextStream(stderr) << "tessiva-devserver: cannot listen: " << error << '\n';
        return 1;
    }

    // The same id string is used to set the announcement and, further down, to read it back for
    // the summary.
    const QString demoRoom = QString::fromUtf8(devserver::demo::kRoomId);
    if (parser.isSet(announcement))
        server.platform()->setAnnouncement(demoRoom, parser.value(announcement));
    if (parser.isSet(socketHost))
        server.platform()->setSocketHost(parser.value(socketHost));
    // Unbinding before the summary keeps the "bound to no room" note true.
    if (parser.isSet(unbound))
        server.maker()->unbindRoom(QString::fromLatin1(devserver::demo::kMobile));

    // Zero in either value is passed through as given: an interval of 0 ticks when idle, and a
    // rate of 0 selects the default stream described in the summary.
    server.roomSocket()->setDemoInterval(interval);
    server.roomSocket()->setDemoRate(rate);

    // Joined PK rooms see a gift now and then.
    constexpr int kPkDemoGiftMs = 2500;
    server.pkSockets()->setDemoInterval(kPkDemoGiftMs);

    // The addresses, each under the name of the program's setting.
    const QList<QPair<QString, QString>> settings = server.settingValues();
    // Under --print-env only the export lines reach the real standard output.
    if (parser.isSet(printEnv)) {
        QTextStream env(stdout);
        for (const auto &setting : settings)
            env << "export " << setting.first << '=' << shellQuoted(setting.second) << '\n';
        // The flush must come before the descriptor is swapped, or export text still buffered
        // would end up on the standard error.
        env.flush();
        // The reader of the addresses sees their end; later lines go to the
        // standard error.
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    // After dup2 the stdout descriptor refers to the standard error, so under --print-env
    // everything from here on goes there.
    QTextStream out(stdout);
    if (!parser.isSet(printEnv)) {
        for (const auto &setting : settings)
            out << setting.first << '\t' << setting.second << '\n';
    }
    // These two lines sit outside the settings list, so --print-env never exports them.
    out << "PK_SOCKETS\tws://" << server.pkSockets()->address() << '\n';
    out << "ROOM_SOCKET\t" << server.roomSocket()->address() << '\n';
    out << "demo account\t" << devserver::demo::kMobile << " / " << devserver::demo::kPassword
        << " (token " << devserver::demo::kMakerToken << ")"
        << (parser.isSet(unbound) ? "; bound to no room" : "") << "\n";
    out << "guest account\t" << devserver::demo::kGuestMobile << " / "
        << devserver::demo::kGuestPassword << " (room " << devserver::demo::kGuestRoomId
        << "; scripts/run --guest)\n";
    out << "platform sign-in\t" << devserver::demo::kPlatformLoginName << " / "
        << devserver::demo::kPlatformLoginPassword << " (QQ, WeChat and account login pages)\n";
    out << "demo room\t" << devserver::demo::kRoomId
        << " (announcement: " << server.platform()->announcement(demoRoom) << ")\n";
    // A rate of 0 leaves the stream's default pattern, which the summary states in words.
    out << "demo stream\t"
        << (rate > 0 ? QStringLiteral("%1 messages a second").arg(rate)
                     : QStringLiteral("one message a tick, now and then a burst"))
        << ", a tick every " << interval << " ms\n";
    // Flushed so the whole summary is out before the event loop starts producing log lines.
    out.flush();

    // Each room event the robot forwards to the local listener.
    QObject::connect(server.forwardListener(), &devserver::ForwardListener::forwarded,
                     [](const QString &key, const QString &) {
                         // The value is ignored. Qt::endl flushes, so each line appears as the
                         // event arrives.
                         QTextStream(stdout) << "forwarded live_data kv_key " << key << Qt::endl;
                     });
    // Each batch of room events the robot uploads to the data store.
    QObject::connect(server.maker(), &devserver::MakerService::uploaded,
                     [](const QString &key, const QString &value) {
                         // Only a JSON array gets an event count; any other value prints the key
                         // alone.
                         const QJsonDocument batch = tessiva::jsonFromNetwork(value.toUtf8());
                         QTextStream out(stdout);
                         out << "uploaded kv_key " << key;
                         if (batch.isArray())
                             out << " (" << batch.array().size() << " events)";
                         out << Qt::endl;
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
                         // '\n' suffices here because stdout was set to line buffering at the
                         // start of main.
                         QTextStream(stdout)
                                 << "captcha\t" << mobile << '\t' << code << " ("
                                 << (registration ? "registration" : "password reset") << ")\n";
                     });
    // What reaches the room socket: each login and each chat message.
    devserver::RoomSocketServer *roomSocket = server.roomSocket();
    QObject::connect(roomSocket, &devserver::RoomSocketServer::loggedIn, [roomSocket]() {
        // The signal's arguments are not used; the newest recorded login is read instead, and an
        // empty record list prints nothing.
        const QList<devserver::RoomSocketServer::Login> logins = roomSocket->logins();
        if (logins.isEmpty())
            return;
        const QJsonObject &frame = logins.last().frame;
        // maskCredential keeps both tokens out of the log in full.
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
        // receiverid may arrive as a string or a number. Numbers go through toLongLong so that the
        // comparison with "0" works for both forms.
        const QJsonValue receiver = frame.value(QStringLiteral("receiverid"));
        const QString to = receiver.isString() ? receiver.toString()
                                               : QString::number(receiver.toVariant().toLongLong());
        // issecrect may be a number or a string; only a value that converts to 1 marks the message
        // as private.
        const bool secret = frame.value(QStringLiteral("issecrect")).toVariant().toInt() == 1;
        // Example: receiver 0 prints "public screen"; receiver 42 with issecrect 1 prints "to 42
        // (private)".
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
                         // Any action other than banChat is printed as a kick, and an empty
                         // byUserId is shown as "?".
                         QTextStream(stdout)
                                 << (r.action == QLatin1String("banChat") ? "mute" : "kick")
                                 << "	room " << r.roomId << "	user " << r.targetUserId << "	"
                                 << r.nickname << "	by " << (r.byUserId.isEmpty() ? QStringLiteral("?") : r.byUserId)
                                 << '\n';
                     });
    return app.exec();
}
