#include "devserver.h"
#include "makerservice.h"
#include "pksocketserver.h"
#include "records.h"
#include "roomsocketserver.h"
#include "testkit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <QtTest>

using devserver::kRecordLimit;

namespace {

constexpr int kBeyond = 5; // records past the limit
// Upper bound of every wait below: a reply's end, a socket connection or a record showing up.
constexpr int kWaitMs = 20000;

// Serialises without whitespace, so a frame sent here compares as exact text with what the room
// records in received().
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// tessiva-devserver runs all evening: each kind of record keeps its latest
// kRecordLimit entries, oldest forgotten first.
class TstRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void requestsAndDeletions();
    void bigBodiesStayWithinTheByteBudget();
    void busyEveningKeepsAFewMegabytes();
    void framesChatAndKeepAlives();
    void pkTexts();

private:
    QWebSocket *openSocket(const QString &address);

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
};

void TstRecords::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_server.start());
    m_server.pkSockets()->setDemoInterval(0); // no gifts of its own
}

// The spy exists before open(), so a quick connection is not missed. The socket is a child of the
// test object. The result is nullptr when no connection came within kWaitMs.
QWebSocket *TstRecords::openSocket(const QString &address)
{
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QSignalSpy connected(socket, &QWebSocket::connected);
    socket->open(QUrl(QStringLiteral("ws://") + address));
    if (!connected.wait(kWaitMs))
        return nullptr;
    return socket;
}

void TstRecords::requestsAndDeletions()
{
    // One at a time, so that they arrive in order.
    QNetworkAccessManager manager;
    const QString base = m_server.origin("MAKER_API")
            + QLatin1String(devserver::MakerService::kRobotPath) + "oss/del_oss_object/object/";
    // Sends f0 to f(kRecordLimit + 4), and only the last kRecordLimit survive. So the oldest kept
    // is f5 (kBeyond) and the newest is f(kRecordLimit + 4), both among the requests and among the
    // deleted names.
    for (int i = 0; i < kRecordLimit + kBeyond; ++i) {
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(base + QString("f%1").arg(i))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(kWaitMs));
        delete reply;
    }
    const QList<devserver::HttpRequest> requests = m_server.http("MAKER_API")->requests();
    QCOMPARE(requests.size(), kRecordLimit);
    QVERIFY(requests.first().target.endsWith("/f5"));
    QVERIFY(requests.last().target.endsWith(QString("/f%1").arg(kRecordLimit + 4).toLatin1()));
    const QStringList deleted = m_server.maker()->deletedFiles();
    QCOMPARE(deleted.size(), kRecordLimit);
    QCOMPARE(deleted.first(), QStringLiteral("f5"));
    QCOMPARE(deleted.last(), QString("f%1").arg(kRecordLimit + 4));
}

