/*
 * Starts one DevServer on free ports for the whole run and queries its platform web, service and
 * picture endpoints over HTTP. Each reply's status, content type and JSON shape is checked against
 * what the program's readers expect. Bodies go through tessiva::fromLocal8Bit before JSON parsing.
 * The /_devserver control paths change a room's announcement, live flag and coin total, and the
 * results are read back both through HTTP and through the server's own accessors. Because m_server
 * is a member started once, changes made by one slot remain visible to the slots after it.
 */
#include "demodata.h"
#include "devserver.h"
#include "platform.h"
#include "testkit.h"
#include "textcodec.h"

#include <QImage>
#include <QtNetwork>
#include <QtTest>

#include <iterator>

namespace {

// A status of 0 means no HTTP status arrived, because an invalid attribute converts to 0.
struct Answer
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Sends any HTTP verb and blocks until the reply finishes or five seconds pass.
Answer fetch(const QByteArray &method, const QString &url, const QByteArray &cookie = {},
             const QByteArray &body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request {QUrl(url)};
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    // The spy is created before waiting so a finish signal cannot be missed; the wait's result is
    // not checked, so callers detect a missing reply through the status and body.
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(5000);
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->rawHeader("Content-Type");
    a.body = reply->readAll();
    delete reply;
    return a;
}

// A body that does not parse gives an empty object, so lookups are undefined and toInt(-1) yields
// -1.
QJsonObject json(const Answer &a)
{
    return QJsonDocument::fromJson(tessiva::fromLocal8Bit(a.body).toUtf8()).object();
}

const QString kRoom = QString::fromUtf8(devserver::demo::kRoomId);

} // namespace

// The platform stand-in's replies, in the shapes the program's readers take.
class TstPlatformStandIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void currentUserFromCookie_data();
    void currentUserFromCookie();
    void roomsByIdOrShortNumber_data();
    void roomsByIdOrShortNumber();
    void controlsForTestsAndTheRunScript();
    void starInformationIsJsonp();
    void coinTotalsGrowUntilSet();
    void picturesAreRealPngs();

private:
    // Prefixes the path with the service's base URL as the running server reports it.
    QString service(const QString &path) const
    {
        return m_server.origin("PLATFORM_SERVICE") + path;
    }

    testkit::TestConfig m_config;
    // Started once in initTestCase and shared by every slot that follows.
    devserver::DevServer m_server;
};

void TstPlatformStandIn::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
}

void TstPlatformStandIn::currentUserFromCookie_data()
{
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QString>("nickName"); // empty: not signed in
    QTest::newRow("demo anchor") << QByteArray(devserver::demo::kCookie)
                                 << QString::fromUtf8(devserver::demo::kAnchorNickname);
    // The token sits between other cookies and is followed by "&x=y", so the server has to pick
    // out the RodIv pair and stop the token at '&' to find the viewer.
    QTest::newRow("viewer beside other cookies")
            << QByteArray("a=b; RodIv=t=") + devserver::demo::kViewerToken + "&x=y"
            << QString::fromUtf8(devserver::demo::kViewerNickname);
    QTest::newRow("no cookie") << QByteArray() << QString();
    QTest::newRow("unknown token") << QByteArray("RodIv=t=nope") << QString();
    QTest::newRow("empty token") << QByteArray("RodIv=t=") << QString();
}

void TstPlatformStandIn::currentUserFromCookie()
{
    QFETCH(QByteArray, cookie);
    QFETCH(QString, nickName);
    const Answer a = fetch("GET",
                           m_server.origin("PLATFORM_WEB")
                                   + "/biz/UserPlat/UserService/UserService/getCurrentUserInfoV2",
                           cookie);
    QCOMPARE(a.status, 200);
    // Compared after toLower, so "GBK" and "gbk" both pass.
    QVERIFY(a.contentType.toLower().contains("charset=gbk"));
    const QJsonObject reply = json(a);
    const QJsonObject data = reply.value("data").toObject();
    // Signed out means a nonzero code and no fxUserInfo in data.
    if (nickName.isEmpty()) {
        QVERIFY(reply.value("code").toInt() != 0);
        QVERIFY(!data.contains("fxUserInfo"));
        return;
    }
    // The default of -1 keeps a missing code from passing as 0.
    QCOMPARE(reply.value("code").toInt(-1), 0);
    const QJsonObject user = data.value("fxUserInfo").toObject();
    QCOMPARE(user.value("nickName").toString(), nickName);
    for (const char *key : {"userLogo", "richIcon", "rodivodId"})
        QVERIFY2(!user.value(key).toString().isEmpty(), key);
}

