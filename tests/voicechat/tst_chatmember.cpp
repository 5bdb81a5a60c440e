/*
 * Exercises the chat-room seat widget QChatMemberWidget against a local development HTTP server.
 * The areas covered are room-information replies decoded by their declared charset, avatar and
 * level-icon downloads cached under the configuration directory, the coin poll, mute state and the
 * seat clock. initTestCase starts the server once and records, in arrival order, every path that
 * the platform-service and picture hosts receive. init runs before each test and resets the room
 * id, the picture cache, the servers' request logs and that record, so each test sees only its own
 * requests. Most tests seat a member, wait with settle until nothing is pending, then compare
 * labels, shown files, cache contents and the ordered request list.
 */
#include "demodata.h"
#include "devserverkit.h"
#include "guikit.h"
#include "platform.h"
#include "qchatmemberwidget.h"
#include "qchattimethread.h"
#include "qexperiencethread.h"
#include "qmiddledataclass.h"
#include "settings.h"
#include "sharedtables.h"
#include "testkit.h"
#include "textcodec.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTime>
#include <QtTest>

#include <memory>

namespace {
// Upper bound for every wait on asynchronous work; settle and the QTRY macros fail once it passes.
constexpr int kWaitMs = 10000;
const QString kMe = QStringLiteral("100001"); // the demo room: anchor 演示主播, star level 5
const QString kGuest = QStringLiteral("100101"); // anchor 对面的主播, star level 3
// User id carried in kGuest's room information; the coin poll is expected to switch to it once
// that reply has arrived.
const QString kGuestUserId = QStringLiteral("300101");
// The room id is appended to this prefix; platformRequests shortens the pair to "roomInfo/<id>".
const QString kRoomInfoPath = QStringLiteral("/VServices/RoomService.RoomService.roomInfo/");
// Coin-poll requests go to this path plus a user id, which is how requestsTo counts them.
const QString kStarInfoPath = QStringLiteral("/VServices/RoomService.RoomService.getStarInfo/");
// kGuest's avatar and level icon on the picture host; the cache keeps them under their last path
// segment, 300101.png and 3.png.
const QString kGuestLogo = QStringLiteral("/userlogo/300101.png");
const QString kGuestIcon = QStringLiteral("/starIcon/3.png");

// Brings both sides of an image comparison to one pixel format, so a pixmap from a label and a
// file read from disk compare pixel by pixel.
QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Wraps data in the reply envelope with code 0, as compact JSON; rows build both readable and
// incomplete replies from it.
QByteArray roomInfoBody(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject {{"code", 0}, {"data", data}}).toJson(QJsonDocument::Compact);
}
} // namespace

// The seat against the devserver's platform stand-in: room information,
// pictures in the cache of a temporary configuration location, the coin poll
// and the seat clock.
class TstChatMember : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void emptySeatIgnoresEmptyIdAndClear();
    void guestClientAsksOnlyRoomInformation();
    void roomInformationByDeclaredCharset_data();
    void roomInformationByDeclaredCharset();
    void roomInformationWithoutPictures_data();
    void roomInformationWithoutPictures();
    void picturesOneAfterTheOtherAndCachedOnce();
    void staleRepliesAreDropped();
    void unboundedRepliesEnd_data();
    void unboundedRepliesEnd();
    void nextMemberDoesNotShowThePicturesBefore();
    void ownerClientSeatsWithTimeCloseButtonAndPoll();
    void coinPollReportsAGainOnce();
    void coinGains_data();
    void coinGains();
    void relayedMuteState_data();
    void relayedMuteState();
    void nextMemberStartsUnmuted();
    void clockText_data();
    void clockText();
    void clockFollowsTheRelayedStartTime();
    void screenshot();

private:
    // True once pendingRequests reaches zero, false if kWaitMs passes first; tests call it before
    // asserting and before a seat is destroyed.
    bool settle(QChatMemberWidget &seat);
    // File names in a folder under the configuration directory, sorted by name, so they compare
    // with a fixed expected list.
    QStringList cached(const QString &folder) const;
    // Copies m_sequence, cutting the long room-information prefix, e.g. kRoomInfoPath + "100101"
    // becomes "roomInfo/100101"; picture paths pass unchanged.
    QStringList platformRequests() const;

    // Temporary configuration whose paths hold the picture cache and the logs; init clears the
    // HTTP_TIMEOUT_MS override before each test.
    testkit::TestConfig m_config;
    // Started once for the whole run; each test only overrides single replies and clears the
    // request logs.
    devserver::DevServer m_server;
    QStringList m_sequence; // paths asked of the service and picture hosts, in order
};

