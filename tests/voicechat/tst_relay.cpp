/*
 * Runs the voice room's relay path against a RelayServer listening on loopback. RelayLineReader is
 * fed byte chunks directly and checked for the messages it yields and the lines it drops. The
 * process-wide QClientSocketObject is checked for binding, heartbeats, flattened text and
 * reconnect back-off. QChatingWidget seats are checked for how they send and apply broadroom
 * broadcasts. init points the client at the server through configuration overrides and resets both
 * the singleton and quinlo_sim, so each test starts from a fresh connection. connectAs waits until
 * the server sees exactly one member bound, then clears the server's log so that later assertions
 * see only what the test itself caused.
 */
#include "qchatingwidget.h"
#include "qchatmemberwidget.h"
#include "qclientsocketobject.h"
#include "qmiddledataclass.h"
#include "quinlosim.h"
#include "quinlotoken.h"
#include "relaylinereader.h"
#include "relayserver.h"
#include "testkit.h"
#include "textcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using devserver::RelayServer;

namespace {
// The two member ids used throughout; kOwner is also the room id whenever a room is opened with
// setRoom.
const QString kOwner = QStringLiteral("100101");
const QString kGuest = QStringLiteral("100001");

// One message as the relay server sends it.
QByteArray wire(const QString &line)
{
    // Ends the block with a newline on the wire; reader rows also use RelayServer::encode alone,
    // to test streams with no wire delimiter.
    return RelayServer::encode(line) + '\n';
}

QJsonObject json(const QString &text)
{
    // Text that is not a JSON object parses to an empty QJsonObject, so broadcasts skips lines
    // such as the heartbeat "h" without special handling.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The broadroom lines the server received, parsed.
QList<QJsonObject> broadcasts(const RelayServer &server)
{
    QList<QJsonObject> all;
    // Scans the server's whole log on every call, so counts include everything received since the
    // last clearLines.
    for (const RelayServer::Line &line : server.lines()) {
        const QJsonObject o = json(line.text);
        if (o.value(QLatin1String("opt")).toString() == QLatin1String("broadroom"))
            all << o;
    }
    return all;
}

// Builds the "user" array the room sends: one object per member, keyed "roomid", in the given
// order. Comparisons against it are therefore order-sensitive.
QJsonArray users(std::initializer_list<QString> ids)
{
    QJsonArray a;
    for (const QString &id : ids)
        a.append(QJsonObject{{QStringLiteral("roomid"), id}});
    return a;
}
} // namespace

// The relay client and the voice room's relay side against the relay
// stand-in on loopback; the reader on its own.
class TstRelay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reader_data();
    void reader();
    void readerBoundsItsBuffer();
    void readerSplitAnywhere();
    void readerDecodesEachQuantumOnce();

    void bindHeartbeatAndLines();
    void hostMustBeAnAddress();
    void dropReconnectAndBackOff();
    void bindAgainWithAnotherId();

    void quiet_data();
    void quiet();
    void broadroomToTheRightSeats();
    void broadcastKinds();
    void experienceOncePerChange();
    void ownerMutesAGuest();
    void framings_data();
    void framings();
    void seatingFromJoinBroadcasts();
    void twoProgramsInOneRoom();

private:
    // The process-wide client, connected and bound as `me`.
    QClientSocketObject *connectAs(const QString &me);

    // The client picks up these overrides when getInstance creates it, so any override a test
    // changes must be set before that test's first getInstance.
    testkit::TestConfig m_config;
    // Rebuilt for every test, so lines, bound members, framing and refusing state never carry over
    // from one test to the next.
    std::unique_ptr<RelayServer> m_server;
};

void TstRelay::init()
{
    // Clears the recorded microphone calls and members, so records().mutes counts only this test's
    // calls.
    quinlo_sim::reset();
    m_server = std::make_unique<RelayServer>();
    QVERIFY(m_server->listen());
    m_config.setOverride(QStringLiteral("RELAY_HOST"), m_server->host());
    m_config.setOverride(QStringLiteral("RELAY_PORT"), QString::number(m_server->port()));
    // Drops the process-wide client so the next getInstance connects afresh to this test's port.
    QClientSocketObject::resetInstance();
    QMiddleDataClass::getInstance()->setRoomId(kGuest);
}

void TstRelay::cleanup()
{
    // The singleton is dropped here as well as in init, so no test leaves a live connection behind
    // for the next one.
    QClientSocketObject::resetInstance();
    m_server.reset();
}

QClientSocketObject *TstRelay::connectAs(const QString &me)
{
    // The own id must be set before getInstance, because the bind sent on connect carries it, as
    // bindHeartbeatAndLines checks.
    QMiddleDataClass::getInstance()->setRoomId(me);
    QClientSocketObject *client = QClientSocketObject::getInstance();
    // QTRY_COMPARE returns from the enclosing function when it fails, so it is wrapped in a void
    // lambda to fit a function that returns a pointer.
    [&] { QTRY_COMPARE(m_server->boundMembers(), QStringList{me}); }();
    // Removes the bind line, so callers index lines() from their own first send.
    m_server->clearLines();
    return client;
}

// ---------------------------------------------------------------- reader