void TstPlatformStandIn::roomsByIdOrShortNumber_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("nickName");
    const QString anchor = QString::fromUtf8(devserver::demo::kAnchorNickname);
    QTest::newRow("room id") << kRoom << true << kRoom << anchor;
    QTest::newRow("short number") << QString::fromUtf8(devserver::demo::kRoomCustomId) << true
                                  << kRoom << anchor;
    QTest::newRow("unknown") << "123" << false << QString() << QString();
    // The demo PK rooms, whose anchors the PK page looks up.
    for (size_t i = 0; i < std::size(devserver::demo::kPkRoomIds); ++i) {
        const QString pk = QString::fromUtf8(devserver::demo::kPkRoomIds[i]);
        QTest::newRow(qPrintable("PK room " + pk))
                << pk << true << pk << QString::fromUtf8(devserver::demo::kPkAnchorNicknames[i]);
    }
}

void TstPlatformStandIn::roomsByIdOrShortNumber()
{
    QFETCH(QString, id);
    QFETCH(bool, found);
    QFETCH(QString, room);
    QFETCH(QString, nickName);
    const QJsonObject info
            = json(fetch("GET", service("/VServices/RoomService.RoomService.roomInfo/" + id)));
    const QJsonObject data = info.value("data").toObject();
    // A room counts as found when data has userId and code is 0; both must agree with the row.
    QCOMPARE(data.contains("userId"), found);
    QCOMPARE(info.value("code").toInt() == 0, found);
    if (found) {
        // Every member of the anchor record, as text.
        for (const char *key : {"userId", "rodivodId", "nickName", "userLogo", "starLevel",
                                "starName", "starIcon", "roomId", "customId"})
            QVERIFY2(data.value(key).isString() && !data.value(key).toString().isEmpty(), key);
        QCOMPARE(data.value("roomId").toString(), room);
        QCOMPARE(data.value("nickName").toString(), nickName);
    }
    const QJsonObject withAnnouncement
            = json(fetch("GET", service("/VServices/RoomService.RoomService.getInfo/" + id)));
    // getInfo is a separate endpoint and carries publicMesg only for rooms it knows.
    QCOMPARE(withAnnouncement.value("data").toObject().contains("publicMesg"), found);
}

void TstPlatformStandIn::controlsForTestsAndTheRunScript()
{
    const QString code = QStringLiteral("绑定码 Q7ZZ1K");
    // The PUT body is raw UTF-8 text; non-ASCII characters check that both the accessor and
    // getInfo return it unchanged.
    Answer a = fetch("PUT", service("/_devserver/rooms/" + kRoom + "/announcement"), {},
                     code.toUtf8());
    QCOMPARE(a.status, 200);
    QCOMPARE(m_server.platform()->announcement(kRoom), code);
    QCOMPARE(json(fetch("GET", service("/VServices/RoomService.RoomService.getInfo/" + kRoom)))
                     .value("data")
                     .toObject()
                     .value("publicMesg")
                     .toString(),
             code);

    const QString live = service("/miclink/isRoomLinkMic.jsonp?roomId=" + kRoom);
    QCOMPARE(json(fetch("GET", live)).value("code").toInt(-1), 0);
    // A body of "0" takes the room off air, and isRoomLinkMic then answers with code 10022; "1"
    // restores code 0 so later slots see the room live.
    QCOMPARE(fetch("PUT", service("/_devserver/rooms/" + kRoom + "/live"), {}, "0").status, 200);
    QCOMPARE(json(fetch("GET", live)).value("code").toInt(-1), 10022);
    QCOMPARE(fetch("PUT", service("/_devserver/rooms/" + kRoom + "/live"), {}, "1").status, 200);
    QCOMPARE(json(fetch("GET", live)).value("code").toInt(-1), 0);

    // Control paths for an unknown room answer 404 rather than creating the room.
    QCOMPARE(fetch("PUT", service("/_devserver/rooms/42/live"), {}, "1").status, 404);
}

