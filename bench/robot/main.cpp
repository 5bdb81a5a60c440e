// The basic robot on a very busy evening. The robot's page and the static copy
// of the data-service library run in this process; tessiva-devserver runs as
// a separate process on free ports, its demo room streaming at --rate
// messages a second (1,000 by default) to the room socket the library opens.
//
// About every --tag-every milliseconds (at random within half an interval
// either way) a gift whose sender name carries a unique tag goes to the room through the devserver's push control; the time from
// the push to the thanks naming that tag entering the room socket's send
// queue (the static copy's send-queue observer) is one sample. Printed: the
// samples' p50, p95, p99 and max (goal: p99 under 1.6 s; the intake's 500 ms
// parse tick and the robot's 1000 ms poll are the floor), the peak and
// current resident memory after the first tenth of the messages (100,000 of
// the default 1,000,000) and at the end, and their growth (goal: under
// 20 MB), the entries that entered the send queue and the ones its bound
// dropped, and what the devserver printed (room chat, forwarded events,
// data-store uploads).
//
//   build/bin/bench_robot [--messages N] [--rate N] [--tag-every MS]
//                         [--devserver-output FILE]
#include "brennick.h"
#include "demodata.h"
#include "procstatus.h"
#include "qcmddatamanager.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qtbasicrobotwidget.h"
#include "sendqueuehook.h"
#include "sslechoclient.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr qint64 kDefaultMessages = 1000000;
constexpr int kDefaultRate = 1000;
constexpr int kDefaultTagEveryMs = 500;
constexpr int kCheckEveryMs = 200; // message count and memory
constexpr int kProgressEveryMs = 10000;
constexpr int kStartTimeoutMs = 20000;
constexpr int kSettleMs = 3000; // for the last tagged gifts after the count is reached
constexpr int kTaggedGiftValue = 10000;

const QString kTagPrefix = QStringLiteral("bench-tag-");

using bench::statusKb;

qint64 ownKb(const char *field)
{
    return statusKb(QStringLiteral("/proc/self/status"), field);
}

