// Feeds realistic, distinct room messages through the room command intake the
// way the room socket and the robot drive it (texts handed over one by one, a
// parse tick every 100 messages, all eight lists drained every second tick)
// and prints, for each message count: messages per second through the
// intake, the same for a bare QJsonDocument::fromJson of the same texts, their
// ratio, and the growth of the peak resident memory during the run. Both
// start from the texts as the room socket hands them over (QString), so the
// bare parse includes the UTF-8 conversion that QJsonDocument needs.
//
// The shorter runs are repeated (7 times up to 10,000 messages, 3 times up to
// 100,000) and their median rates printed, so that a moment of load on the
// machine does not decide the figure; peak memory is the largest of them.
//
// Then as many hostile texts as the largest count, distinct, each repeating a
// key with an object or array value (on which Qt's JSON parser loses memory):
// the growth of the resident memory through the intake, and, for scale, that
// of a bare QJsonDocument::fromJson of a tenth as many.
//
//   build/bin/bench_intake [COUNT ...]     (default 10000 100000 1000000)
#include "filelogger.h"
#include "procstatus.h"
#include "qcmddatamanager.h"
#include "roommessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kMessagesPerTick = 100; // a busy room: 200 messages a second
constexpr int kChunk = 1000; // texts made ahead of each timed stretch

using bench::statusKb;

// Starts a new peak: the kernel sets the high-water mark to the current size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

int drainAll(brennick::QCmdDataManager &intake)
{
    return intake.getSocketCmdList_601().size() + intake.getSocketCmdList_201().size()
            + intake.getSocketCmdList_321().size() + intake.getSocketCmdList_332().size()
            + intake.getSocketCmdList_333().size() + intake.getSocketCmdList_300103().size()
            + intake.getSocketCmdList_501().size() + intake.getSocketCmdList_1901().size();
}

struct Result
{
    qint64 count;
    double intakeRate;
    double bareRate;
    qint64 peakGrowthKb;
    qint64 delivered;
    int remembered;
};

Result run(qint64 count)
{
    resetPeak();
    const qint64 baseKb = statusKb("VmRSS");

    devserver::RoomMessageGenerator generator(QStringLiteral("100001"), quint32(count));
    Result result {count, 0, 0, 0, 0, 0};
    {
        brennick::QCmdDataManager intake;
        qint64 intakeNs = 0;
        qint64 bareNs = 0;
        qint64 fed = 0;
        qint64 ticks = 0;
        qint64 parsedObjects = 0;
        QElapsedTimer clock;
        QVector<QString> texts;
        texts.reserve(kChunk);

        while (fed < count) {
            const int n = int(qMin<qint64>(kChunk, count - fed));
            texts.clear();
            for (int i = 0; i < n; ++i)
                texts.append(generator.next());

            clock.start();
            for (int i = 0; i < n; ++i) {
                intake.appendSocketData(texts.at(i));
                if (++fed % kMessagesPerTick == 0) {
                    intake.SlotJSonGiftTimerEvent();
                    if (++ticks % 2 == 0)
                        result.delivered += drainAll(intake);
                }
            }
            intakeNs += clock.nsecsElapsed();

            clock.start();
            for (const QString &text : qAsConst(texts)) {
                QJsonParseError error;
                const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
                parsedObjects += doc.isObject() ? 1 : 0;
            }
            bareNs += clock.nsecsElapsed();
        }
        clock.start();
        intake.SlotJSonGiftTimerEvent();
        result.delivered += drainAll(intake);
        intakeNs += clock.nsecsElapsed();

        result.intakeRate = double(count) * 1e9 / double(intakeNs);
        result.bareRate = double(parsedObjects) * 1e9 / double(bareNs);
        result.remembered = intake.rememberedCount();
        result.peakGrowthKb = statusKb("VmHWM") - baseKb;
    }
    return result;
}

// Texts a hostile sender makes: each repeats a key with an object or array
// value, in several forms, some of them outside the plain subset.
QString hostileText(qint64 i)
{
    switch (i % 4) {
    case 0:
        return QStringLiteral(R"({"cmd":601,"pvalue":1e1,"n":%1,"content":{"x":1},)"
                              R"("content":{"sendername":"s","num":1}})")
                .arg(i);
    case 1:
        return QStringLiteral(R"({"cmd":501,"n":%1,"content":{"content":{"a":[1,2],"a":0}}})")
                .arg(i);
    case 2:
        return QStringLiteral(R"({"cmd":201,"n":%1,"k":{"x":[1]},"\u006b":1})").arg(i);
    default: // a tab in a string: no plain text
        return QStringLiteral("{\"cmd\":333,\"t\":\"\t%1\",\"c\":{\"y\":1},\"c\":2}").arg(i);
    }
}

struct HostileResult
{
    qint64 count;
    double rate;
    qint64 growthKb; // resident memory after the run, against before
    qint64 peakGrowthKb;
    qint64 windowFullKb; // resident memory once the repeat check's window was full
    qint64 windowFullAt;
    quint64 dropped;
    qint64 bareCount;
    qint64 bareGrowthKb;
};