void TstRelay::reader_data()
{
    // reads are the chunks fed in order, as TCP might deliver them; messages are the decoded
    // texts, each keeping its "\n"; dropped is the final droppedCount.
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("dropped");

    const QString a = QStringLiteral("{\"opt\":\"quiet\",\"data\":1}");
    const QString b = QStringLiteral("{\"opt\":\"broadroom\",\"time\":[{\"roomid\":\"1\",\"time\":\"12:00:00\"}]}");
    const QString c = QStringLiteral("{\"opt\":\"broadroom\",\"quite\":[{\"roomid\":\"名\",\"mute\":0}]}");
    const QByteArray wb = wire(b);

    QTest::newRow("one per read") << QList<QByteArray>{wire(a), wire(b)}
                                  << QStringList{a + "\n", b + "\n"} << 0;
    QTest::newRow("three in one read")
            << QList<QByteArray>{wire(a) + wire(b) + wire(c)}
            << QStringList{a + "\n", b + "\n", c + "\n"} << 0;
    // Cutting at 9 leaves two full Base64 quanta plus one character, so the reader must hold a
    // partial quantum across reads.
    QTest::newRow("split in two") << QList<QByteArray>{wb.left(9), wb.mid(9)}
                                  << QStringList{b + "\n"} << 0;
    QTest::newRow("split, then two more")
            << QList<QByteArray>{wb.left(20), wb.mid(20) + wire(a) + wire(c).left(5),
                                 wire(c).mid(5)}
            << QStringList{b + "\n", a + "\n", c + "\n"} << 0;
    // a is already complete at the end of its own block, so the "\n" that opens the next read is
    // only an empty separator.
    QTest::newRow("delimiter in the next read")
            << QList<QByteArray>{RelayServer::encode(a), QByteArray("\n") + wire(b)}
            << QStringList{a + "\n", b + "\n"} << 0;
    // With no wire newline at all, each message ends where its decoded text reaches "\n", not
    // where the wire line ends.
    QTest::newRow("no delimiter at all")
            << QList<QByteArray>{RelayServer::encode(a), RelayServer::encode(c)}
            << QStringList{a + "\n", c + "\n"} << 0;
    // Padded ("=") and unpadded texts back to back, the last one cut.
    const QString unpadded = QStringLiteral("{\"opt\":\"quiet\",\"data\":100}");
    // a is 24 bytes and unpadded is 26. The check only holds if each encoded block carries one
    // more byte, the message's own "\n": 25 bytes leave "=" padding, while 27 fill nine quanta
    // exactly.
    QVERIFY(RelayServer::encode(a).endsWith('=') && !RelayServer::encode(unpadded).endsWith('='));
    // Padding marks the end of a; the unpadded block ends exactly on a quantum, so only its
    // decoded "\n" separates it from the next a. The last block arrives across two reads.
    QTest::newRow("no delimiter, back to back")
            << QList<QByteArray>{RelayServer::encode(a) + RelayServer::encode(unpadded)
                                         + RelayServer::encode(a) + RelayServer::encode(c).left(6),
                                 RelayServer::encode(c).mid(6)}
            << QStringList{a + "\n", unpadded + "\n", a + "\n", c + "\n"} << 0;
    // A message is its text up to the first "\n"; every further line of it
    // is dropped, and counted.
    QTest::newRow("two lines in one block: the first")
            << QList<QByteArray> {(a + "\n" + b + "\n").toUtf8().toBase64() + "\n" + wire(c)}
            << QStringList {a + "\n", c + "\n"} << 1;
    // All three lines share one block with no wire newline. a is kept, b and c count as two drops,
    // and the wire(a) that follows still comes out.
    QTest::newRow("three lines in one block, no delimiter")
            << QList<QByteArray> {(a + "\n" + b + "\n" + c + "\n").toUtf8().toBase64(), wire(a)}
            << QStringList {a + "\n", a + "\n"} << 2;
    // The unended "xyz" is dropped when the wire newline closes the block, which counts as one
    // drop.
    QTest::newRow("a line and an unended one")
            << QList<QByteArray> {(a + "\nxyz").toUtf8().toBase64() + "\n" + wire(b)}
            << QStringList {a + "\n", b + "\n"} << 1;
    // Empty lines after the first cost nothing, so the count stays 0.
    QTest::newRow("a line and empty lines")
            << QList<QByteArray> {(a + "\n\n\n").toUtf8().toBase64() + "\n" + wire(b)}
            << QStringList {a + "\n", b + "\n"} << 0;
    // The rest begins in the quantum that ends the line: "\nX" padded, and
    // "\nXY" unpadded.
    const QString whole = QStringLiteral("{\"opt\":\"quiet\",\"data\":1234}");
    // whole is 27 bytes, a multiple of 3, so its Base64 ends on a quantum boundary. "\nX" (2
    // bytes) then forms one padded quantum, and "\nXY" (3 bytes) one full unpadded quantum, each
    // mixing the line's end with the rest.
    QVERIFY(whole.toUtf8().size() % 3 == 0);
    QTest::newRow("rest in the line's last quantum, padded")
            << QList<QByteArray> {(whole + "\nX").toUtf8().toBase64() + "\n" + wire(b)}
            << QStringList {whole + "\n", b + "\n"} << 1;
    QTest::newRow("rest in the line's last quantum, unpadded")
            << QList<QByteArray> {(whole + "\nXY").toUtf8().toBase64() + "\n" + wire(b)}
            << QStringList {whole + "\n", b + "\n"} << 1;
    // 60 characters decode to 45 bytes, which passes a's 25 bytes and reaches into b. The "%" then
    // cuts the block: a is delivered and the rest counts once.
    QTest::newRow("rest cut by a character that is not Base64")
            << QList<QByteArray> {(a + "\n" + b + "\n").toUtf8().toBase64().left(60) + "%\n"
                                  + wire(c)}
            << QStringList {a + "\n", c + "\n"} << 1;
    // The leading "\n\r\n" only gives empty lines, and the trailing "\r\n" works as a delimiter.
    QTest::newRow("CRLF and empty lines") << QList<QByteArray>{"\n\r\n" + RelayServer::encode(a) + "\r\n"}
                                          << QStringList{a + "\n"} << 0;
    // Raw JSON on the wire is not Base64; it costs one drop and does not affect the following
    // block.
    QTest::newRow("not Base64") << QList<QByteArray>{"{\"opt\":\"quiet\"}\n" + wire(a)}
                                << QStringList{a + "\n"} << 1;
    // Bytes that decode but are not UTF-8 count as one drop.
    QTest::newRow("not UTF-8") << QList<QByteArray>{QByteArray("\xff\xfe{}\n").toBase64() + "\n" + wire(a)}
                               << QStringList{a + "\n"} << 1;

    // What cannot become a line is dropped at once and costs no other
    // message. A stray text without its "\n" (padded: 25 characters) would
    // mute the microphone if it were taken.
    const QByteArray stray = QByteArrayLiteral("{\"opt\":\"quiet\",\"data\":77}");
    // stray's 25 bytes give Base64 ending in "=", so its end is visible and it can be dropped at
    // once instead of waiting for a "\n" it never has.
    QVERIFY(stray.toBase64().endsWith('='));
    QTest::newRow("not Base64, then a message")
            << QList<QByteArray>{QByteArrayLiteral("{\"opt\":\"quiet\",\"data\":0}"), wire(a)}
            << QStringList{a + "\n"} << 1;
    // The junk is dropped within its own read, so b, which has no delimiter, still decodes in the
    // next read.
    QTest::newRow("not Base64, then a message without delimiter")
            << QList<QByteArray>{QByteArrayLiteral("%%%"), RelayServer::encode(b)}
            << QStringList{b + "\n"} << 1;
    QTest::newRow("Base64 without \\n, delimited")
            << QList<QByteArray>{stray.toBase64() + "\n", wire(a)} << QStringList{a + "\n"} << 1;
    // The padding closes stray even though no wire newline follows; it is dropped and wire(a)
    // comes out.
    QTest::newRow("padded text without \\n, then a message")
            << QList<QByteArray>{stray.toBase64(), wire(a)} << QStringList{a + "\n"} << 1;
    QTest::newRow("padded text without \\n, then one without delimiter")
            << QList<QByteArray>{stray.toBase64(), RelayServer::encode(c)} << QStringList{c + "\n"}
            << 1;
    // The drop counts at once, with nothing further fed.
    QTest::newRow("padded text without \\n, alone") << QList<QByteArray>{stray.toBase64()}
                                                   << QStringList{} << 1;
    // In one read, the padding ends stray, and the block right after it decodes.
    QTest::newRow("padded text without \\n in one read with a message")
            << QList<QByteArray>{stray.toBase64() + RelayServer::encode(a)} << QStringList{a + "\n"}
            << 1;
    // The control bytes are not Base64: one drop, after which the split message is still assembled
    // across two reads.
    QTest::newRow("junk read, then a message split in two")
            << QList<QByteArray>{QByteArrayLiteral("\x01\x02\x03"), wb.left(7), wb.mid(7)}
            << QStringList{b + "\n"} << 1;
    // a plus "\n" is 25 bytes, so wire(a) ends in "==\n"; the cut falls between the two "="
    // characters and costs nothing.
    QTest::newRow("split inside the padding")
            << QList<QByteArray>{wire(a).left(wire(a).size() - 2), wire(a).right(2) + wire(b)}
            << QStringList{a + "\n", b + "\n"} << 0;
    // Ten characters are two quanta plus two, so the wire newline ends the block mid-quantum: one
    // drop, and the next message is unaffected.
    QTest::newRow("cut inside a quantum, then a delimiter")
            << QList<QByteArray>{RelayServer::encode(b).left(10) + "\n" + wire(a)}
            << QStringList{a + "\n"} << 1;
}