void TstChatMember::initTestCase()
{
    // Checked first because every later path and the server start depend on it.
    QVERIFY(m_config.isValid());
    QString error;
    // A server that fails to start fails the whole case and reports the server's error text.
    QVERIFY2(testkit::startDevServer(m_server, m_config, &error), qPrintable(error));
    // One lambda serves both hosts, so m_sequence interleaves their requests in arrival order,
    // which the ordering checks rely on.
    const auto record = [this](const devserver::HttpRequest &r) { m_sequence << r.path; };
    connect(m_server.http("PLATFORM_SERVICE"), &devserver::HttpServer::requestReceived, this,
            record);
    connect(m_server.pictures(), &devserver::HttpServer::requestReceived, this, record);
}

void TstChatMember::init()
{
    // A transfer time-out that a test shortened is its own.
    m_config.clearOverride(QStringLiteral("HTTP_TIMEOUT_MS"));
    // The tests treat a seat holding kMe as this client's own seat: only it sends the microphone
    // signal, and its close button kicks no one.
    QMiddleDataClass::getInstance()->setRoomId(kMe);
    // Empties the picture cache so first seatings must download, and cache listings start empty.
    QDir(m_config.path("live_control")).removeRecursively();
    // Request logs and m_sequence are cleared together so counts and orders cover one test only.
    m_server.http("PLATFORM_SERVICE")->clearRequests();
    m_server.pictures()->clearRequests();
    m_sequence.clear();
}

bool TstChatMember::settle(QChatMemberWidget &seat)
{
    return QTest::qWaitFor([&seat] { return seat.pendingRequests() == 0; }, kWaitMs);
}

QStringList TstChatMember::cached(const QString &folder) const
{
    return QDir(tessiva::Settings::configDir() + folder).entryList(QDir::Files, QDir::Name);
}

QStringList TstChatMember::platformRequests() const
{
    QStringList out;
    for (const QString &path : m_sequence)
        out << (path.startsWith(kRoomInfoPath)
                        ? QStringLiteral("roomInfo/") + path.mid(kRoomInfoPath.size())
                        : path);
    return out;
}

// ---------------------------------------------------------------- seating

void TstChatMember::emptySeatIgnoresEmptyIdAndClear()
{
    QChatMemberWidget seat;
    // An empty id seats no one; clearing an already empty seat must also leave it unchanged.
    seat.setChatUser(QString(), 1);
    seat.clearChatUser();
    QVERIFY(seat.isSeatEmpty());
    QVERIFY(!seat.isEnabled());
    // Placeholder name of an empty seat; no request, poll or room JSON exists.
    QCOMPARE(seat.label_name->text(), QStringLiteral("无"));
    QCOMPARE(seat.pendingRequests(), 0);
    QVERIFY(!seat.coinPoll());
    QVERIFY(seat.getRoomIdJson().isEmpty());
}

void TstChatMember::guestClientAsksOnlyRoomInformation()
{
    QChatMemberWidget seat;
    // Second argument 0 seats the member as seen from a guest's client; 1 is the owner's client,
    // as in ownerClientSeatsWithTimeCloseButtonAndPoll.
    seat.setChatUser(kGuest, 0);
    // Checked before any event loop runs: setChatUser has already started the room-information
    // request itself.
    QCOMPARE(seat.requestCode(), int(QChatMemberWidget::RoomInfo));
    QVERIFY(settle(seat));
    QCOMPARE(seat.label_name->text(), QStringLiteral("对面的主播"));
    // On a guest's client there is no start time, no close button and no coin poll.
    QVERIFY(seat.startTime().isEmpty());
    QVERIFY(seat.getTimeJson().isEmpty());
    QVERIFY(seat.pushButton_close->isHidden());
    QVERIFY(!seat.coinPoll());
    QCOMPARE(seat.getRoomIdJson(), QJsonObject({{"roomid", kGuest}}));
    // Room information first, then the two pictures; nothing of the coins.
    QCOMPARE(platformRequests(), QStringList({"roomInfo/" + kGuest, kGuestLogo, kGuestIcon}));
}

void TstChatMember::roomInformationByDeclaredCharset_data()
{
    // One nickname, sent as UTF-8 bytes or converted to the local 8-bit encoding.
    const QString name = QStringLiteral("夜空中最亮的星");
    const QByteArray body = roomInfoBody({{"userId", "300555"}, {"nickName", name}});
    const QByteArray gbk = tessiva::toLocal8Bit(QString::fromUtf8(body));
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("nickName");
    QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << body << name;
    QTest::newRow("gbk") << QByteArray("application/json; charset=GBK") << gbk << name;
    // Without a declared charset the GBK bytes must still yield the same name, so the seat must
    // not assume UTF-8.
    QTest::newRow("none: gbk") << QByteArray("application/json") << gbk << name;
}

