// tessiva-devserver's addresses as a program or a shell reads them: each
// printed under the name of the program's setting, and with --print-env as
// "export" lines that a shell evaluates into exactly those settings.
#include "settings.h"
#include "testkit.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

namespace {

constexpr int kWaitMs = 30000;

QString devserverProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessiva-devserver");
}

// The settings that point the program at the stand-ins, which the devserver
// must name: every remote address it serves.
QStringList expectedNames()
{
    return {QStringLiteral("TESSIVA_MAKER_WEB"),        QStringLiteral("TESSIVA_MAKER_API"),
            QStringLiteral("TESSIVA_DATA_STORE"),       QStringLiteral("TESSIVA_PLATFORM_WEB"),
            QStringLiteral("TESSIVA_PLATFORM_SERVICE"), QStringLiteral("TESSIVA_SOCKET_SCHEDULER"),
            QStringLiteral("TESSIVA_PLATFORM_LOGIN"),   QStringLiteral("TESSIVA_PLATFORM_PICTURES"),
            QStringLiteral("TESSIVA_SOUND_SERVER"),     QStringLiteral("TESSIVA_HEARTBEAT"),
            QStringLiteral("TESSIVA_FORWARD_SOCKET"),   QStringLiteral("TESSIVA_AUDIO_ROOMS"),
            QStringLiteral("TESSIVA_RELAY_HOST"),       QStringLiteral("TESSIVA_RELAY_PORT"),
            QStringLiteral("TESSIVA_DOWNLOAD_PAGE"),    QStringLiteral("TESSIVA_HELP_PAGE"),
            QStringLiteral("TESSIVA_EXTENSION_URL")};
}

// Whether something listens at host:port.
bool listens(const QString &host, int port)
{
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    return socket.waitForConnected(kWaitMs);
}

} // namespace

class TstDevserverAddresses : public QObject
{
    Q_OBJECT
private slots:
    void printsSettingNames();
    void printEnvRoundTripsThroughAShell();
};

// Without --print-env the addresses come as "NAME<TAB>value" lines, each
// under the setting's own name, before the demo lines.
void TstDevserverAddresses::printsSettingNames()
{
    QProcess devserver;
    devserver.setProcessChannelMode(QProcess::SeparateChannels);
    devserver.start(devserverProgram(), {QStringLiteral("--ephemeral-ports")});
    QVERIFY(devserver.waitForStarted(kWaitMs));
    QByteArray out;
    while (!out.contains("\ndemo stream\t")) {
        if (!devserver.waitForReadyRead(kWaitMs))
            break;
        out += devserver.readAllStandardOutput();
    }
    testkit::stopProcess(devserver);
    QVERIFY2(out.contains("\ndemo stream\t"), out.constData());

    QMap<QString, QString> printed;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2 && fields.first().startsWith("TESSIVA_"))
            printed.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]));
    }
    QCOMPARE(QStringList(printed.keys()).size(), expectedNames().size());
    for (const QString &name : expectedNames())
        QVERIFY2(printed.contains(name), qPrintable(name));
    // The short names of earlier days are gone.
    for (const char *gone : {"RELAY\t", "PICTURES\t", "MAKER_WEB\t", "AUDIO_ROOMS\t"})
        QVERIFY2(!out.startsWith(gone) && !out.contains(QByteArray("\n") + gone), gone);
    QVERIFY(out.contains("\nROOM_SOCKET\t"));
}

// The export lines, evaluated by a shell, give every address setting, and
// each names a server that really listens: the free ports of this run, not
// the fixed defaults.
void TstDevserverAddresses::printEnvRoundTripsThroughAShell()
{
    QProcess devserver;
    devserver.setProcessChannelMode(QProcess::SeparateChannels);
    devserver.start(devserverProgram(),
                    {QStringLiteral("--ephemeral-ports"), QStringLiteral("--print-env")});
    QVERIFY(devserver.waitForStarted(kWaitMs));
    // The devserver closes its standard output after the addresses (a shell
    // reading them sees their end) and runs on, writing the rest to its
    // standard error.
    QByteArray exports;
    while (!exports.contains("TESSIVA_EXTENSION_URL=") || !exports.endsWith('\n')) {
        if (!devserver.waitForReadyRead(kWaitMs))
            break;
        exports += devserver.readAllStandardOutput();
    }
    const QString fd = QStringLiteral("/proc/%1/fd/").arg(devserver.processId());
    QTRY_COMPARE_WITH_TIMEOUT(QFile::symLinkTarget(fd + '1'), QFile::symLinkTarget(fd + '2'),
                              kWaitMs);
    exports += devserver.readAllStandardOutput();
    QCOMPARE(devserver.state(), QProcess::Running);

    const QRegularExpression exportLine(QStringLiteral("^export (TESSIVA_[A-Z_]+)='([^']*)'$"));
    QMap<QString, QString> written;
    for (const QByteArray &line : exports.trimmed().split('\n')) {
        const QRegularExpressionMatch m = exportLine.match(QString::fromUtf8(line));
        QVERIFY2(m.hasMatch(), line.constData());
        written.insert(m.captured(1), m.captured(2));
    }
    QCOMPARE(QStringList(written.keys()).size(), expectedNames().size());

    // What a shell makes of them.
    QProcess shell;
    QStringList script {QStringLiteral("eval \"$1\"")};
    for (const QString &name : expectedNames())
        script << QStringLiteral("printf '%s=%s\\n' %1 \"$%1\"").arg(name);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : expectedNames())
        env.remove(name);
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), script.join(QLatin1Char('\n')), QStringLiteral("sh"),
                 QString::fromUtf8(exports)});
    QVERIFY(shell.waitForFinished(kWaitMs));
    QCOMPARE(shell.exitCode(), 0);
    QMap<QString, QString> evaluated;
    for (const QByteArray &line : shell.readAllStandardOutput().trimmed().split('\n')) {
        const int eq = line.indexOf('=');
        evaluated.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    QCOMPARE(evaluated, written);

    for (const QString &name : expectedNames()) {
        const QString value = evaluated.value(name);
        QVERIFY2(!value.isEmpty(), qPrintable(name));
        if (name == QLatin1String("TESSIVA_RELAY_HOST")
            || name == QLatin1String("TESSIVA_RELAY_PORT"))
            continue;
        const QUrl url(value);
        QVERIFY2(url.isValid() && url.port() > 0, qPrintable(name + '=' + value));
        // Every address sits on this run's free ports.
        QVERIFY2(value != tessiva::Settings::defaultValue(name.mid(8)), qPrintable(name));
        QVERIFY2(listens(url.host(), url.port()), qPrintable(name + '=' + value));
    }
    const int relayPort = evaluated.value(QStringLiteral("TESSIVA_RELAY_PORT")).toInt();
    QVERIFY(relayPort != tessiva::Settings::defaultValue(QStringLiteral("RELAY_PORT")).toInt());
    QVERIFY(listens(evaluated.value(QStringLiteral("TESSIVA_RELAY_HOST")), relayPort));

    // The rest of what the devserver says goes on, on its standard error.
    devserver.setReadChannel(QProcess::StandardError);
    QByteArray err = devserver.readAllStandardError();
    while (!err.contains("demo stream\t") && devserver.waitForReadyRead(kWaitMs))
        err += devserver.readAllStandardError();
    QVERIFY2(err.contains("demo account\t"), err.constData());
    testkit::stopProcess(devserver);
}

QTEST_GUILESS_MAIN(TstDevserverAddresses)
#include "tst_devserveraddresses.moc"