void TstPlatformStandIn::starInformationIsJsonp()
{
    const Answer a = fetch("GET",
                           service("/VServices/RoomService.RoomService.getStarInfo/"
                                   + QString::fromUtf8(devserver::demo::kAnchorUserId)));
    const QString text = tessiva::fromLocal8Bit(a.body);
    // A call around an object; the reader drops everything to the first "("
    // and the last character.
    QVERIFY2(text.endsWith(')'), qPrintable(text));
    // A reply of "cb({...})" gives "{...}": everything after the first "(" minus the final
    // character.
    const QString inner = text.mid(text.indexOf('(') + 1).chopped(1);
    const QJsonObject reply = QJsonDocument::fromJson(inner.toUtf8()).object();
    QCOMPARE(reply.value("data").toObject().value("coinTotal").toDouble(),
             double(m_server.platform()->room(kRoom).coinTotal));
}

void TstPlatformStandIn::coinTotalsGrowUntilSet()
{
    // The guest's room 100101 and its anchor.
    const QString room = QString::fromUtf8(devserver::demo::kPkRoomIds[0]);
    const QString starInfo = service("/VServices/RoomService.RoomService.getStarInfo/"
                                     + QString::fromUtf8(devserver::demo::kPkAnchorUserIds[0]));
    // Fetches the PK anchor's star information and returns its coinTotal as a whole number.
    const auto polled = [&] {
        const QString text = tessiva::fromLocal8Bit(fetch("GET", starInfo).body);
        const QString inner = text.mid(text.indexOf('(') + 1).chopped(1);
        return qint64(QJsonDocument::fromJson(inner.toUtf8())
                              .object()
                              .value("data")
                              .toObject()
                              .value("coinTotal")
                              .toDouble());
    };
    const qint64 before = polled();
    QVERIFY(before > 0);
    // Growth is triggered directly so the test does not wait on any timer.
    m_server.platform()->growCoins();
    QVERIFY(polled() > before);

    const QString control = service("/_devserver/rooms/" + room + "/coins");
    // A trailing newline is accepted, as a shell's echo would send it.
    QCOMPARE(fetch("PUT", control, {}, "1500\n").status, 200);
    QCOMPARE(polled(), qint64(1500));
    // A set total stays as set.
    m_server.platform()->growCoins();
    // Once a total has been set, growCoins leaves it alone.
    QCOMPARE(polled(), qint64(1500));

    // A non-number, a negative number and an empty body are each refused with 400 and leave the
    // total at 1500.
    for (const QByteArray &bad : {QByteArray("many"), QByteArray("-5"), QByteArray()})
        QCOMPARE(fetch("PUT", control, {}, bad).status, 400);
    QCOMPARE(polled(), qint64(1500));
    QCOMPARE(fetch("PUT", service("/_devserver/rooms/42/coins"), {}, "1").status, 404);
}

void TstPlatformStandIn::picturesAreRealPngs()
{
    const QString pictures = m_server.pictures()->origin();
    for (const char *path : {"/userlogo/300001.png", "/richlevel/11.png", "/starIcon/5.png"}) {
        const Answer a = fetch("GET", pictures + path);
        QCOMPARE(a.status, 200);
        QImage image;
        // Each picture must decode as PNG, not merely answer 200.
        QVERIFY2(image.loadFromData(a.body, "PNG"), path);
        QVERIFY(!image.isNull());
    }
    // The star-level icon: a badge of its own size with see-through corners.
    QImage star;
    QVERIFY(star.loadFromData(fetch("GET", pictures + "/starIcon/5.png").body, "PNG"));
    // The badge is 32 by 17, with a fully transparent corner and an opaque centre.
    QCOMPARE(star.size(), QSize(32, 17));
    QCOMPARE(qAlpha(star.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(star.pixel(16, 8)), 255);
    // A path that climbs out with ".." and a directory other than the three served ones both give
    // 404.
    QCOMPARE(fetch("GET", pictures + "/userlogo/../x.png").status, 404);
    QCOMPARE(fetch("GET", pictures + "/other/1.png").status, 404);
}

QTEST_GUILESS_MAIN(TstPlatformStandIn)
#include "tst_platformstandin.moc"