void TstChatMember::roomInformationByDeclaredCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, nickName);
    // overrideNext replaces only the next reply to that path; later requests get the server's
    // normal answer.
    m_server.http("PLATFORM_SERVICE")
            ->overrideNext(kRoomInfoPath + "100555",
                           devserver::HttpResponse::text(bytes, contentType));
    QChatMemberWidget seat;
    seat.setChatUser(QStringLiteral("100555"), 0);
    QVERIFY(settle(seat));
    QCOMPARE(seat.label_name->text(), nickName);
}

void TstChatMember::roomInformationWithoutPictures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    // Builds a room reply with a chosen avatar and icon address; an empty string leaves that
    // address blank.
    const auto data = [](const QString &logo, const QString &icon) {
        return roomInfoBody({{"userId", "300556"},
                             {"nickName", "某人"},
                             {"userLogo", logo},
                             {"starIcon", icon}});
    };
    // Addresses on the picture host, so any fetch would show up in its request log.
    const QString pictures = QStringLiteral("http://127.0.0.1:%1").arg(devserver::kPicturePort);
    // Without a star icon no picture is looked up, the avatar neither.
    QTest::newRow("no star icon") << data(pictures + "/userlogo/300556.png", "") << 200 << "某人";
    QTest::newRow("no avatar") << data("", pictures + "/starIcon/2.png") << 200 << "某人";
    // Addresses the seat must not fetch or cannot cache under.
    QTest::newRow("local file") << data("file:///etc/hostname", "file:///etc/hosts") << 200
                                << "某人";
    QTest::newRow("no file name") << data(pictures + "/userlogo/..", pictures + "/") << 200
                                  << "某人";
    // Neither an HTML body nor a reply lacking data sets a name, so the label ends up empty.
    QTest::newRow("no json") << QByteArray("<html>busy</html>") << 200 << "";
    QTest::newRow("no data") << QByteArray(R"({"code":0})") << 200 << "";
    // A failed request changes no text: the seat still names the member by id.
    QTest::newRow("server error") << QByteArray() << 500 << "100556";
}

void TstChatMember::roomInformationWithoutPictures()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, name);
    devserver::HttpResponse response
            = devserver::HttpResponse::text(body, "application/json; charset=utf-8");
    // The status is set after building, so the 500 row sends an empty body with an error code.
    response.status = status;
    m_server.http("PLATFORM_SERVICE")->overrideNext(kRoomInfoPath + "100556", response);
    QChatMemberWidget seat;
    seat.setChatUser(QStringLiteral("100556"), 0);
    QVERIFY(settle(seat));
    QCOMPARE(seat.label_name->text(), name);
    // In every row the picture host receives nothing, no avatar file is shown and the level label
    // stays hidden.
    QCOMPARE(m_server.pictures()->requests().size(), 0);
    QVERIFY(seat.shownUserLogoFile().isEmpty());
    QVERIFY(seat.label_level->isHidden());
}