void TstRelay::reader()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, messages);
    QFETCH(int, dropped);
    // One reader per row: feed returns only the messages completed by that chunk, while
    // droppedCount accumulates over all of them.
    RelayLineReader r;
    QStringList got;
    for (const QByteArray &read : reads)
        got << r.feed(read);
    QCOMPARE(got, messages);
    QCOMPARE(r.droppedCount(), dropped);
}

void TstRelay::readerBoundsItsBuffer()
{
    RelayLineReader r;
    const QString a = QStringLiteral("{\"opt\":\"quiet\",\"data\":0}");
    // A line that never ends: dropped once it outgrows the buffer, up to the
    // "\n" that ends it or the end of the read; the next read starts afresh.
    const QByteArray junk(RelayLineReader::kMaxBufferBytes / 2, 'A');
    QVERIFY(r.feed(junk).isEmpty());
    QCOMPARE(r.pendingBytes(), junk.size());
    // Pending plus this read comes to 1.5 times the limit, so the held bytes and the rest of this
    // read go as one drop, and nothing stays pending.
    QVERIFY(r.feed(junk + junk).isEmpty());
    QCOMPARE(r.pendingBytes(), 0);
    QCOMPARE(r.droppedCount(), 1);
    // The leftover "A"s up to the "\n" make the second drop, and a still comes out of the same
    // read.
    QCOMPARE(r.feed(junk + "\n" + wire(a)), QStringList{a + "\n"});
    QCOMPARE(r.droppedCount(), 2);
    // One oversized line arriving whole is dropped as well.
    const QByteArray big = QByteArray(RelayLineReader::kMaxBufferBytes + 4, 'A') + '\n';
    // limit+4 bytes before the newline: the third drop, with nothing left pending and a delivered.
    QCOMPARE(r.feed(big + wire(a)), QStringList{a + "\n"});
    QCOMPARE(r.droppedCount(), 3);
    QCOMPARE(r.pendingBytes(), 0);
    // An unpadded Base64 prefix can still become a line: it is kept.
    const QByteArray prefix = QByteArrayLiteral("{\"opt\":\"quiet\",\"data\":70").toBase64();
    QVERIFY(!prefix.endsWith('='));
    QVERIFY(r.feed(prefix).isEmpty());
    QCOMPARE(r.pendingBytes(), prefix.size());
    // The second, separately encoded block appends "}\n" to the prefix's text, and the two form
    // one message.
    QCOMPARE(r.feed(QByteArrayLiteral("}\n").toBase64() + "\n"),
             QStringList{QStringLiteral("{\"opt\":\"quiet\",\"data\":70}\n")});
}

