// Feeds realistic, distinct relay messages (the owner's broadcasts of a room
// with six seated members: coin gains, start times and mutes) through the
// relay client's line reader and the voice room's receiving slot, with real
// seats, the way the socket delivers them: 1, 10 or 100 messages per read, or
// each message split over two reads. That covers the split into lines, Base64,
// UTF-8, JSON and the seat look-up and update. Beside it, a bare
// QJsonDocument::fromJson of the same JSON texts (UTF-8 bytes).
//
// Prints, for each way of reading: messages per second, microseconds per
// message, and the ratio to the bare parse (goal: at least 0.5); then the cost
// per message at 100 per read against 1 per read (goal: within 20%). For
// comparison, the reader alone and the whole way with the seats' own updates
// (label texts, the microphone's style). Each figure is the median of several
// runs.
//
//   build/bin/bench_relay [MESSAGES]     (default 20000)
#include "qchatingwidget.h"
#include "qchatmemberwidget.h"
#include "qmiddledataclass.h"
#include "quinlosim.h"
#include "relaylinereader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kRuns = 7;
const QStringList kMembers{"100101", "100001", "100002", "100003", "100004", "100005"};

QJsonArray userArray()
{
    QJsonArray users;
    for (const QString &id : kMembers)
        users.append(QJsonObject{{QStringLiteral("roomid"), id}});
    return users;
}