void TstChatMember::picturesOneAfterTheOtherAndCachedOnce()
{
    // The avatar comes slowly: the level icon must wait for it.
    m_server.pictures()->overrideNext(
            kGuestLogo,
            devserver::HttpResponse::delayed(
                    devserver::HttpResponse::text(
                            devserver::PlatformStandIn::makePng(64, 64, 0x3a7bd5), "image/png"),
                    200));
    QChatMemberWidget seat;
    seat.setChatUser(kGuest, 0);
    QVERIFY(settle(seat));
    // Expected order: room information, then avatar, then icon.
    QCOMPARE(platformRequests(), QStringList({"roomInfo/" + kGuest, kGuestLogo, kGuestIcon}));
    // Each picture is cached once, under its file name.
    QCOMPARE(cached(tessiva::UserLogoImgDir), QStringList {"300101.png"});
    QCOMPARE(cached(tessiva::StarIconImgDir), QStringList {"3.png"});

    const QString logoFile = m_config.path("live_control/zhiboimg/userlogo/300101.png");
    const QString iconFile = m_config.path("live_control/zhiboimg/starIcon/3.png");
    QCOMPARE(seat.shownUserLogoFile(), logoFile);
    QCOMPARE(seat.shownStarIconFile(), iconFile);
    // The avatar is round (corners see-through), the level icon as drawn.
    const QImage avatar = argb(seat.label_img->pixmap(Qt::ReturnByValue).toImage());
    // The avatar is scaled to 58x58; corner pixel (0,0) must be transparent and centre pixel
    // (29,29) opaque.
    QCOMPARE(avatar.size(), QSize(58, 58));
    QCOMPARE(qAlpha(avatar.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(avatar.pixel(29, 29)), 255);
    QVERIFY(!seat.label_level->isHidden());
    QCOMPARE(argb(seat.label_level->pixmap(Qt::ReturnByValue).toImage()), argb(QImage(iconFile)));

    // Cleared and seated again: both pictures from the cache, fetched no more.
    const QDateTime written = QFileInfo(logoFile).lastModified();
    seat.clearChatUser();
    QVERIFY(seat.label_level->isHidden());
    QVERIFY(seat.shownUserLogoFile().isEmpty());
    // Forgets the first seating's requests so only the second seating is counted.
    m_sequence.clear();
    seat.setChatUser(kGuest, 0);
    QVERIFY(settle(seat));
    QCOMPARE(platformRequests(), QStringList({"roomInfo/" + kGuest}));
    QCOMPARE(seat.shownUserLogoFile(), logoFile);
    QCOMPARE(argb(seat.label_level->pixmap(Qt::ReturnByValue).toImage()), argb(QImage(iconFile)));
    QCOMPARE(QFileInfo(logoFile).lastModified(), written);
}

void TstChatMember::staleRepliesAreDropped()
{
    // The first member's room information comes late, after the seat went to
    // the second member.
    const QString pictures = m_server.pictures()->origin();
    // Late reply for kMe naming pictures 300999 and 9; they would be requested only if the seat
    // still used this reply.
    m_server.http("PLATFORM_SERVICE")
            ->overrideNext(
                    kRoomInfoPath + kMe,
                    devserver::HttpResponse::delayed(
                            devserver::HttpResponse::text(
                                    roomInfoBody({{"nickName", "上一位"},
                                                  {"userLogo", pictures + "/userlogo/300999.png"},
                                                  {"starIcon", pictures + "/starIcon/9.png"}}),
                                    "application/json; charset=utf-8"),
                            300));
    QChatMemberWidget seat;
    // Seated, cleared and reseated before the delayed reply can arrive.
    seat.setChatUser(kMe, 0);
    seat.clearChatUser();
    seat.setChatUser(kGuest, 0);
    QVERIFY(settle(seat));
    QCOMPARE(seat.label_name->text(), QStringLiteral("对面的主播"));
    QCOMPARE(seat.shownUserLogoFile(), m_config.path("live_control/zhiboimg/userlogo/300101.png"));
    QVERIFY(!platformRequests().contains("/userlogo/300999.png"));
    QVERIFY(!platformRequests().contains("/starIcon/9.png"));

    // A picture of the earlier member on its way when the seat changes hands
    // goes into the cache but not onto the seat.
    m_server.pictures()->overrideNext(
            "/userlogo/300001.png",
            devserver::HttpResponse::delayed(
                    devserver::HttpResponse::text(
                            devserver::PlatformStandIn::makePng(64, 64, 0xd53a3a), "image/png"),
                    300));
    seat.clearChatUser();
    seat.setChatUser(kMe, 0);
    // Waits until the request has reached the host, so the seat change below really happens
    // mid-transfer.
    QTRY_VERIFY_WITH_TIMEOUT(platformRequests().contains("/userlogo/300001.png"), kWaitMs);
    seat.clearChatUser();
    seat.setChatUser(kGuest, 0);
    QVERIFY(settle(seat));
    // The late avatar still lands in the cache; both files are listed in name order.
    QTRY_COMPARE_WITH_TIMEOUT(cached(tessiva::UserLogoImgDir),
                              QStringList({"300001.png", "300101.png"}), kWaitMs);
    QCOMPARE(seat.label_name->text(), QStringLiteral("对面的主播"));
    QCOMPARE(seat.shownUserLogoFile(), m_config.path("live_control/zhiboimg/userlogo/300101.png"));
    QCOMPARE(seat.shownStarIconFile(), m_config.path("live_control/zhiboimg/starIcon/3.png"));
}

void TstChatMember::unboundedRepliesEnd_data()
{
    // Rows carry trickleMs, bound and timeoutMs for replies that never finish.
    testkit::addUnboundedRows(tessiva::ReplyKind::Picture);
}

void TstChatMember::unboundedRepliesEnd()
{
    QFETCH(int, trickleMs);
    QFETCH(QString, bound);
    QFETCH(QString, timeoutMs);
    // Shortened timeout for this row only; init clears it again.
    m_config.setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), timeoutMs);
    const QString warnLog = m_config.logDir() + "/warn.log";
    // Current size of the warning log, so linesWith reads only lines written after this point.
    const qint64 logged = QFileInfo(warnLog).size();
    const devserver::HttpResponse answer = testkit::unboundedAnswer(trickleMs);

    // An avatar without end: not cached, not shown; the level icon still is.
    m_server.pictures()->overrideNext(kGuestLogo, answer);
    QChatMemberWidget seat;
    seat.setChatUser(kGuest, 0);
    QVERIFY(settle(seat));
    QCOMPARE(platformRequests(), QStringList({"roomInfo/" + kGuest, kGuestLogo, kGuestIcon}));
    // A picture that never ends is neither cached nor shown, while the icon request still follows
    // it.
    QCOMPARE(cached(tessiva::UserLogoImgDir), QStringList());
    QCOMPARE(seat.shownUserLogoFile(), QString());
    QCOMPARE(seat.shownStarIconFile(), m_config.path("live_control/zhiboimg/starIcon/3.png"));
    QStringList lines = testkit::linesWith(warnLog, kGuestLogo, logged);
    // Exactly one warning naming the avatar path, ending with the row's bound text.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(bound), qPrintable(lines.first()));

    // Room information without end: the seat asks for no pictures.
    m_sequence.clear();
    // Same endless answer for room information; with no reply, there are no picture addresses to
    // fetch.
    m_server.http("PLATFORM_SERVICE")->overrideNext(kRoomInfoPath + kMe, answer);
    seat.clearChatUser();
    seat.setChatUser(kMe, 0);
    QVERIFY(settle(seat));
    QCOMPARE(platformRequests(), QStringList({"roomInfo/" + kMe}));
    lines = testkit::linesWith(warnLog, kRoomInfoPath + kMe, logged);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(bound), qPrintable(lines.first()));
}