HostileResult runHostile(qint64 count)
{
    HostileResult result {count, 0, 0, 0, 0, 0, 0, count / 10, 0};
    const qint64 windowFullAt = brennick::QCmdDataManager::kSeenRetention;
    resetPeak();
    const qint64 baseKb = statusKb("VmRSS");
    {
        brennick::QCmdDataManager intake;
        qint64 ns = 0;
        QElapsedTimer clock;
        QVector<QString> texts;
        texts.reserve(kChunk);
        for (qint64 fed = 0; fed < count;) {
            const int n = int(qMin<qint64>(kChunk, count - fed));
            texts.clear();
            for (int i = 0; i < n; ++i)
                texts.append(hostileText(fed + i));
            clock.start();
            for (const QString &text : qAsConst(texts)) {
                intake.appendSocketData(text);
                if (++fed % kMessagesPerTick == 0)
                    intake.SlotJSonGiftTimerEvent();
            }
            ns += clock.nsecsElapsed();
            if (fed == windowFullAt) {
                result.windowFullAt = fed;
                result.windowFullKb = statusKb("VmRSS") - baseKb;
            }
        }
        intake.SlotJSonGiftTimerEvent();
        result.rate = double(count) * 1e9 / double(ns);
        result.dropped = intake.repeatingKeyCount();
        result.growthKb = statusKb("VmRSS") - baseKb;
        result.peakGrowthKb = statusKb("VmHWM") - baseKb;
    }

    const qint64 bareBaseKb = statusKb("VmRSS");
    for (qint64 i = 0; i < result.bareCount; ++i) {
        QJsonParseError error;
        QJsonDocument::fromJson(hostileText(i).toUtf8(), &error);
    }
    result.bareGrowthKb = statusKb("VmRSS") - bareBaseKb;
    return result;
}

int repetitionsFor(qint64 count)
{
    return count <= 10000 ? 7 : count <= 100000 ? 3 : 1;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

Result measure(qint64 count)
{
    QVector<double> intake;
    QVector<double> bare;
    Result result {};
    for (int i = 0; i < repetitionsFor(count); ++i) {
        const Result r = run(count);
        intake << r.intakeRate;
        bare << r.bareRate;
        result = Result {count,       0,           0, qMax(result.peakGrowthKb, r.peakGrowthKb),
                         r.delivered, r.remembered};
    }
    result.intakeRate = median(intake);
    result.bareRate = median(bare);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<qint64> counts;
    for (const QString &arg : app.arguments().mid(1))
        counts << arg.toLongLong();
    if (counts.isEmpty())
        counts = {10000, 100000, 1000000};

    QTextStream out(stdout);
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                    .arg(QStringLiteral("messages"), 10)
                    .arg(QStringLiteral("intake msg/s"), 14)
                    .arg(QStringLiteral("fromJson msg/s"), 15)
                    .arg(QStringLiteral("ratio"), 7)
                    .arg(QStringLiteral("peak +MB"), 9)
                    .arg(QStringLiteral("delivered"), 10)
                    .arg(QStringLiteral("remembered"), 11);
    out.flush();

    run(5000); // warm-up: code, allocator and the shared number texts

    double firstRate = 0;
    double lastRate = 0;
    for (qint64 count : qAsConst(counts)) {
        const Result r = measure(count);
        if (firstRate == 0)
            firstRate = r.intakeRate;
        lastRate = r.intakeRate;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                        .arg(r.count, 10)
                        .arg(r.intakeRate, 14, 'f', 0)
                        .arg(r.bareRate, 15, 'f', 0)
                        .arg(r.intakeRate / r.bareRate, 7, 'f', 2)
                        .arg(double(r.peakGrowthKb) / 1024.0, 9, 'f', 1)
                        .arg(r.delivered, 10)
                        .arg(r.remembered, 11);
        out.flush();
    }
    if (counts.size() > 1)
        out << QStringLiteral("intake rate at %1 against the rate at %2: %3\n")
                        .arg(counts.last())
                        .arg(counts.first())
                        .arg(lastRate / firstRate, 0, 'f', 2);
    out.flush();

    // The warn lines of the dropped texts (one a tick) are not what is
    // measured here.
    brennick::FileLogger::openFiles("/dev/null", "/dev/null", "/dev/null");
    const HostileResult h = runHostile(*std::max_element(counts.cbegin(), counts.cend()));
    out << QStringLiteral("hostile texts %1: intake %2 msg/s, %3 dropped, resident +%4 MB "
                          "(peak +%5 MB; +%6 MB when the repeat check's window of %7 was full)\n")
                    .arg(h.count)
                    .arg(h.rate, 0, 'f', 0)
                    .arg(h.dropped)
                    .arg(double(h.growthKb) / 1024.0, 0, 'f', 1)
                    .arg(double(h.peakGrowthKb) / 1024.0, 0, 'f', 1)
                    .arg(double(h.windowFullKb) / 1024.0, 0, 'f', 1)
                    .arg(h.windowFullAt);
    out << QStringLiteral("bare fromJson of %1 of them: resident +%2 MB\n")
                    .arg(h.bareCount)
                    .arg(double(h.bareGrowthKb) / 1024.0, 0, 'f', 1);
    return 0;
}