// The i-th message: seven in ten coin gains (one to three members), two in
// ten start times of all six seats, one in ten a mute.
QByteArray message(int i)
{
    QJsonObject o{{QStringLiteral("opt"), QStringLiteral("broadroom")},
                  {QStringLiteral("user"), userArray()}};
    const int kind = i % 10;
    if (kind < 7) {
        QJsonArray gains;
        for (int k = 0; k <= i % 3; ++k)
            gains.append(QJsonObject{{QStringLiteral("roomid"), kMembers.at((i + k) % 6)},
                                     {QStringLiteral("experience"), 1000 + (i * 37 + k) % 900000}});
        o.insert(QStringLiteral("experience"), gains);
    } else if (kind < 9) {
        QJsonArray times;
        for (int k = 0; k < 6; ++k)
            times.append(QJsonObject{
                    {QStringLiteral("roomid"), kMembers.at(k)},
                    {QStringLiteral("time"),
                     QStringLiteral("%1:%2:%3")
                             .arg(20 + k / 3)
                             .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg((i + k) % 60, 2, 10, QLatin1Char('0'))}});
        o.insert(QStringLiteral("time"), times);
    } else {
        o.insert(QStringLiteral("quite"),
                 QJsonArray{QJsonObject{{QStringLiteral("roomid"), kMembers.at(1 + i % 5)},
                                        {QStringLiteral("mute"), (i / 10) % 2}}});
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The reads of the stream: `perRead` messages each, or (0) each message in two.
QList<QByteArray> reads(const QList<QByteArray> &texts, int perRead)
{
    QList<QByteArray> out;
    QByteArray read;
    int inRead = 0;
    for (const QByteArray &text : texts) {
        const QByteArray wire = (text + '\n').toBase64() + '\n';
        if (perRead == 0) {
            out << wire.left(wire.size() / 2) << wire.mid(wire.size() / 2);
            continue;
        }
        read += wire;
        if (++inRead == perRead) {
            out << read;
            read.clear();
            inRead = 0;
        }
    }
    if (!read.isEmpty())
        out << read;
    return out;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("TESSIVA_CONFIG_DIR", config.path().toUtf8());
    qputenv("TESSIVA_SETTINGS", (config.path() + "/tessiva.ini").toUtf8());
    // No relay server here: the client stays unconnected.
    qputenv("TESSIVA_RELAY_HOST", "none");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;

    quinlo_sim::reset();
    QMiddleDataClass::getInstance()->setRoomId(kMembers.at(1));
    QChatingWidget room;
    const QList<QChatMemberWidget *> seats = room.seats();
    for (int k = 0; k < 6; ++k)
        seats.at(k)->setChatUser(kMembers.at(k), 0);

    QList<QByteArray> texts;
    for (int i = 0; i < count; ++i)
        texts << message(i);
    qint64 bytes = 0;
    for (const QByteArray &t : texts)
        bytes += t.size();

    QTextStream out(stdout);
    out << "relay messages: " << count << ", " << bytes / count
        << " bytes of JSON each on average; median of " << kRuns << " runs\n";

    // The bare parse: one pass over the texts.
    int sink = 0;
    const auto bareRate = [&]() {
        QElapsedTimer t;
        t.start();
        for (const QByteArray &text : qAsConst(texts))
            sink += QJsonDocument::fromJson(text).object().size();
        return count * 1e9 / double(t.nsecsElapsed());
    };
    QList<double> bareRates;
    for (int run = 0; run < kRuns; ++run)
        bareRates << bareRate();
    const double bare = median(bareRates);
    out << QStringLiteral("%1  %2 msg/s  %3 us/msg\n")
                   .arg(QStringLiteral("bare QJsonDocument::fromJson"), -40)
                   .arg(bare, 10, 'f', 0)
                   .arg(1e6 / bare, 6, 'f', 2);

    // One figure: the median rate of kRuns passes over the stream.
    enum Stage { ReaderOnly, ToSeats, Applied };
    // Each pass follows a bare one, and the ratio is that of the two, so
    // that other load on the machine weighs on both alike.
    struct Figure
    {
        double rate;
        double ofBare;
    };
    const auto measure = [&](int perRead, Stage stage) {
        const QList<QByteArray> stream = reads(texts, perRead);
        QList<double> rates, ratios;
        for (int run = 0; run < kRuns; ++run) {
            const double bareNow = bareRate();
            RelayLineReader reader;
            int handled = 0;
            QElapsedTimer t;
            t.start();
            for (const QByteArray &read : stream) {
                const QStringList lines = reader.feed(read);
                for (const QString &line : lines) {
                    ++handled;
                    if (stage == ReaderOnly) {
                        sink += line.size();
                        continue;
                    }
                    const QChatingWidget::RelayMessage m = room.readRelayMessage(line);
                    sink += m.times.size() + m.experiences.size() + m.mutes.size();
                    if (stage == Applied)
                        room.applyRelayMessage(m);
                }
            }
            const qint64 ns = t.nsecsElapsed();
            if (handled != count) {
                out << "lost messages: " << handled << " of " << count << '\n';
                ::exit(1);
            }
            rates << count * 1e9 / double(ns);
            ratios << rates.last() / bareNow;
        }
        return Figure{median(rates), median(ratios)};
    };
    const auto print = [&](const QString &name, const Figure &f) {
        out << QStringLiteral("%1  %2 msg/s  %3 us/msg  %4 of bare\n")
                       .arg(name, -40)
                       .arg(f.rate, 10, 'f', 0)
                       .arg(1e6 / f.rate, 6, 'f', 2)
                       .arg(f.ofBare, 4, 'f', 2);
    };

    out << "through the reader and to the seats (split, Base64, UTF-8, JSON, seat look-up):\n";
    double perMessageAt1 = 0, perMessageAt100 = 0;
    for (int perRead : {1, 10, 100, 0}) {
        const Figure f = measure(perRead, ToSeats);
        print(perRead == 0 ? QStringLiteral("  each message split in two reads")
                           : QStringLiteral("  %1 per read").arg(perRead),
              f);
        // Per message, in units of the bare parse of the same moment.
        if (perRead == 1)
            perMessageAt1 = 1 / f.ofBare;
        if (perRead == 100)
            perMessageAt100 = 1 / f.ofBare;
    }
    out << "for comparison, 10 per read:\n";
    print(QStringLiteral("  the reader alone"), measure(10, ReaderOnly));
    print(QStringLiteral("  and the seats updated (labels, style)"), measure(10, Applied));
    out << QStringLiteral("cost per message at 100 per read / at 1 per read: %1 (goal: 0.80 to 1.20)\n")
                   .arg(perMessageAt100 / perMessageAt1, 0, 'f', 2);

    // A peer that trickles long lines: the work per byte must not grow with
    // what the reader keeps.
    QJsonArray gains;
    for (int i = 0; i < 1300; ++i)
        gains.append(QJsonObject{{QStringLiteral("roomid"), QString::number(100000 + i)},
                                 {QStringLiteral("experience"), i}});
    const QByteArray longLine =
            QJsonDocument(QJsonObject{{QStringLiteral("opt"), QStringLiteral("broadroom")},
                                      {QStringLiteral("experience"), gains}})
                    .toJson(QJsonDocument::Compact);
    const QByteArray longWire = (longLine + '\n').toBase64() + '\n';
    out << "one long line (" << longWire.size()
        << " bytes on the wire) trickled in, whole time (goal: under 50 ms each):\n";
    for (int step : {1, 16, 1024}) {
        QList<double> ms;
        for (int run = 0; run < 3; ++run) {
            RelayLineReader reader;
            int lines = 0;
            QElapsedTimer t;
            t.start();
            for (int at = 0; at < longWire.size(); at += step)
                lines += reader.feed(longWire.mid(at, step)).size();
            ms << t.nsecsElapsed() / 1e6;
            if (lines != 1) {
                out << "lost the long line\n";
                ::exit(1);
            }
        }
        out << QStringLiteral("  %1 bytes per read  %2 ms\n").arg(step, 5).arg(median(ms), 8, 'f', 2);
    }
    return sink < 0 ? 1 : 0;
}