void TstChatMember::nextMemberDoesNotShowThePicturesBefore()
{
    // First member, with pictures shown.
    QChatMemberWidget seat;
    seat.setChatUser(kGuest, 0);
    QVERIFY(settle(seat));
    QVERIFY(!seat.shownUserLogoFile().isEmpty());
    QVERIFY(!seat.label_level->isHidden());
    // Seated over without clearing, by a member who has no pictures.
    m_server.http("PLATFORM_SERVICE")
            ->overrideNext(kRoomInfoPath + "100557",
                           devserver::HttpResponse::text(roomInfoBody({{"nickName", "新来的"}}),
                                                         "application/json; charset=utf-8"));
    // Seated over without clearing; the previous avatar and icon must not carry over.
    seat.setChatUser(QStringLiteral("100557"), 0);
    QVERIFY(settle(seat));
    QCOMPARE(seat.label_name->text(), QStringLiteral("新来的"));
    QVERIFY(seat.shownUserLogoFile().isEmpty());
    QVERIFY(seat.label_level->isHidden());
}

// ---------------------------------------------------------------- owner's client

void TstChatMember::ownerClientSeatsWithTimeCloseButtonAndPoll()
{
    // Held by unique_ptr so the seat can be destroyed while a poll request is in flight at the
    // end.
    auto seat = std::make_unique<QChatMemberWidget>();
    QSignalSpy kicks(seat.get(), &QChatMemberWidget::sigkickRoomMember);
    seat->setChatUser(kGuest, 1);
    QVERIFY(!seat->pushButton_close->isHidden());
    // The start time is wall-clock hh:mm:ss set at seating and reported in the time JSON.
    const QTime seatedAt = QTime::fromString(seat->startTime(), "hh:mm:ss");
    QVERIFY(seatedAt.isValid());
    QCOMPARE(seat->getTimeJson(), QJsonObject({{"roomid", kGuest}, {"time", seat->startTime()}}));
    // The start time leaves the seat; the clock waits for the relayed one.
    QVERIFY(seat->seatClock()->startTime().isEmpty());

    // The poll exists as soon as the owner's client seats someone and its timer runs at kPollMs,
    // but it has no user id until room information arrives.
    QExperienceThread *poll = seat->coinPoll();
    QVERIFY(poll);
    QVERIFY(poll->pollTimer()->isActive());
    QCOMPARE(poll->pollTimer()->interval(), QExperienceThread::kPollMs);
    QVERIFY(poll->userId().isEmpty());
    QVERIFY(settle(*seat));
    QCOMPARE(poll->userId(), kGuestUserId);

    // Seated again without clearing: the start time and the poll stay.
    const QString startTime = seat->startTime();
    // Reseating without clearing keeps the start time and the same poll object but empties its
    // user id until the new room reply arrives.
    seat->setChatUser(kMe, 1);
    QCOMPARE(seat->startTime(), startTime);
    QCOMPARE(seat->coinPoll(), poll);
    QVERIFY(poll->userId().isEmpty());
    QVERIFY(settle(*seat));
    QCOMPARE(poll->userId(), QString::fromUtf8(devserver::demo::kAnchorUserId));

    // The close button puts another member out; nothing on the own seat.
    seat->on_pushButton_close_clicked();
    QCOMPARE(kicks.size(), 0);
    // For kGuest the click emits the room id, empties the seat and clears the start time and the
    // poll's user id.
    seat->setChatUser(kGuest, 1);
    seat->on_pushButton_close_clicked();
    QCOMPARE(kicks.size(), 1);
    QCOMPARE(kicks.at(0).at(0).toString(), kGuest);
    QVERIFY(seat->isSeatEmpty());
    QVERIFY(seat->startTime().isEmpty());
    QVERIFY(poll->userId().isEmpty());

    // Going with a poll request on its way.
    seat->setChatUser(kGuest, 1);
    QVERIFY(settle(*seat));
    // A poll request is sent by hand and is still pending when the seat is destroyed.
    poll->SlotTimerEvent();
    QVERIFY(poll->isRequestPending());
    seat.reset();
    // Lets queued events and the reply run after destruction, so a dangling use would show up
    // here.
    QTest::qWait(50);
}