void TstRelay::readerSplitAnywhere()
{
    // However TCP cuts a stream (every place of one cut, and every byte on
    // its own), the same messages come out.
    const QString a = QStringLiteral("{\"opt\":\"quiet\",\"data\":1}");
    const QString b = QStringLiteral("{\"opt\":\"broadroom\",\"time\":[{\"roomid\":\"1\",\"time\":\"12:00:00\"}]}");
    const QString c = QStringLiteral("{\"opt\":\"broadroom\",\"quite\":[{\"roomid\":\"名\",\"mute\":0}]}");
    const QString unpadded = QStringLiteral("{\"opt\":\"quiet\",\"data\":100}");
    // Mixes a delimited block, three back-to-back undelimited ones, a CRLF, a two-line block and a
    // final delimited message.
    const QByteArray stream = wire(a) + RelayServer::encode(b) + RelayServer::encode(unpadded)
            + RelayServer::encode(c) + "\r\n" + (a + "\n" + b + "\n").toUtf8().toBase64()
            + "\n" + wire(c);
    const QStringList expected{a + "\n", b + "\n", unpadded + "\n", c + "\n", a + "\n", c + "\n"};
    // The second line of the two-line block.
    const int dropped = 1;
    {
        RelayLineReader r;
        QCOMPARE(r.feed(stream), expected);
        QCOMPARE(r.droppedCount(), dropped);
    }
    // cut runs from 0 through stream.size(), so an empty first feed and an empty second feed are
    // both covered.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        RelayLineReader r;
        QStringList got = r.feed(stream.left(cut));
        got << r.feed(stream.mid(cut));
        QVERIFY2(got == expected && r.droppedCount() == dropped,
                 qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
    RelayLineReader r;
    QStringList got;
    // One byte per feed, the finest cut TCP can make.
    for (char byte : stream)
        got << r.feed(QByteArray(1, byte));
    QCOMPARE(got, expected);
    QCOMPARE(r.droppedCount(), dropped);
}

void TstRelay::readerDecodesEachQuantumOnce()
{
    // A long line trickled in byte by byte: each Base64 quantum is decoded
    // once, and what is kept grows by the byte that came.
    QJsonArray entries;
    // Builds a large broadroom message; the two checks below pin its Base64 between half the limit
    // and the full limit, so it must be buffered but not dropped.
    for (int i = 0; entries.size() < 1200; ++i)
        entries.append(QJsonObject{{QStringLiteral("roomid"), QString::number(100000 + i)},
                                   {QStringLiteral("experience"), i}});
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("opt"), QStringLiteral("broadroom")},
                                                      {QStringLiteral("experience"), entries}})
                                    .toJson(QJsonDocument::Compact);
    const QByteArray base64 = (json + '\n').toBase64();
    QVERIFY(base64.size() > RelayLineReader::kMaxBufferBytes / 2);
    QVERIFY(base64.size() <= RelayLineReader::kMaxBufferBytes);
    RelayLineReader r;
    QStringList got;
    for (int i = 0; i < base64.size(); ++i) {
        got << r.feed(base64.mid(i, 1));
        // Until the message completes, pendingBytes is exactly the number of bytes fed so far, i +
        // 1.
        if (got.isEmpty())
            QCOMPARE(r.pendingBytes(), i + 1);
        // Allows at most about one decode per four bytes received, not a decode of the whole
        // buffer each time; after i = 7, for example, at most 2.
        QVERIFY(r.quantaDecoded() <= (i + 4) / 4);
    }
    QCOMPARE(got, QStringList{QString::fromUtf8(json) + "\n"});
    // toBase64 pads to a multiple of 4, so size / 4 is every quantum, each decoded exactly once.
    QCOMPARE(r.quantaDecoded(), qint64(base64.size() / 4));
    QCOMPARE(r.pendingBytes(), 0);
}

// ---------------------------------------------------------------- client