QString mb(qint64 kb)
{
    return QString::number(double(kb) / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

// A gift to the demo anchor, big enough to be thanked, from a sender whose
// name is the tag (the flat form of the room's gift message).
QString taggedGift(int tag)
{
    const int sender = 900000 + tag % 100000;
    const QJsonObject content {
            {QStringLiteral("receiverkgid"), QString::fromLatin1(devserver::demo::kAnchorPlatformId).toInt()},
            {QStringLiteral("senderid"), sender},
            {QStringLiteral("senderkgid"), sender + 1000000},
            {QStringLiteral("senderrichlevel"), 9},
            {QStringLiteral("num"), 1},
            {QStringLiteral("giftname"), QStringLiteral("游艇")},
            {QStringLiteral("image"), QStringLiteral("http://127.0.0.1:18095/gift/1007.png")},
            {QStringLiteral("sendername"), kTagPrefix + QString::number(tag)},
            {QStringLiteral("userLogo"), QStringLiteral("http://127.0.0.1:18095/userlogo/1.png")},
            {QStringLiteral("giftid"), 1007},
            {QStringLiteral("roomid"), QString::fromLatin1(devserver::demo::kRoomId).toInt()}};
    const QJsonObject message {
            {QStringLiteral("cmd"), 601},
            {QStringLiteral("msgid"), QStringLiteral("bench-%1").arg(tag)},
            {QStringLiteral("roomid"), QString::fromLatin1(devserver::demo::kRoomId).toInt()},
            {QStringLiteral("time"), QDateTime::currentSecsSinceEpoch()},
            {QStringLiteral("pvalue"), kTaggedGiftValue},
            {QStringLiteral("content"), content}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// The tag a thanks entry names, or -1.
int tagOf(const QString &entry)
{
    const int at = entry.indexOf(kTagPrefix);
    if (at < 0)
        return -1;
    int end = at + kTagPrefix.size();
    while (end < entry.size() && entry.at(end).isDigit())
        ++end;
    bool ok = false;
    const int tag = entry.mid(at + kTagPrefix.size(), end - at - kTagPrefix.size()).toInt(&ok);
    return ok ? tag : -1;
}

double percentile(const QVector<qint64> &sorted, double p)
{
    if (sorted.isEmpty())
        return 0;
    const int rank = qBound(0, int(std::ceil(p * sorted.size())) - 1, sorted.size() - 1);
    return double(sorted.at(rank)) / 1e6;
}

class Bench : public QObject
{
public:
    struct Options
    {
        qint64 messages = kDefaultMessages;
        int rate = kDefaultRate;
        int tagEveryMs = kDefaultTagEveryMs;
        QString devserverProgram;
        QString devserverOutput;
    };

    explicit Bench(const Options &options) : m_options(options) { }

    bool start();
    int exitCode() const { return m_exitCode; }

private:
    bool startDevServer();
    void readDevServer();
    void onQueueEvent(brennick::SendQueueEvent event, const QString &entry);
    void pushTaggedGift();
    int nextTagDelay() const;
    void check();
    void finish();
    void report();

    Options m_options;
    QTemporaryDir m_configDir;
    QProcess m_devserver;
    QFile m_devserverLog;
    QByteArray m_devserverPending;
    QHash<QString, QString> m_addresses; // setting name → address, as printed
    qint64 m_roomChatLines = 0;
    qint64 m_forwardedLines = 0;
    qint64 m_uploadLines = 0;
    qint64 m_uploadedEvents = 0;

    QtBasicRobotWidget *m_page = nullptr;
    QNetworkAccessManager m_network;
    QTimer m_tagTimer;
    QTimer m_checkTimer;
    QElapsedTimer m_clock;
    qint64 m_startedMs = 0;
    qint64 m_lastProgressMs = 0;

    int m_nextTag = 0;
    QHash<int, qint64> m_pushedAtNs; // tag → push time, until its thanks is queued
    QVector<qint64> m_latenciesNs;
    int m_pushFailures = 0;
    qint64 m_queued = 0;
    qint64 m_dropped = 0;
    qint64 m_taggedDropped = 0;

    quint64 m_checkpointMessages = 0;
    qint64 m_checkpointHwmKb = -1;
    qint64 m_checkpointRssKb = -1;
    qint64 m_checkpointMs = 0;
    qint64 m_reachedMs = 0;
    quint64 m_reachedMessages = 0;
    bool m_finishing = false;
    int m_exitCode = 0;
};

bool Bench::start()
{
    QTextStream err(stderr);
    if (!m_configDir.isValid()) {
        err << "bench_robot: no temporary folder\n";
        return false;
    }
    // The configuration location with its log folder, so that the library's
    // log lines go to files rather than to the figures.
    const QString config = m_configDir.path();
    qputenv("TESSIVA_CONFIG_DIR", config.toUtf8());
    for (const char *folder : {"log", "live_control", "live_control/sound"})
        QDir(config).mkpath(QString::fromLatin1(folder));
    if (!m_options.devserverOutput.isEmpty()) {
        m_devserverLog.setFileName(m_options.devserverOutput);
        if (!m_devserverLog.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            err << "bench_robot: cannot write " << m_options.devserverOutput << '\n';
            return false;
        }
    }
    if (!startDevServer())
        return false;

    // Every address of the program points at that devserver.
    for (auto it = m_addresses.cbegin(); it != m_addresses.cend(); ++it) {
        if (it.key() == QLatin1String("demo stream"))
            continue;
        const QString name = it.key() == QLatin1String("PICTURES") ? QStringLiteral("PLATFORM_PICTURES")
                                                                   : it.key();
        qputenv(qPrintable(QStringLiteral("TESSIVA_") + name), it.value().toUtf8());
    }

    // The session as the main window leaves it: the signed-in anchor and the
    // bound room's anchor.
    QMiddleDataClass::getInstance()->setRodIvodUserInfoFromJson(
            QJsonObject {{QStringLiteral("nickName"), QString::fromUtf8(devserver::demo::kAnchorNickname)}});
    QMiddleDataClass::getInstance()->setAnchorInfoFromJson(QJsonObject {
            {QStringLiteral("rodivodId"), QString::fromLatin1(devserver::demo::kAnchorPlatformId)}});
    QJsonAssist::getInstance()->setRodIvodToken(QString::fromLatin1(devserver::demo::kPlatformToken));

    brennick::setSendQueueObserver([this](brennick::SendQueueEvent event, const QString &entry) {
        onQueueEvent(event, entry);
    });

    // The page with its form's settings, the room socket opened as the robot
    // page opens it.
    m_page = new QtBasicRobotWidget;
    Brennick::getInstance()->CreateSslEchoClient(
            m_addresses.value(QStringLiteral("ROOM_SOCKET")), QString::fromLatin1(devserver::demo::kRoomId),
            QString::fromLatin1(devserver::demo::kPlatformUserId),
            QString::fromLatin1(devserver::demo::kPlatformToken), QStringLiteral("bench-socket-token"));
    brennick::SslEchoClient *client = brennick::SslEchoClient::current();
    QElapsedTimer waiting;
    waiting.start();
    while (!(client && client->isConnected()) && waiting.elapsed() < kStartTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!client || !client->isConnected()) {
        err << "bench_robot: the room socket did not connect (the page must use the static "
               "copy of the library)\n";
        return false;
    }
    m_page->startRobot(true);

    QTextStream out(stdout);
    out << "bench_robot: " << m_options.messages << " messages at " << m_options.rate
        << " a second from tessiva-devserver (pid " << m_devserver.processId()
        << "), a tagged gift every " << m_options.tagEveryMs << " ms\n";
    out.flush();

    m_clock.start();
    m_startedMs = m_clock.elapsed();
    m_checkpointMessages = quint64(m_options.messages / 10);
    connect(&m_tagTimer, &QTimer::timeout, this, &Bench::pushTaggedGift);
    connect(&m_checkTimer, &QTimer::timeout, this, &Bench::check);
    // Exact times: a coarse timer would bring the pushes into step with the
    // robot's own timers.
    m_tagTimer.setTimerType(Qt::PreciseTimer);
    m_tagTimer.setSingleShot(true);
    m_tagTimer.start(nextTagDelay());
    m_checkTimer.start(kCheckEveryMs);
    return true;
}

bool Bench::startDevServer()
{
    QTextStream err(stderr);
    connect(&m_devserver, &QProcess::readyReadStandardOutput, this, &Bench::readDevServer);
    m_devserver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_devserver.start(m_options.devserverProgram,
                      {QStringLiteral("--ephemeral-ports"), QStringLiteral("--demo-rate"),
                       QString::number(m_options.rate)});
    if (!m_devserver.waitForStarted(kStartTimeoutMs)) {
        err << "bench_robot: cannot start " << m_options.devserverProgram << '\n';
        return false;
    }
    QElapsedTimer waiting;
    waiting.start();
    while (!m_addresses.contains(QStringLiteral("demo stream")) && waiting.elapsed() < kStartTimeoutMs
           && m_devserver.state() == QProcess::Running)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!m_addresses.contains(QStringLiteral("ROOM_SOCKET"))
        || !m_addresses.contains(QStringLiteral("PLATFORM_SERVICE"))) {
        err << "bench_robot: tessiva-devserver did not name its addresses\n";
        return false;
    }
    return true;
}

void Bench::readDevServer()
{
    const QByteArray chunk = m_devserver.readAllStandardOutput();
    if (m_devserverLog.isOpen())
        m_devserverLog.write(chunk);
    m_devserverPending += chunk;
    int start = 0;
    for (int end = m_devserverPending.indexOf('\n'); end >= 0;
         start = end + 1, end = m_devserverPending.indexOf('\n', start)) {
        const QByteArray line = m_devserverPending.mid(start, end - start);
        if (line.startsWith("forwarded live_data")) {
            ++m_forwardedLines;
        } else if (line.startsWith("room chat\t")) {
            ++m_roomChatLines;
        } else if (line.startsWith("uploaded kv_key")) {
            ++m_uploadLines;
            const int open = line.indexOf(" (");
            if (open > 0)
                m_uploadedEvents += line.mid(open + 2).split(' ').first().toLongLong();
        } else {
            // The addresses at start (NAME<TAB>address), then the demo
            // stream's line, the last one of the start.
            static const QRegularExpression name(QStringLiteral("^[A-Z_]+$"));
            const int tab = line.indexOf('\t');
            const QString key = QString::fromUtf8(line.left(tab));
            if (tab > 0 && (name.match(key).hasMatch() || key == QLatin1String("demo stream")))
                m_addresses.insert(key, QString::fromUtf8(line.mid(tab + 1)));
        }
    }
    m_devserverPending.remove(0, start);
}

void Bench::onQueueEvent(brennick::SendQueueEvent event, const QString &entry)
{
    if (event == brennick::SendQueueEvent::Taken)
        return;
    const int tag = tagOf(entry);
    if (event == brennick::SendQueueEvent::Dropped) {
        ++m_dropped;
        m_taggedDropped += tag >= 0 ? 1 : 0;
        return;
    }
    ++m_queued;
    if (tag < 0)
        return;
    const auto it = m_pushedAtNs.find(tag);
    if (it == m_pushedAtNs.end())
        return;
    m_latenciesNs.append(m_clock.nsecsElapsed() - it.value());
    m_pushedAtNs.erase(it);
}

int Bench::nextTagDelay() const
{
    // Anywhere between half and one and a half intervals: pushes at a fixed
    // period would meet the intake's and the robot's timers at the same
    // phase every time and measure one point of the range only.
    const int base = m_options.tagEveryMs;
    return base / 2 + int(QRandomGenerator::global()->bounded(quint32(base) + 1));
}

void Bench::pushTaggedGift()
{
    if (!m_finishing)
        m_tagTimer.start(nextTagDelay());
    const int tag = m_nextTag++;
    const QUrl url(m_addresses.value(QStringLiteral("PLATFORM_SERVICE"))
                   + QStringLiteral("/_devserver/rooms/%1/push").arg(QString::fromLatin1(devserver::demo::kRoomId)));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    m_pushedAtNs.insert(tag, m_clock.nsecsElapsed());
    QNetworkReply *reply = m_network.post(request, taggedGift(tag).toUtf8());
    connect(reply, &QNetworkReply::finished, this, [this, reply, tag]() {
        if (reply->error() != QNetworkReply::NoError || !reply->readAll().startsWith("pushed to 1")) {
            ++m_pushFailures;
            m_pushedAtNs.remove(tag);
        }
        reply->deleteLater();
    });
}

void Bench::check()
{
    const brennick::SslEchoClient *client = brennick::SslEchoClient::current();
    const quint64 received = client && client->intake() ? client->intake()->receivedCount() : 0;
    const qint64 now = m_clock.elapsed();
    if (m_checkpointHwmKb < 0 && received >= m_checkpointMessages) {
        m_checkpointHwmKb = ownKb("VmHWM");
        m_checkpointRssKb = ownKb("VmRSS");
        m_checkpointMs = now;
    }
    if (now - m_lastProgressMs >= kProgressEveryMs) {
        m_lastProgressMs = now;
        QTextStream(stdout) << "  " << now / 1000 << " s: " << received << " messages ("
                            << qRound64(double(received) * 1000.0 / double(qMax<qint64>(1, now)))
                            << " a second), " << m_latenciesNs.size() << " thanks timed, RSS "
                            << mb(ownKb("VmRSS")) << ", queue drops " << m_dropped << Qt::endl;
    }
    if (m_devserver.state() != QProcess::Running) {
        QTextStream(stderr) << "bench_robot: tessiva-devserver stopped\n";
        m_exitCode = 1;
        QCoreApplication::quit();
        return;
    }
    if (!m_finishing && received >= quint64(m_options.messages)) {
        m_finishing = true;
        m_reachedMs = now;
        m_reachedMessages = received;
        m_tagTimer.stop();
        QTimer::singleShot(kSettleMs, this, &Bench::finish);
    }
}

void Bench::finish()
{
    m_checkTimer.stop();
    report();
    m_page->startRobot(false);
    delete m_page;
    m_page = nullptr;
    Brennick::getInstance()->closeSslEchoClient();
    brennick::setSendQueueObserver(nullptr);
    m_devserver.terminate();
    if (!m_devserver.waitForFinished(kStartTimeoutMs))
        m_devserver.kill();
    QCoreApplication::quit();
}

void Bench::report()
{
    const quint64 received = m_reachedMessages;
    const qint64 elapsedMs = m_reachedMs;
    const qint64 endHwmKb = ownKb("VmHWM");
    const qint64 endRssKb = ownKb("VmRSS");
    const qint64 devserverHwmKb = statusKb(
            QStringLiteral("/proc/%1/status").arg(m_devserver.processId()), "VmHWM");

    QVector<qint64> sorted = m_latenciesNs;
    std::sort(sorted.begin(), sorted.end());

    QTextStream out(stdout);
    out << "messages\t" << received << " in " << QString::number(double(elapsedMs) / 1000.0, 'f', 1)
        << " s (" << qRound64(double(received) * 1000.0 / double(qMax<qint64>(1, elapsedMs)))
        << " a second)\n";
    out << "push to thanks queued\t" << sorted.size() << " of " << m_nextTag << " tagged gifts"
        << " (push failures " << m_pushFailures << ", never thanked " << m_pushedAtNs.size() << ")\n";
    out << "  p50 " << QString::number(percentile(sorted, 0.50), 'f', 0) << " ms, p95 "
        << QString::number(percentile(sorted, 0.95), 'f', 0) << " ms, p99 "
        << QString::number(percentile(sorted, 0.99), 'f', 0) << " ms, max "
        << QString::number(percentile(sorted, 1.0), 'f', 0) << " ms (goal: p99 under 1600 ms)\n";
    out << "peak memory (VmHWM)\t" << mb(m_checkpointHwmKb) << " after " << m_checkpointMessages
        << " messages (" << m_checkpointMs / 1000 << " s), " << mb(endHwmKb) << " at the end: growth "
        << mb(endHwmKb - m_checkpointHwmKb) << " (goal: under 20 MB)\n";
    out << "resident memory (VmRSS)\t" << mb(m_checkpointRssKb) << " after " << m_checkpointMessages
        << " messages, " << mb(endRssKb) << " at the end: growth " << mb(endRssKb - m_checkpointRssKb)
        << '\n';
    out << "send queue\t" << m_queued << " entries queued, " << m_dropped
        << " dropped by its bound (" << m_taggedDropped << " of them tagged thanks)\n";
    out << "devserver\t" << m_roomChatLines << " room chat, " << m_forwardedLines
        << " forwarded live_data, " << m_uploadLines << " uploads (" << m_uploadedEvents
        << " events); peak memory " << mb(devserverHwmKb) << '\n';
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_robot"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The basic robot under a very busy room"));
    parser.addHelpOption();
    const QCommandLineOption messages(QStringLiteral("messages"),
                                      QStringLiteral("Room messages to run through (default %1).")
                                              .arg(kDefaultMessages),
                                      QStringLiteral("count"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Messages a second of the demo room (default %1).")
                                          .arg(kDefaultRate),
                                  QStringLiteral("count"));
    const QCommandLineOption tagEvery(QStringLiteral("tag-every"),
                                      QStringLiteral("Milliseconds between tagged gifts (default %1).")
                                              .arg(kDefaultTagEveryMs),
                                      QStringLiteral("ms"));
    const QCommandLineOption devserverOutput(QStringLiteral("devserver-output"),
                                             QStringLiteral("Keep what tessiva-devserver prints in a file."),
                                             QStringLiteral("file"));
    parser.addOptions({messages, rate, tagEvery, devserverOutput});
    parser.process(app);

    Bench::Options options;
    const auto positive = [&parser](const QCommandLineOption &option, qint64 *value) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        *value = parser.value(option).toLongLong(&ok);
        return ok && *value > 0;
    };
    qint64 rateValue = options.rate;
    qint64 tagValue = options.tagEveryMs;
    if (!positive(messages, &options.messages) || !positive(rate, &rateValue)
        || !positive(tagEvery, &tagValue) || rateValue > INT_MAX || tagValue > INT_MAX) {
        QTextStream(stderr) << "bench_robot: counts and intervals are whole numbers above 0\n";
        return 2;
    }
    options.rate = int(rateValue);
    options.tagEveryMs = int(tagValue);
    options.devserverProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/tessiva-devserver");
    options.devserverOutput = parser.value(devserverOutput);

    Bench bench(options);
    if (!bench.start())
        return 1;
    const int code = app.exec();
    return code ? code : bench.exitCode();
}