void TstChatMember::coinPollReportsAGainOnce()
{
    // The coin total is set on the server under this demo room id; the poll for kGuestUserId reads
    // it.
    const QString room = QString::fromUtf8(devserver::demo::kPkRoomIds[0]);
    QChatMemberWidget seat;
    seat.setChatUser(kGuest, 1);
    QVERIFY(settle(seat));
    QExperienceThread *poll = seat.coinPoll();
    QCOMPARE(poll->userId(), kGuestUserId);
    // The polls are driven here and counted: the seat's own timer must not
    // add one when this test has taken longer than its interval.
    poll->pollTimer()->stop();
    // 1000 is the first sample, 1000 again is no gain, 1500 a gain of 500, 1500 again no change;
    // each reply is awaited so totals arrive in order.
    for (const qint64 total : {1000, 1000, 1500, 1500}) {
        m_server.platform()->setCoinTotal(room, total);
        poll->SlotTimerEvent();
        QTRY_VERIFY_WITH_TIMEOUT(!poll->isRequestPending(), kWaitMs);
    }
    QCOMPARE(seat.firstCoinSample(), qint64(1000));
    // The gain is reported as 500, and reading it consumes it, so a second read is empty.
    QCOMPARE(seat.getExperienceJson(), QJsonObject({{"roomid", kGuest}, {"experience", 500}}));
    QVERIFY(seat.getExperienceJson().isEmpty());
    const QList<devserver::HttpRequest> asked
            = m_server.http("PLATFORM_SERVICE")->requestsTo(kStarInfoPath + kGuestUserId);
    // One request per poll; the stopped timer added none.
    QCOMPARE(asked.size(), 4);

    // A failed poll reports nothing.
    m_server.http("PLATFORM_SERVICE")
            ->overrideNext(kStarInfoPath + kGuestUserId, devserver::HttpResponse::error(502));
    QSignalSpy totals(poll, &QExperienceThread::sigUserExperience);
    poll->SlotTimerEvent();
    QTRY_VERIFY_WITH_TIMEOUT(!poll->isRequestPending(), kWaitMs);
    QCOMPARE(totals.size(), 0);

    // A reply for the member who has left the seat is not counted.
    m_server.http("PLATFORM_SERVICE")
            ->overrideNext(
                    kStarInfoPath + kGuestUserId,
                    devserver::HttpResponse::delayed(
                            devserver::HttpResponse::text("cb({\"data\":{\"coinTotal\":9000}})"),
                            200));
    poll->SlotTimerEvent();
    seat.clearChatUser();
    QTRY_VERIFY_WITH_TIMEOUT(!poll->isRequestPending(), kWaitMs);
    QCOMPARE(totals.size(), 0);
    // Without a user id the poll asks nothing.
    poll->SlotTimerEvent();
    QVERIFY(!poll->isRequestPending());
}