void TstRelay::bindHeartbeatAndLines()
{
    QMiddleDataClass::getInstance()->setRoomId(kGuest);
    QClientSocketObject *client = QClientSocketObject::getInstance();
    // getInstance returns before the socket connects; the connect completes in the event loop,
    // which QTRY spins.
    QVERIFY(!client->isConnected()); // connecting in the background
    QTRY_VERIFY(client->isConnected());
    // The first line on any connection is the bind carrying the own id.
    QTRY_COMPARE(m_server->lines().size(), 1);
    QCOMPARE(m_server->lines().at(0).text, QStringLiteral("{\"opt\":\"bind\",\"roomid\":\"100001\"}"));
    QCOMPARE(m_server->boundMembers(), QStringList{kGuest});

    // Timers are found by objectName, so renaming them breaks these lookups.
    auto *heartbeat = client->findChild<QTimer *>(QStringLiteral("heartbeatTimer"));
    QVERIFY(heartbeat->isActive());
    QCOMPARE(heartbeat->interval(), QClientSocketObject::kHeartbeatMs);
    // Sends the heartbeat "h" directly instead of waiting kHeartbeatMs.
    client->SlotTimerEvent();
    // Spaces go, also inside strings; each message is one line.
    client->sendText(QStringLiteral("{\"opt\": \"broadroom\", \"x\": \"a b  c\"}"));
    client->sendJson(QJsonObject{{QStringLiteral("opt"), QStringLiteral("名 字")}});
    QTRY_COMPARE(m_server->lines().size(), 4);
    QCOMPARE(m_server->lines().at(1).text, QStringLiteral("h"));
    QCOMPARE(m_server->lines().at(2).text, QStringLiteral("{\"opt\":\"broadroom\",\"x\":\"abc\"}"));
    QCOMPARE(m_server->lines().at(3).text, QStringLiteral("{\"opt\":\"名字\"}"));
    // The server attributes each line to the member bound on its connection.
    QCOMPARE(m_server->lines().at(3).memberId, kGuest);
}

void TstRelay::hostMustBeAnAddress()
{
    // Set after init but before the client exists, so the client receives a host name where it
    // expects an address.
    m_config.setOverride(QStringLiteral("RELAY_HOST"), QStringLiteral("localhost"));
    QClientSocketObject *client = QClientSocketObject::getInstance();
    QVERIFY(!client->isConnected());
    QVERIFY(!client->isReconnectPending());
    // sendText reports false when there is no connection.
    QVERIFY(!client->sendText(QStringLiteral("h")));
    client->SlotReconnectTimerEvent(); // still no address: one warning only
    // Leaves time for any attempted connection to reach the server before acceptedCount is
    // checked.
    QTest::qWait(50);
    QCOMPARE(m_server->acceptedCount(), 0);
    const QString warn = tessiva::fromLocal8Bit(testkit::readFile(m_config.logDir() + "/warn.log"));
    QCOMPARE(warn.count(QStringLiteral("\"localhost\"")), 1);
}

