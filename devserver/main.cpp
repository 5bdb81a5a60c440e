// tessiva-devserver: every stand-in service on its fixed loopback port, with
// the demo account and the live demo room, for running the program locally.
#include "demodata.h"
#include "devserver.h"
#include "roomsocketserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessiva-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Local stand-ins of Tessiva's remote services"));
    parser.addHelpOption();
    parser.process(app);

    devserver::DevServer server;
    QString error;
    if (!server.start(devserver::DevServer::Ports::Fixed, &error)) {
        QTextStream(stderr) << "tessiva-devserver: cannot listen: " << error << '\n';
        return 1;
    }

    QTextStream out(stdout);
    for (const QString &name : devserver::DevServer::httpSettingNames())
        out << name << '\t' << server.origin(name) << '\n';
    out << "ROOM_SOCKET\t" << server.roomSocket()->address() << '\n';
    out << "demo account\t" << devserver::demo::kMobile << " / " << devserver::demo::kPassword
        << '\n';
    out << "demo room\t" << devserver::demo::kRoomId << '\n';
    out.flush();
    return app.exec();
}