void TstChatMember::coinGains_data()
{
    QTest::addColumn<QList<qlonglong>>("totals");
    // Gains are measured from the first non-zero total, not from the previous one.
    QTest::addColumn<int>("experience"); // -1: nothing to report
    QTest::newRow("sample, same, gain, same") << QList<qlonglong> {1000, 1000, 1500, 1500} << 500;
    // 0 is not taken as a sample, so 1000 is; 1600 - 1000 = 600.
    QTest::newRow("zero is no sample") << QList<qlonglong> {0, 1000, 1600} << 600;
    // A later 0 or a fall below the sample reports nothing.
    QTest::newRow("a missing total after the sample") << QList<qlonglong> {1000, 0} << -1;
    QTest::newRow("fewer coins") << QList<qlonglong> {1000, 900} << -1;
    // 1200 then 1700 gives 1700 - 1000 = 700, the latest gain against the first sample.
    QTest::newRow("latest gain") << QList<qlonglong> {1000, 1200, 1700} << 700;
    // Totals beyond 32 bits; 5000000300 - 5000000000 = 300 needs 64-bit arithmetic.
    QTest::newRow("past 32 bits") << QList<qlonglong> {5000000000LL, 5000000300LL} << 300;
}

void TstChatMember::coinGains()
{
    QFETCH(QList<qlonglong>, totals);
    QFETCH(int, experience);
    QChatMemberWidget seat;
    seat.setChatUser(kGuest, 0);
    // Feeds totals to the slot directly, with no network involved.
    for (const qlonglong total : totals)
        seat.SlotUserExperience(total);
    const QJsonObject expected = experience < 0
            ? QJsonObject()
            : QJsonObject({{"roomid", kGuest}, {"experience", experience}});
    QCOMPARE(seat.getExperienceJson(), expected);
    QVERIFY(seat.getExperienceJson().isEmpty());
    // Reseating starts the count afresh.
    seat.setChatUser(kGuest, 0);
    QCOMPARE(seat.firstCoinSample(), qint64(0));
    QCOMPARE(seat.coinDelta(), 0);
    // Lets both seatings' room requests finish before the seat is destroyed.
    QVERIFY(settle(seat));
}

// ---------------------------------------------------------------- relayed state

void TstChatMember::relayedMuteState_data()
{
    QTest::addColumn<QString>("member");
    // 0 means muted, 1 unmuted.
    QTest::addColumn<int>("mute");
    QTest::addColumn<bool>("emits");
    // Only the own seat emits the microphone signal.
    QTest::newRow("own seat muted") << kMe << 0 << true;
    QTest::newRow("own seat unmuted") << kMe << 1 << true;
    QTest::newRow("other seat muted") << kGuest << 0 << false;
    QTest::newRow("other seat unmuted") << kGuest << 1 << false;
}

void TstChatMember::relayedMuteState()
{
    QFETCH(QString, member);
    QFETCH(int, mute);
    QFETCH(bool, emits);
    QChatMemberWidget seat;
    seat.setChatUser(member, 0);
    // The spy starts after seating, so only setMuteState's emission is counted.
    QSignalSpy microphone(&seat, &QChatMemberWidget::sigChatUserMkf);
    seat.setMuteState(mute);
    const bool muted = mute == 0;
    QCOMPARE(seat.isAdminMuted(), muted);
    QCOMPARE(!seat.label_mute->isHidden(), muted);
    QCOMPARE(seat.label_mute->text(), QStringLiteral("管理员禁言中"));
    // The microphone button's style property reads "off" while muted and "on" otherwise.
    QCOMPARE(seat.pushButton_mkf->property("style").toString(), muted ? "off" : "on");
    QCOMPARE(microphone.size(), emits ? 1 : 0);
    if (emits)
        QCOMPARE(microphone.at(0), QVariantList({member, muted, 1}));
    // Mute JSON is reported only while muted, with mute 0.
    QCOMPARE(seat.getMuteJson(),
             muted ? QJsonObject({{"roomid", member}, {"mute", 0}}) : QJsonObject());

    // While muted by the owner the member's own microphone button changes
    // nothing, but it still locks.
    microphone.clear();
    // A click always disables the button; while the own seat is muted by the owner, it sends no
    // signal.
    seat.on_pushButton_mkf_clicked();
    QVERIFY(!seat.pushButton_mkf->isEnabled());
    if (muted && member == kMe)
        QCOMPARE(microphone.size(), 0);
    QVERIFY(settle(seat));
}

void TstChatMember::nextMemberStartsUnmuted()
{
    QChatMemberWidget seat;
    seat.setChatUser(kMe, 0);
    // Turns off the own microphone before the owner's mute, so both flags are set.
    seat.on_pushButton_mkf_clicked(); // the own microphone off
    seat.setMuteState(0);
    QVERIFY(seat.isMicrophoneOff());
    QVERIFY(seat.isAdminMuted());
    seat.clearChatUser();
    seat.setChatUser(kGuest, 0);
    // A new member starts with microphone on, no mute, hidden mute label and empty mute JSON.
    QVERIFY(!seat.isMicrophoneOff());
    QVERIFY(!seat.isAdminMuted());
    QVERIFY(seat.label_mute->isHidden());
    QCOMPARE(seat.pushButton_mkf->property("style").toString(), QStringLiteral("on"));
    QVERIFY(seat.getMuteJson().isEmpty());
    QVERIFY(settle(seat));
}