void TstRelay::dropReconnectAndBackOff()
{
    QClientSocketObject *client = connectAs(kGuest);
    auto *reconnect = client->findChild<QTimer *>(QStringLiteral("reconnectTimer"));

    // Dropped: the next attempt after a second binds again.
    m_server->dropConnections();
    // A dropped connection schedules a reconnect with the first delay.
    QTRY_VERIFY(client->isReconnectPending());
    QCOMPARE(reconnect->interval(), QClientSocketObject::kReconnectFirstMs);
    QVERIFY(!client->sendText(QStringLiteral("h"))); // nothing while unconnected
    client->SlotReconnectTimerEvent();
    QTRY_COMPARE(m_server->boundMembers(), QStringList{kGuest});
    // After the reconnect, the log holds only the new bind; connectAs cleared the earlier lines.
    QCOMPARE(m_server->lines().size(), 1);
    QCOMPARE(json(m_server->lines().at(0).text).value("opt").toString(), QStringLiteral("bind"));

    // Refused: the wait doubles up to its ceiling.
    QVERIFY(m_server->setRefusing(true));
    m_server->dropConnections();
    QList<int> waits;
    // Each refused attempt doubles the wait: 1000, 2000, 4000, 8000, 16000, then 32000, which is
    // capped to kReconnectMaxMs (30000) and stays there.
    for (int i = 0; i < 7; ++i) {
        QTRY_VERIFY(client->isReconnectPending());
        waits << reconnect->interval();
        client->SlotReconnectTimerEvent();
    }
    QCOMPARE(waits, QList<int>({1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    QCOMPARE(QClientSocketObject::kReconnectMaxMs, 30000);

    // Back: connected and bound, and the wait starts again at a second.
    QVERIFY(m_server->setRefusing(false));
    // A successful connect resets the delay to kReconnectFirstMs and leaves no reconnect pending.
    client->SlotReconnectTimerEvent();
    QTRY_COMPARE(m_server->boundMembers(), QStringList{kGuest});
    QCOMPARE(client->reconnectDelayMs(), QClientSocketObject::kReconnectFirstMs);
    QVERIFY(!client->isReconnectPending());
}

void TstRelay::bindAgainWithAnotherId()
{
    QClientSocketObject *client = connectAs(kGuest);
    // A room entered under another own id binds that id on this connection.
    QMiddleDataClass::getInstance()->setRoomId(kOwner);
    QChatingWidget room;
    room.setRoom(kOwner, quinlo_token::make(kOwner, kOwner));
    // The connection now holds only kOwner, so the bind replaced the earlier one rather than
    // adding to it.
    QTRY_COMPARE(m_server->boundMembers(), QStringList{kOwner});
    QCOMPARE(client->boundMemberId(), kOwner);
    // The same id again binds nothing more.
    room.setRoom(kOwner, quinlo_token::make(kOwner, kOwner));
    client->SlotTimerEvent();
    QTRY_COMPARE(m_server->lines().size(), 2);
    QCOMPARE(m_server->lines().at(1).text, QStringLiteral("h"));
    // A new connection binds the room's id.
    m_server->dropConnections();
    QTRY_VERIFY(client->isReconnectPending());
    client->SlotReconnectTimerEvent();
    QTRY_COMPARE(m_server->boundMembers(), QStringList{kOwner});
}

// ---------------------------------------------------------------- room

void TstRelay::quiet_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("muted");
    // Only the integer 1 unmutes; 0, 2, a string or a missing value all mute.
    QTest::newRow("1 unmutes") << QJsonValue(1) << false;
    QTest::newRow("0") << QJsonValue(0) << true;
    QTest::newRow("2") << QJsonValue(2) << true;
    QTest::newRow("text") << QJsonValue(QStringLiteral("x")) << true;
    QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << true;
}

void TstRelay::quiet()
{
    QFETCH(QJsonValue, data);
    QFETCH(bool, muted);
    connectAs(kGuest);
    QChatingWidget room;
    room.widget_user_1->setChatUser(kGuest, 0);
    QVERIFY(m_server->sendQuiet(kGuest, data));
    // Exactly one microphone call is recorded for one quiet message.
    QTRY_COMPARE(quinlo_sim::records().mutes.size(), size_t(1));
    QCOMPARE(bool(quinlo_sim::records().mutes.back()), muted);
    // quiet acts only on the microphone; the seat's mute notice stays hidden.
    QVERIFY(room.widget_user_1->label_mute->isHidden()); // no seat changes
}

void TstRelay::broadroomToTheRightSeats()
{
    connectAs(kGuest);
    QChatingWidget room;
    room.widget_owner->setChatUser(kOwner, 0);
    room.widget_user_1->setChatUser(kGuest, 0);
    room.widget_user_2->setChatUser(QStringLiteral("100002"), 0);
    // The time array holds an unknown member and an entry without roomid, both of which must be
    // ignored. In "quite", mute 0 marks a member muted and mute 1 not muted.
    const QJsonObject message{
            {"opt", "broadroom"},
            {"user", users({kOwner, kGuest})},
            {"time",
             QJsonArray{QJsonObject{{"roomid", kOwner}, {"time", "20:00:01"}},
                        QJsonObject{{"roomid", "999999"}, {"time", "20:00:02"}},
                        QJsonObject{{"time", "20:00:03"}}}},
            {"experience", QJsonArray{QJsonObject{{"roomid", kOwner}, {"experience", 1234567}}}},
            {"quite",
             QJsonArray{QJsonObject{{"roomid", kGuest}, {"mute", 0}},
                        QJsonObject{{"roomid", "100002"}, {"mute", 1}}}}};
    m_server->sendMessage(kGuest, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));

    QTRY_COMPARE(room.widget_owner->startTime(), QStringLiteral("20:00:01"));
    // Experience is shown with thousands separators: 1234567 becomes "1,234,567".
    QCOMPARE(room.widget_owner->label_experience->text(), QStringLiteral("1,234,567"));
    // The own seat muted by the owner: the notice and the microphone.
    QVERIFY(room.widget_user_1->isAdminMuted());
    QVERIFY(!room.widget_user_1->label_mute->isHidden());
    QCOMPARE(room.widget_user_1->label_mute->text(), QStringLiteral("管理员禁言中"));
    // The guest is the own id, so its mute also reaches the microphone, and it is the only
    // microphone call made.
    QCOMPARE(quinlo_sim::records().mutes, std::vector<bool>{true});
    QVERIFY(!room.widget_user_2->isAdminMuted());
    // Unknown members and entries without one touch no seat.
    for (QChatMemberWidget *seat : room.seats()) {
        if (seat != room.widget_owner)
            QVERIFY2(seat->startTime().isEmpty(), qPrintable(seat->objectName()));
    }
    // Experience applies only to the member it names; the guest's seat stays "0".
    QCOMPARE(room.widget_user_1->label_experience->text(), QStringLiteral("0"));
}

void TstRelay::broadcastKinds()
{
    QMiddleDataClass::getInstance()->setRoomId(kOwner);
    connectAs(kOwner);
    QChatingWidget room;
    room.widget_owner->setChatUser(kOwner, 0);
    room.widget_user_1->setChatUser(kGuest, 0);

    // Nothing to report: nothing at all goes out.
    room.broadcastSeats(2);
    room.SlotSocketTimerEvent();
    QVERIFY(QClientSocketObject::getInstance()->sendText(QStringLiteral("h")));
    QTRY_COMPARE(m_server->lines().size(), 1);
    QCOMPARE(m_server->lines().at(0).text, QStringLiteral("h"));

    // Kind 2: the start times and the mutes, each naming the seated members.
    room.widget_user_1->setChatStartTime(QStringLiteral("21:00:00"));
    room.widget_user_1->setMuteState(0);
    room.broadcastSeats(2);
    // Kind 2 sends two separate broadroom messages, times then mutes, each with the full seated
    // list. The owner has no start time and no mute state, so only the guest is listed in each.
    QTRY_COMPARE(broadcasts(*m_server).size(), 2);
    const QJsonArray seated = users({kOwner, kGuest});
    QCOMPARE(broadcasts(*m_server).at(0),
             QJsonObject({{"opt", "broadroom"},
                          {"user", seated},
                          {"time", QJsonArray{QJsonObject{{"roomid", kGuest}, {"time", "21:00:00"}}}}}));
    QCOMPARE(broadcasts(*m_server).at(1),
             QJsonObject({{"opt", "broadroom"},
                          {"user", seated},
                          {"quite", QJsonArray{QJsonObject{{"roomid", kGuest}, {"mute", 0}}}}}));
    // Kind 1 sends only coin gains: here none.
    m_server->clearLines();
    room.SlotSocketTimerEvent();
    // The heartbeat goes last as a marker; once it arrives, any broadcast sent before it is
    // already in the log.
    QClientSocketObject::getInstance()->SlotTimerEvent();
    QTRY_COMPARE(m_server->lines().size(), 1);
    QCOMPARE(m_server->lines().at(0).text, QStringLiteral("h"));
}

void TstRelay::experienceOncePerChange()
{
    connectAs(kOwner);
    QChatingWidget room;
    room.widget_user_1->setChatUser(kGuest, 1);
    // invokeMethod returns false when no slot has that name, which the QSKIP below relies on.
    const auto coins = [&](qlonglong total) {
        return QMetaObject::invokeMethod(room.widget_user_1, "SlotUserExperience",
                                         Q_ARG(qlonglong, total));
    };
    if (!coins(1000))
        QSKIP("the seats poll no coins in this build");
    // The same total as before is no change; 1500 then gives a gain of 500 over 1000.
    coins(1000);
    coins(1500);
    room.SlotSocketTimerEvent();
    // The gain was sent by the first tick, so the second has nothing new to send.
    room.SlotSocketTimerEvent(); // no new sample: nothing more
    // A repeated total yields no gain and no further broadcast.
    coins(1500);
    room.SlotSocketTimerEvent();
    QClientSocketObject::getInstance()->SlotTimerEvent();
    QTRY_VERIFY(!m_server->lines().isEmpty() && m_server->lines().last().text == "h");
    // Only the guest is seated in this room, so the user list names just kGuest.
    QCOMPARE(broadcasts(*m_server),
             QList<QJsonObject>({QJsonObject{
                     {"opt", "broadroom"},
                     {"user", users({kGuest})},
                     {"experience",
                      QJsonArray{QJsonObject{{"roomid", kGuest}, {"experience", 500}}}}}}));
}

void TstRelay::ownerMutesAGuest()
{
    connectAs(kOwner);
    QChatingWidget room;
    room.setRoom(kOwner, quinlo_token::make(kOwner, kOwner));
    room.widget_owner->setChatUser(kOwner, 1);
    room.widget_user_1->setChatUser(kGuest, 1);
    // Clicking the guest's microphone button only sends a broadcast with mute 0; the seat changes
    // when the server echoes it back, hence the QTRY.
    room.widget_user_1->on_pushButton_mkf_clicked();
    // The relay echoes the broadcast: the owner's seat of the guest shows it.
    QTRY_VERIFY(room.widget_user_1->isAdminMuted());
    QVERIFY(!room.widget_user_1->label_mute->isHidden());
    QCOMPARE(broadcasts(*m_server),
             QList<QJsonObject>({QJsonObject{
                     {"opt", "broadroom"},
                     {"user", users({kOwner, kGuest})},
                     {"quite", QJsonArray{QJsonObject{{"roomid", kGuest}, {"mute", 0}}}}}}));
    // The own id is the owner's, so the guest's mute makes no local microphone call.
    QVERIFY(quinlo_sim::records().mutes.empty()); // not the owner's microphone
    // And on again.
    room.widget_user_1->on_pushButton_mkf_clicked();
    QTRY_VERIFY(!room.widget_user_1->isAdminMuted());
    QCOMPARE(broadcasts(*m_server).last().value("quite").toArray().at(0).toObject().value("mute"),
             QJsonValue(1));

    // A guest's client switches another member's microphone for nobody.
    m_server->clearLines();
    // From here the own id is the guest's, so this room's clicks on other members' seats must send
    // nothing.
    QMiddleDataClass::getInstance()->setRoomId(kGuest);
    QChatingWidget guestRoom;
    guestRoom.setRoom(kOwner, quinlo_token::make(kOwner, kGuest));
    guestRoom.widget_owner->setChatUser(kOwner, 0);
    guestRoom.widget_owner->on_pushButton_mkf_clicked();
    guestRoom.SlotChatUserMkf(QStringLiteral("100002"), true, 0);
    // The heartbeat marks the end of whatever the clicks could have sent.
    QClientSocketObject::getInstance()->SlotTimerEvent();
    QTRY_VERIFY(!m_server->lines().isEmpty() && m_server->lines().last().text == "h");
    QVERIFY(broadcasts(*m_server).isEmpty());
}

void TstRelay::framings_data()
{
    QTest::addColumn<int>("framing");
    QTest::newRow("one per write") << int(RelayServer::Framing::Line);
    QTest::newRow("together") << int(RelayServer::Framing::Coalesced);
    QTest::newRow("split") << int(RelayServer::Framing::Split);
    QTest::newRow("no delimiter") << int(RelayServer::Framing::Bare);
}

void TstRelay::framings()
{
    // The owner's seating broadcast (start times and mutes, sent at once)
    // reaches every seat however the server cuts it into writes.
    QFETCH(int, framing);
    // Set before connecting; it governs how the server cuts its outgoing messages into writes.
    m_server->setFraming(RelayServer::Framing(framing));
    connectAs(kOwner);
    QChatingWidget room;
    room.widget_owner->setChatUser(kOwner, 0);
    room.widget_user_1->setChatUser(kGuest, 0);
    room.widget_user_2->setChatUser(QStringLiteral("100002"), 0);
    room.widget_user_1->setChatStartTime(QStringLiteral("20:01:00"));
    room.widget_user_2->setMuteState(0);
    // Sends the time and mute messages back to back; the server's echo of them reaches this client
    // under the chosen framing.
    room.broadcastSeats(2);
    // Forgotten here: only the echo brings them back.
    room.widget_user_1->setChatStartTime(QString());
    room.widget_user_2->setMuteState(1);
    QTRY_VERIFY(room.widget_user_1->startTime() == QLatin1String("20:01:00")
                && room.widget_user_2->isAdminMuted());
    // Exactly two broadcasts: the echo must not trigger any further sends.
    QCOMPARE(broadcasts(*m_server).size(), 2);
}

void TstRelay::seatingFromJoinBroadcasts()
{
    // The owner's client seats the members of the join result and tells the
    // room what it knows of them; a guest who joins later starts another.
    connectAs(kOwner);
    // Registers the guest as a member of room kOwner in the simulated SDK; the room seats members
    // from this list.
    quinlo_sim::addMember(kOwner.toStdString(), kGuest.toStdString());
    QChatingWidget room;
    room.setRoom(kOwner, quinlo_token::make(kOwner, kOwner));
    // Enters the room and runs three SDK ticks, after which the owner and the guest are seated.
    room.SlotRoomInTimerEvent();
    for (int i = 0; i < 3; ++i)
        room.SlotSdkTimerEvent();
    QCOMPARE(room.widget_owner->memberId(), kOwner);
    QCOMPARE(room.widget_user_1->memberId(), kGuest);
    auto *relayTimer = room.findChild<QTimer *>(QStringLiteral("relayTimer"));
    QVERIFY(relayTimer->isActive());
    // Once seated, the room runs its relay timer at kRelayMs.
    QCOMPARE(relayTimer->interval(), QChatingWidget::kRelayMs);

    room.widget_user_1->setChatStartTime(QStringLiteral("19:30:00"));
    quinlo_sim::addMember(kOwner.toStdString(), "100002");
    // A member who joins later is seated on the next tick, which also sends a broadcast naming all
    // three members and the guest's start time.
    room.SlotSdkTimerEvent();
    QCOMPARE(room.widget_user_2->memberId(), QStringLiteral("100002"));
    QTRY_VERIFY(!broadcasts(*m_server).isEmpty());
    const QJsonObject last = broadcasts(*m_server).last();
    QCOMPARE(last.value("user").toArray(), users({kOwner, kGuest, "100002"}));
    QVERIFY(last.value("time").toArray().contains(
            QJsonObject{{"roomid", kGuest}, {"time", "19:30:00"}}));

    room.leaveRoom();
    // Leaving the room stops the relay timer.
    QVERIFY(!relayTimer->isActive());
}

void TstRelay::twoProgramsInOneRoom()
{
    // Two members' programs, each with its own connection to the relay: the
    // owner's (the process-wide client) and the guest's.
    QClientSocketObject *ownerClient = connectAs(kOwner);
    // A second client on the stack, apart from the singleton, bound explicitly with bindMember.
    QClientSocketObject guestClient;
    guestClient.bindMember(kGuest);
    QTRY_COMPARE(m_server->boundMembers(), QStringList({kGuest, kOwner}));

    QChatingWidget ownerRoom;
    ownerRoom.setRoom(kOwner, quinlo_token::make(kOwner, kOwner));
    QChatingWidget guestRoom;
    // The guest's room sends and receives through guestClient; the owner's room, given no client,
    // uses the process-wide one.
    guestRoom.setRelayClient(&guestClient);
    for (QChatingWidget *room : {&ownerRoom, &guestRoom}) {
        room->widget_owner->setChatUser(kOwner, room == &ownerRoom ? 1 : 0);
        room->widget_user_1->setChatUser(kGuest, room == &ownerRoom ? 1 : 0);
    }
    QCOMPARE(ownerClient->boundMemberId(), kOwner);

    // Both clocks count from the owner's seating.
    ownerRoom.widget_owner->setChatStartTime(QStringLiteral("20:00:00"));
    ownerRoom.widget_user_1->setChatStartTime(QStringLiteral("20:00:05"));
    ownerRoom.broadcastSeats(2);
    // The owner's broadcast reaches the guest's room through the guest's own connection.
    QTRY_COMPARE(guestRoom.widget_user_1->startTime(), QStringLiteral("20:00:05"));
    QCOMPARE(guestRoom.widget_owner->startTime(), QStringLiteral("20:00:00"));

    // The owner mutes the guest: the notice and the guest's microphone
    // muted. (Both rooms share this process's login record: from here on it
    // names the guest, as the guest's program would, and the owner's room,
    // whose echo ownerMutesAGuest follows, stops listening.)
    ownerRoom.widget_user_1->on_pushButton_mkf_clicked();
    // Detached before the own id switches to the guest, so the owner's room no longer handles the
    // echo.
    ownerRoom.setRelayClient(nullptr);
    QMiddleDataClass::getInstance()->setRoomId(kGuest);
    QTRY_VERIFY(guestRoom.widget_user_1->isAdminMuted());
    QVERIFY(!guestRoom.widget_user_1->label_mute->isHidden());
    // The guest's room treats the echoed mute as its own and mutes the microphone once.
    QTRY_COMPARE(quinlo_sim::records().mutes, std::vector<bool>{true});
    QVERIFY(!guestRoom.widget_owner->isAdminMuted());
}

// QTEST_MAIN creates the application object the widgets need, then runs every private slot in
// declaration order with init and cleanup around each one.
QTEST_MAIN(TstRelay)
#include "tst_relay.moc"