void TstRecords::bigBodiesStayWithinTheByteBudget()
{
    // Batches of megabytes, as a very busy room uploads them: the oldest go
    // once the bodies pass the budget, the newest stays.
    devserver::HttpServer *store = m_server.http("DATA_STORE");
    store->clearRequests();
    // One byte more than a quarter of the budget, so four bodies exceed it. The latest three,
    // big/2 to big/4, are expected to remain, the last one all 'e' ('a' + 4).
    const int size = int(devserver::kRecordBytesLimit / 4) + 1;
    QNetworkAccessManager manager;
    const auto post = [&](int i) {
        QNetworkRequest request(QUrl(m_server.origin("DATA_STORE") + QString("/big/%1").arg(i)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        QNetworkReply *reply = manager.post(request, QByteArray(size, char('a' + i)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        const bool answered = done.wait(kWaitMs);
        delete reply;
        return answered;
    };
    for (int i = 0; i < 5; ++i)
        QVERIFY(post(i));
    const QList<devserver::HttpRequest> requests = store->requests();
    QCOMPARE(requests.size(), 3);
    QVERIFY(requests.first().target.endsWith("/big/2"));
    QVERIFY(requests.last().target.endsWith("/big/4"));
    QCOMPARE(requests.last().body, QByteArray(size, 'e'));

    // Cleared, the budget starts afresh.
    store->clearRequests();
    for (int i = 5; i < 8; ++i)
        QVERIFY(post(i));
    QCOMPARE(store->requests().size(), 3);
}

void TstRecords::busyEveningKeepsAFewMegabytes()
{
    // At 200 room messages a second the robot uploads a batch of about half
    // a megabyte every ten seconds; five minutes of them leave the data
    // store with a few megabytes of records, the latest batch among them.
    devserver::HttpServer *store = m_server.http("DATA_STORE");
    store->clearRequests();
    QNetworkAccessManager manager;
    const int batchBytes = 512 * 1024;
    // Thirty batches of 512 KiB make 15 MiB in all. The kept records, counted as target plus body
    // bytes, must stay within 4 MiB, and the newest batch, filled with 'a' + 29 % 26 = 'd', must
    // remain.
    for (int i = 0; i < 30; ++i) {
        QNetworkRequest request(QUrl(m_server.origin("DATA_STORE")
                                     + QLatin1String(devserver::MakerService::kDataStorePath)
                                     + "uploaddata"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = manager.post(request, QByteArray(batchBytes, char('a' + i % 26)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(kWaitMs));
        delete reply;
    }
    long long kept = 0;
    for (const devserver::HttpRequest &r : store->requests())
        kept += r.target.size() + r.body.size();
    QVERIFY2(kept <= 4 * 1024 * 1024, qPrintable(QString::number(kept)));
    QCOMPARE(store->requests().last().body, QByteArray(batchBytes, char('a' + 29 % 26)));
}

void TstRecords::framesChatAndKeepAlives()
{
    devserver::RoomSocketServer *room = m_server.roomSocket();
    QWebSocket *socket = openSocket(room->address());
    QVERIFY(socket);
    socket->sendTextMessage(compact({{"appid", 1010},
                                     {"cmd", 201},
                                     {"rodivodid", 300001},
                                     {"roomid", 200002},
                                     {"soctoken", "s"},
                                     {"token", "t"}}));
    // Each round sends a chat frame (cmd 501) and a bare "H" keep-alive, so 2 × (kRecordLimit +
    // kBeyond) frames follow the login.
    for (int i = 0; i < kRecordLimit + kBeyond; ++i) {
        socket->sendTextMessage(compact({{"cmd", 501}, {"chatmsg", QString::number(i)}}));
        socket->sendTextMessage(QStringLiteral("H"));
    }
    // Gives empty text while no chat is recorded, so the retrying comparison can poll before the
    // first one arrives.
    const auto lastChat = [room] {
        const auto chat = room->chatMessages();
        return chat.isEmpty() ? QString() : chat.last().frame.value("chatmsg").toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(lastChat(), QString::number(kRecordLimit + kBeyond - 1), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(room->received().last().text, QStringLiteral("H"), kWaitMs);

    QCOMPARE(room->chatMessages().size(), kRecordLimit);
    QCOMPARE(room->chatMessages().first().frame.value("chatmsg").toString(),
             QString::number(kBeyond));
    QCOMPARE(room->keepAlives().size(), kRecordLimit);
    // Frames of both kinds, the latest ones: the login has long gone.
    QCOMPARE(room->received().size(), kRecordLimit);
    // With a limit of 10, 30 frames follow the login and the kept 10 start at index 20, which is
    // chat 10 = kBeyond + 10 / 2. The formula needs an even limit.
    QCOMPARE(room->received().first().text,
             compact({{"cmd", 501}, {"chatmsg", QString::number(kBeyond + kRecordLimit / 2)}}));
    QCOMPARE(room->logins().size(), 1);
    delete socket;
}

void TstRecords::pkTexts()
{
    devserver::PkSocketServer *pk = m_server.pkSockets();
    QWebSocket *socket = openSocket(pk->address());
    QVERIFY(socket);
    socket->sendTextMessage(
            compact({{"appid", 1010}, {"clientid", 100}, {"cmd", 201}, {"roomid", "100002"}}));
    for (int i = 0; i < kRecordLimit + kBeyond; ++i)
        socket->sendTextMessage(QString::number(i));
    // value() gives empty text while the room holds fewer than kRecordLimit texts. So this waits
    // until the list is full and its last entry is the final text sent.
    QTRY_COMPARE_WITH_TIMEOUT(pk->receivedInRoom("100002").value(kRecordLimit - 1),
                              QString::number(kRecordLimit + kBeyond - 1), kWaitMs);
    QCOMPARE(pk->receivedInRoom("100002").size(), kRecordLimit);
    QCOMPARE(pk->receivedInRoom("100002").first(), QString::number(kBeyond));
    delete socket;
}

QTEST_GUILESS_MAIN(TstRecords)
#include "tst_records.moc"