// ---------------------------------------------------------------- seat clock

void TstChatMember::clockText_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("shown");
    // The elapsed time wraps over midnight, e.g. 23:59:30 to 00:00:10 is 30 + 10 = 40 s, and
    // 21:15:00 to 02:45:30 is 2:45 + 2:45:30 = 05:30:30.
    QTest::newRow("just seated") << "10:00:00" << QTime(10, 0) << "00:00:00";
    QTest::newRow("an hour on") << "10:00:00" << QTime(11, 2, 3) << "01:02:03";
    QTest::newRow("past midnight") << "23:59:30" << QTime(0, 0, 10) << "00:00:40";
    QTest::newRow("all night") << "21:15:00" << QTime(2, 45, 30) << "05:30:30";
    // An unparseable start gives empty text.
    QTest::newRow("no time") << "soon" << QTime(10, 0) << "";
}

void TstChatMember::clockText()
{
    QFETCH(QString, start);
    QFETCH(QTime, now);
    QFETCH(QString, shown);
    QCOMPARE(QChatTimeThread::elapsedText(start, now), shown);
}

void TstChatMember::clockFollowsTheRelayedStartTime()
{
    QChatMemberWidget seat;
    QChatTimeThread *clock = seat.seatClock();
    // The clock ticks from construction, before anyone is seated.
    QVERIFY(clock->tickTimer()->isActive());
    QCOMPARE(clock->tickTimer()->interval(), QChatTimeThread::kTickMs);
    seat.setChatUser(kGuest, 0);
    // Start 75 s ago; the label must read between 00:01:15 and 00:01:20, and fixed-width hh:mm:ss
    // lets strings compare in time order.
    const QString start = QTime::currentTime().addSecs(-75).toString("hh:mm:ss");
    seat.setChatStartTime(start);
    QCOMPARE(clock->startTime(), start);
    clock->SlotTimerEvent();
    QVERIFY2(seat.label_time->text() >= QStringLiteral("00:01:15")
                     && seat.label_time->text() <= QStringLiteral("00:01:20"),
             qPrintable(seat.label_time->text()));

    // A second time changes what the seat reports, not the clock.
    seat.setChatStartTime("08:00:00");
    QCOMPARE(seat.getTimeJson(), QJsonObject({{"roomid", kGuest}, {"time", "08:00:00"}}));
    QCOMPARE(clock->startTime(), start);

    // Clearing resets the label and the clock's start, after which a tick emits nothing.
    seat.clearChatUser();
    QCOMPARE(seat.label_time->text(), QStringLiteral("00:00:00"));
    QVERIFY(clock->startTime().isEmpty());
    QSignalSpy ticks(clock, &QChatTimeThread::sigShowChatTime);
    clock->SlotTimerEvent();
    QCOMPARE(ticks.size(), 0);
}

// ---------------------------------------------------------------- picture

void TstChatMember::screenshot()
{
    // Three seats side by side: a guest on the owner's client, the own seat muted, and an empty
    // one.
    QWidget room;
    room.setStyleSheet("background: #1b1f2e;");
    auto *layout = new QHBoxLayout(&room);
    auto *guest = new QChatMemberWidget(&room);
    auto *muted = new QChatMemberWidget(&room);
    auto *empty = new QChatMemberWidget(&room);
    layout->addWidget(guest);
    layout->addWidget(muted);
    layout->addWidget(empty);
    room.show();
    guest->setChatUser(kGuest, 1);
    muted->setChatUser(kMe, 0);
    QVERIFY(settle(*guest));
    QVERIFY(settle(*muted));
    // 3725 s earlier, so the guest's clock reads 01:02:05.
    guest->setChatStartTime(QTime::currentTime().addSecs(-3725).toString("hh:mm:ss"));
    guest->seatClock()->SlotTimerEvent();
    guest->setExperienceText("128800");
    muted->setChatStartTime(QTime::currentTime().addSecs(-95).toString("hh:mm:ss"));
    muted->seatClock()->SlotTimerEvent();
    muted->setExperienceText("520");
    muted->setMuteState(0);
    QVERIFY(!guest->label_level->isHidden());
    // The experience text is shown with a thousands separator.
    QCOMPARE(guest->label_experience->text(), QStringLiteral("128,800"));
    testkit::saveScreenshot(&room, "chatmember");
}

// Builds main for a GUI test run of this class.
TESSIVA_GUI_TEST_MAIN(TstChatMember)
#include "tst_chatmember.moc"
