/*
 * Drives the gift ranking end to end against one DevServer started for the whole run.
 * QOwnerGiftThread polls the rank service for its room and emits sigChatOwnerGiftData only when
 * the ranking differs from the last one. QAudioVideoWidget turns each emitted array into list
 * rows, reusing them by position. Each QOwnerGiftItemWidget fetches its avatar, then its
 * rich-level animation, from the picture host and caches both under the config directory.
 * initTestCase registers two accounts and logs in as the first; init clears the simulator, the
 * picture cache and every request log, so counts in each test start at zero.
 */
#include "chatroomservice.h"
#include "devserver.h"
#include "guikit.h"
#include "makerservice.h"
#include "platform.h"
#include "qaudiovideowidget.h"
#include "qchatingwidget.h"
#include "audioroomservice.h"
#include "quinlosim.h"
#include "voiceroomkit.h"
#include "qheadimagelabel.h"
#include "qmiddledataclass.h"
#include "qnetwrokthread.h"
#include "qownergiftitemwidget.h"
#include "qownergiftthread.h"
#include "settings.h"
#include "sharedtables.h"
#include "testkit.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {
// Upper bound for each asynchronous wait on the server.
constexpr int kWaitMs = 10000;
// kRoomA is the logged-in account's room; kRoomB belongs to the second account, which
// ownerOpensRoomB opens.
const QString kRoomA = QStringLiteral("100001");
const QString kRoomB = QStringLiteral("100101");
const QString kRankPath = QStringLiteral("/fx-rank-service/web/rank/getCurrentRank.json");

// Builds an entry whose id is 3009 followed by n padded to two digits (n=1 gives 300901), with
// nickname 贡献者n and an empty last field.
devserver::RankEntry entry(int n, qint64 total, int level)
{
    return {QStringLiteral("3009%1").arg(n, 2, 10, QLatin1Char('0')),
            QStringLiteral("贡献者%1").arg(n), total, level, QString()};
}
} // namespace

// The gift ranking of the voice chat page: the poll of the platform's rank
// service, the rows with their pictures from the devserver's picture host,
// and the page's list.
class TstOwnerGift : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pollPassesOnChangedRankings();
    void pollNeedsARoom();
    void pollIgnoresWhatIsNoRanking();
    void pollDropsAnEarlierRoomsReply();
    void rankText_data();
    void rankText();
    void coins_data();
    void coins();
    void picturesAreFetchedAndCached();
    void unchangedPicturesFetchNothing();
    void eachReplyKeepsItsKind();
    void localFilesAreNotRead();
    void onlyPicturesAreCached_data();
    void onlyPicturesAreCached();
    void pageRows();
    void newRoomStartsAfresh();
    void filledRanking();
    void demoRankingChanges();

private:
    bool pollOnce(QOwnerGiftThread &poll);
    bool ownerOpensRoomB();
    int pictureRequests(const QString &prefix) const;
    QStringList cached(const QString &folder) const;
    static bool picturesShown(QOwnerGiftItemWidget *row);
    // Whether a new page's own clean-up of an earlier room (a deletion sent
    // as it is built) reached the stand-in; a room made before it arrives
    // would be removed by it.
    bool earlierRoomCleared();

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstOwnerGift::initTestCase()
{
    QVERIFY(m_config.isValid());
    QString error;
    // Uses ephemeral ports; a failed start puts its error text in the failure message.
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
    devserver::MakerService::Account &a = m_server.maker()->addAccount("13700000191", "pw");
    a.roomId = kRoomA;
    a.tokens << "tk-191";
    devserver::MakerService::Account &owner = m_server.maker()->addAccount("13700000192", "pw");
    owner.roomId = kRoomB;
    owner.tokens << "tk-192";
    const QJsonObject data {{"id", 19},         {"mobile", "13700000191"}, {"password", "pw"},
                            {"roomid", kRoomA}, {"token", "tk-191"},       {"cookie", ""}};
    // Logs in as the first account, whose roomid is kRoomA; pages built later act as that account.
    QMiddleDataClass::getInstance()->setLoginInfoFromJson(
            QJsonObject {{"code", "1"}, {"msg", "ok"}, {"data", data}});
}

void TstOwnerGift::init()
{
    // Each test starts with a reset simulator, no cached pictures and empty request logs, so the
    // request counts below are per test.
    quinlo_sim::reset();
    QDir(m_config.path("live_control")).removeRecursively();
    m_server.pictures()->clearRequests();
    m_server.http("PLATFORM_SERVICE")->clearRequests();
    m_server.http("MAKER_API")->clearRequests();
    // A new prompter for each test; cleanup releases it.
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
}

void TstOwnerGift::cleanup()
{
    m_prompter.reset();
}

bool TstOwnerGift::pollOnce(QOwnerGiftThread &poll)
{
    poll.SlotTimerEvent();
    // Fires one poll tick and waits until its reply is handled; returns false if the request is
    // still pending after kWaitMs.
    return QTest::qWaitFor([&poll] { return !poll.isRequestPending(); }, kWaitMs);
}

bool TstOwnerGift::ownerOpensRoomB()
{
    // Calls the robot chat endpoints as the second account, in order: createChatRoom without a
    // password, then appToken naming kRoomB.
    const QString chat = m_server.origin("MAKER_API")
            + QLatin1String(devserver::MakerService::kRobotPath)
            + QStringLiteral("chat/%1?mobile=13700000192&token=tk-192&%2");
    QNetworkAccessManager network;
    for (const QString &call : {QStringLiteral("createChatRoom"), QStringLiteral("appToken")}) {
        const QString query = call == QLatin1String("appToken")
                ? QStringLiteral("quinlo_roomname=") + kRoomB
                : QStringLiteral("need_password=2&room_password=");
        std::unique_ptr<QNetworkReply> reply(
                network.get(QNetworkRequest(QUrl(chat.arg(call, query)))));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        // The reply must be finished already or finish within the wait, and carry no network
        // error; otherwise the helper returns false.
        if (!(reply->isFinished() || done.wait(kWaitMs))
            || reply->error() != QNetworkReply::NoError)
            return false;
    }
    // The owner is in his audio room.
    m_server.audioRooms()->enter(kRoomB, kRoomB);
    return true;
}

int TstOwnerGift::pictureRequests(const QString &prefix) const
{
    // Counts recorded picture-host requests whose path starts with prefix.
    int n = 0;
    for (const devserver::HttpRequest &r : m_server.pictures()->requests())
        n += r.path.startsWith(prefix) ? 1 : 0;
    return n;
}

QStringList TstOwnerGift::cached(const QString &folder) const
{
    // File names in the folder under the config directory, sorted by name.
    return QDir(tessiva::Settings::configDir() + folder).entryList(QDir::Files, QDir::Name);
}

bool TstOwnerGift::earlierRoomCleared()
{
    const QString path = QLatin1String(devserver::MakerService::kRobotPath)
            + QStringLiteral("chat/delChatRoom");
    // True once any delChatRoom request has been recorded.
    return QTest::qWaitFor(
            [this, &path] { return !m_server.http("MAKER_API")->requestsTo(path).isEmpty(); },
            kWaitMs);
}

bool TstOwnerGift::picturesShown(QOwnerGiftItemWidget *row)
{
    // A row shows its pictures once it has an avatar file and a valid rich-level movie.
    return !row->shownUserLogoFile().isEmpty() && row->richLevelMovie()
            && row->richLevelMovie()->isValid();
}

// ---------------------------------------------------------------- poll

void TstOwnerGift::pollPassesOnChangedRankings()
{
    // Two entries ordered by total; the first emit carries both, in that order.
    m_server.platform()->setRanking(kRoomB, {entry(1, 500, 3), entry(2, 400, 2)});
    QOwnerGiftThread poll;
    QSignalSpy rankings(&poll, &QOwnerGiftThread::sigChatOwnerGiftData);
    poll.setRoomId(kRoomB);
    QVERIFY(pollOnce(poll));
    QCOMPARE(rankings.size(), 1);
    const QJsonArray first = rankings.at(0).at(0).toJsonArray();
    QCOMPARE(first.size(), 2);
    QCOMPARE(first.at(0).toObject().value("nickName").toString(), QStringLiteral("贡献者1"));

    // The same ranking again: nothing.
    QVERIFY(pollOnce(poll));
    QCOMPARE(rankings.size(), 1);

    // A changed one, and an empty one, are passed on.
    m_server.platform()->setRanking(kRoomB, {entry(2, 900, 2), entry(1, 500, 3)});
    // The reordered totals differ from the last ranking, so the ranking is emitted; an empty
    // ranking also counts as a change and emits an empty array.
    QVERIFY(pollOnce(poll));
    QCOMPARE(rankings.size(), 2);
    m_server.platform()->setRanking(kRoomB, {});
    QVERIFY(pollOnce(poll));
    QCOMPARE(rankings.size(), 3);
    QVERIFY(rankings.at(2).at(0).toJsonArray().isEmpty());

    // The request as the rank service expects it.
    const QList<devserver::HttpRequest> sent
            = m_server.http("PLATFORM_SERVICE")->requestsTo(kRankPath);
    // Four polls send four requests, including the one whose unchanged reply emitted nothing.
    QCOMPARE(sent.size(), 4);
    QCOMPARE(sent.at(0).query.queryItemValue("roomId"), kRoomB);
    QCOMPARE(sent.at(0).query.queryItemValue("_v"), QStringLiteral("7.0.0"));
    QCOMPARE(sent.at(0).query.queryItemValue("_p"), QStringLiteral("101"));
    QCOMPARE(poll.pollTimer()->interval(), QOwnerGiftThread::kPollMs);
}

void TstOwnerGift::pollNeedsARoom()
{
    QOwnerGiftThread poll;
    // With no room, and again after the room is cleared, ticks send nothing and leave no request
    // pending.
    poll.SlotTimerEvent();
    poll.setRoomId(kRoomB);
    poll.setRoomId(QString());
    poll.SlotTimerEvent();
    QVERIFY(!poll.isRequestPending());
    // A short wait, so a request sent anyway would have reached the server's record.
    QTest::qWait(50);
    QCOMPARE(m_server.http("PLATFORM_SERVICE")->requestsTo(kRankPath).size(), 0);
}

void TstOwnerGift::pollIgnoresWhatIsNoRanking()
{
    m_server.platform()->setRanking(kRoomB, {entry(1, 500, 3)});
    QOwnerGiftThread poll;
    QSignalSpy rankings(&poll, &QOwnerGiftThread::sigChatOwnerGiftData);
    poll.setRoomId(kRoomB);
    QVERIFY(pollOnce(poll));
    QCOMPARE(rankings.size(), 1);

    devserver::HttpServer *service = m_server.http("PLATFORM_SERVICE");
    // Three queued bad replies: an HTML body, JSON without data and an HTTP 503. None emits, and
    // the last good ranking is kept.
    service->overrideNext(kRankPath, devserver::HttpResponse::text("<html>busy</html>"));
    service->overrideNext(kRankPath, devserver::HttpResponse::text(R"({"code":0})"));
    service->overrideNext(kRankPath, devserver::HttpResponse::error(503, "busy"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(pollOnce(poll));
    QCOMPARE(rankings.size(), 1);
    QCOMPARE(poll.lastRanking().size(), 1);
}

void TstOwnerGift::pollDropsAnEarlierRoomsReply()
{
    m_server.platform()->setRanking(kRoomA, {entry(1, 500, 3)});
    m_server.platform()->setRanking(kRoomB, {entry(2, 700, 4)});
    QOwnerGiftThread poll;
    QSignalSpy rankings(&poll, &QOwnerGiftThread::sigChatOwnerGiftData);
    // Room A's reply is held for 200 ms. The room switches to B before it arrives, so the reply is
    // dropped rather than shown as B's ranking.
    m_server.http("PLATFORM_SERVICE")
            ->overrideNext(kRankPath,
                           devserver::HttpResponse::delayed(
                                   devserver::HttpResponse::text(
                                           R"({"code":0,"data":[{"nickName":"旧房间"}]})"),
                                   200));
    poll.setRoomId(kRoomA);
    poll.SlotTimerEvent();
    poll.setRoomId(kRoomB);
    QTRY_VERIFY_WITH_TIMEOUT(!poll.isRequestPending(), kWaitMs);
    // The held reply ends the pending request without emitting.
    QCOMPARE(rankings.size(), 0);
    QVERIFY(pollOnce(poll));
    QCOMPARE(rankings.size(), 1);
    QCOMPARE(rankings.at(0).at(0).toJsonArray().at(0).toObject().value("nickName").toString(),
             QStringLiteral("贡献者2"));
}

// ---------------------------------------------------------------- rows

void TstOwnerGift::rankText_data()
{
    QTest::addColumn<QString>("rank");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("text");
    // Ranks 1 to 3 are shown through the style property with empty text; higher ranks show the
    // number with no style.
    QTest::newRow("1") << "1"
                       << "1"
                       << "";
    QTest::newRow("2") << "2"
                       << "2"
                       << "";
    QTest::newRow("3") << "3"
                       << "3"
                       << "";
    QTest::newRow("4") << "4"
                       << ""
                       << "4";
    QTest::newRow("5") << "5"
                       << ""
                       << "5";
    QTest::newRow("12") << "12"
                        << ""
                        << "12";
}

void TstOwnerGift::rankText()
{
    QFETCH(QString, rank);
    QFETCH(QString, style);
    QFETCH(QString, text);
    QOwnerGiftItemWidget row;
    row.setRankText(QStringLiteral("7")); // a row reused by another rank
    row.setRankText(rank);
    QCOMPARE(row.label_number->property("style").toString(), style);
    QCOMPARE(row.label_number->text(), text);
}

void TstOwnerGift::coins_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("shown");
    QTest::newRow("999") << 999 << "999";
    // Totals are shown with comma thousands separators: 1288000 becomes 1,288,000.
    QTest::newRow("1000") << 1000 << "1,000";
    QTest::newRow("1288000") << 1288000 << "1,288,000";
    QTest::newRow("0") << 0 << "0";
}

void TstOwnerGift::coins()
{
    QFETCH(int, total);
    QFETCH(QString, shown);
    QOwnerGiftItemWidget row;
    row.setItemData(QStringLiteral("小鹿"), QString(), total, 1);
    QCOMPARE(row.label_experience->text(), shown);
    QCOMPARE(row.label_6->text(), QStringLiteral(" 星币"));
    QCOMPARE(row.label_user_name->text(), QStringLiteral("小鹿"));
}

void TstOwnerGift::picturesAreFetchedAndCached()
{
    QOwnerGiftItemWidget row;
    const QString logo = m_server.platform()->pictureUrl("/userlogo/300901.png");
    // An avatar URL on the picture host, with rich level 23.
    row.setItemData(QStringLiteral("甲"), logo, 10, 23);
    // The avatar goes first, the rich-level picture after its reply.
    QCOMPARE(pictureRequests("/userlogo/"), 0);
    // The count is still 0 right after setItemData; the request arrives only once events are
    // processed.
    QTRY_COMPARE_WITH_TIMEOUT(pictureRequests("/userlogo/"), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(picturesShown(&row), kWaitMs);
    // This row's requests, in order (a fetch of an earlier test's row may
    // still land in the record).
    QStringList paths;
    for (const devserver::HttpRequest &r : m_server.pictures()->requests()) {
        // Keeps only this row's avatar id and level picture.
        if (r.path.contains(QLatin1String("300901")) || r.path.endsWith(QLatin1String("/23.gif")))
            paths << r.path;
    }
    // The avatar comes first, then the level picture at /fxstatic/images/richLevel/pc/<level>.gif.
    QCOMPARE(paths,
             QStringList({QStringLiteral("/userlogo/300901.png"),
                          QStringLiteral("/fxstatic/images/richLevel/pc/23.gif")}));
    // Each picture is cached in its own folder under the file name taken from its URL.
    QCOMPARE(cached(tessiva::UserLogoImgDir), QStringList {"300901.png"});
    QCOMPARE(cached(tessiva::RichLevelImgDir), QStringList {"23.gif"});
    // The rich level plays: an animated picture.
    QVERIFY(row.richLevelMovie()->frameCount() > 1);
    QCOMPARE(row.richLevelMovie()->state(), QMovie::Running);
    QVERIFY(!row.label_user_logo->pixmap(Qt::ReturnByValue).isNull());

    // Another row finds both in the cache.
    m_server.pictures()->clearRequests();
    QOwnerGiftItemWidget other;
    other.setItemData(QStringLiteral("乙"), logo, 10, 23);
    // Shown without any wait, because both files are already cached; no request follows.
    QVERIFY(picturesShown(&other));
    QTest::qWait(50);
    QCOMPARE(m_server.pictures()->requests().size(), 0);
}

void TstOwnerGift::unchangedPicturesFetchNothing()
{
    QOwnerGiftItemWidget row;
    const QString logo = m_server.platform()->pictureUrl("/userlogo/300902.png");
    row.setItemData(QStringLiteral("甲"), logo, 10, 5);
    QTRY_VERIFY_WITH_TIMEOUT(picturesShown(&row), kWaitMs);
    // With the cache deleted, any lookup would have to fetch again, so a request count of zero
    // proves no lookup happened.
    QDir(m_config.path("live_control")).removeRecursively();
    m_server.pictures()->clearRequests();

    // Same avatar and level, other name and coins: no picture is looked up.
    row.setItemData(QStringLiteral("乙"), logo, 20, 5);
    QTest::qWait(100);
    QCOMPARE(m_server.pictures()->requests().size(), 0);
    QCOMPARE(row.label_user_name->text(), QStringLiteral("乙"));

    // A new level alone fetches only the level.
    row.setItemData(QStringLiteral("乙"), logo, 20, 6);
    // Only the level picture is requested; the unchanged avatar is not.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.pictures()->requests().size(), 1, kWaitMs);
    QCOMPARE(m_server.pictures()->requests().at(0).path,
             QStringLiteral("/fxstatic/images/richLevel/pc/6.gif"));
}

void TstOwnerGift::eachReplyKeepsItsKind()
{
    // The avatar answers late; meanwhile the row's level changes and its
    // picture is fetched: each picture still lands where it belongs.
    m_server.pictures()->overrideNext(
            "/userlogo/300903.png",
            devserver::HttpResponse::delayed(
                    devserver::HttpResponse::text(
                            devserver::PlatformStandIn::makePng(8, 8, 0x3366ff), "image/png"),
                    300));
    QOwnerGiftItemWidget row;
    const QString logo = m_server.platform()->pictureUrl("/userlogo/300903.png");
    row.setItemData(QStringLiteral("甲"), logo, 10, 5);
    // The level changes to 6 while the avatar reply is held for 300 ms. Only 6.gif ends up cached
    // and shown, never the level-5 picture.
    row.setItemData(QStringLiteral("甲"), logo, 10, 6);
    QTRY_VERIFY_WITH_TIMEOUT(picturesShown(&row), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(cached(tessiva::UserLogoImgDir), QStringList {"300903.png"}, kWaitMs);
    QCOMPARE(cached(tessiva::RichLevelImgDir), QStringList {"6.gif"});
    QVERIFY(row.shownRichLevelFile().endsWith(QStringLiteral("/6.gif")));
    QVERIFY(row.shownUserLogoFile().endsWith(QStringLiteral("/300903.png")));
}

void TstOwnerGift::localFilesAreNotRead()
{
    // A ranking reply naming a local picture: the row neither reads nor
    // caches it.
    QTemporaryDir local;
    const QString file = local.filePath(QStringLiteral("300998.png"));
    QFile png(file);
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.write(devserver::PlatformStandIn::makePng(8, 8, 0x3366ff));
    png.close();

    QOwnerGiftItemWidget row;
    row.setItemData(QStringLiteral("甲"), QUrl::fromLocalFile(file).toString(), 10, 2);
    // The level movie still appears, so the row carried on without the avatar.
    QTRY_VERIFY_WITH_TIMEOUT(row.richLevelMovie(), kWaitMs);
    QTest::qWait(50);
    QVERIFY(cached(tessiva::UserLogoImgDir).isEmpty());
    QVERIFY(row.shownUserLogoFile().isEmpty());
}

void TstOwnerGift::onlyPicturesAreCached_data()
{
    QTest::addColumn<QString>("path"); // on the picture host
    QTest::addColumn<QByteArray>("override"); // "" none
    QTest::addColumn<int>("requests");
    // An avatar URL with no file name or with '..' sends no request. An HTML body, an empty body
    // or a 404 is requested once but never cached or shown.
    QTest::newRow("no file name") << "/userlogo/" << QByteArray() << 0;
    QTest::newRow("dot dot") << "/userlogo/.." << QByteArray() << 0;
    QTest::newRow("error page with 200")
            << "/userlogo/300904.png" << QByteArray("<html>not here</html>") << 1;
    QTest::newRow("empty body") << "/userlogo/300905.png" << QByteArray("-") << 1;
    QTest::newRow("not found") << "/userlogo/nobody.png" << QByteArray() << 1;
}

void TstOwnerGift::onlyPicturesAreCached()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, override);
    QFETCH(int, requests);
    // '-' selects an empty body, because an empty column means no override.
    if (override == "-")
        m_server.pictures()->overrideNext(path, devserver::HttpResponse::text(QByteArray()));
    else if (!override.isEmpty())
        m_server.pictures()->overrideNext(path, devserver::HttpResponse::text(override));

    QOwnerGiftItemWidget row;
    row.setItemData(QStringLiteral("甲"), m_server.pictures()->origin() + path, 10, 2);
    // The level comes after the avatar (or at once when none is fetched).
    QTRY_VERIFY_WITH_TIMEOUT(row.richLevelMovie(), kWaitMs);
    QCOMPARE(pictureRequests("/userlogo/"), requests);
    QVERIFY(cached(tessiva::UserLogoImgDir).isEmpty());
    QVERIFY(row.shownUserLogoFile().isEmpty());
    // Asked again with the same avatar: no second request.
    row.setItemData(QStringLiteral("甲"), m_server.pictures()->origin() + path, 11, 2);
    QTest::qWait(50);
    QCOMPARE(pictureRequests("/userlogo/"), requests);
}

// ---------------------------------------------------------------- page

void TstOwnerGift::pageRows()
{
    QAudioVideoWidget page;
    QJsonArray five;
    // Five entries with totals from 5000 down to 1000 and empty avatars.
    for (int i = 1; i <= 5; ++i)
        five.append(QJsonObject {{"nickName", QStringLiteral("第%1名").arg(i)},
                                 {"userLogo", ""},
                                 {"total", 1000 * (6 - i)},
                                 {"richLevel", i}});
    page.SlotChatOwnerCurrentRankData(five);
    QCOMPARE(page.listWidget_rank->count(), 5);
    for (int i = 0; i < 5; ++i) {
        QListWidgetItem *item = page.listWidget_rank->item(i);
        // Rows are items with no flags, sized 380x45.
        QCOMPARE(item->flags(), Qt::NoItemFlags);
        QCOMPARE(item->sizeHint(), QSize(380, 45));
        auto *row = qobject_cast<QOwnerGiftItemWidget *>(page.findRankItemWidget(i));
        QVERIFY(row);
        QCOMPARE(row->label_user_name->text(), QStringLiteral("第%1名").arg(i + 1));
        QCOMPARE(row->label_number->text(), i < 3 ? QString() : QString::number(i + 1));
        QCOMPARE(row->label_number->property("style").toString(),
                 i < 3 ? QString::number(i + 1) : QString());
    }
    // Rows are reused by position; those past a shorter ranking go.
    QWidget *first = page.findRankItemWidget(0);
    // A two-entry ranking reuses row 0's widget, which now shows 第5名, and removes the rows from
    // index 2 on.
    page.SlotChatOwnerCurrentRankData(QJsonArray {five.at(4), five.at(3)});
    QCOMPARE(page.listWidget_rank->count(), 2);
    QCOMPARE(page.findRankItemWidget(0), first);
    QCOMPARE(qobject_cast<QOwnerGiftItemWidget *>(first)->label_user_name->text(),
             QStringLiteral("第5名"));
    QVERIFY(!page.findRankItemWidget(2));
    page.SlotChatOwnerCurrentRankData(QJsonArray());
    QCOMPARE(page.listWidget_rank->count(), 0);
    // Values of another type read as empty or 0.
    page.SlotChatOwnerCurrentRankData(QJsonArray {QJsonObject {{"nickName", 5}, {"total", "7"}}});
    auto *row = qobject_cast<QOwnerGiftItemWidget *>(page.findRankItemWidget(0));
    QCOMPARE(row->label_user_name->text(), QString());
    QCOMPARE(row->label_experience->text(), QStringLiteral("0"));
}

void TstOwnerGift::newRoomStartsAfresh()
{
    m_server.platform()->setRanking(kRoomA, {entry(1, 500, 3), entry(2, 300, 1)});
    m_server.platform()->setRanking(kRoomB, {entry(1, 500, 3), entry(2, 300, 1)});
    QAudioVideoWidget page;
    // Must return before any room is created in this test.
    QVERIFY(earlierRoomCleared());
    QOwnerGiftThread *poll = page.ownerGiftThread();
    QSignalSpy rankings(poll, &QOwnerGiftThread::sigChatOwnerGiftData);

    // A join of room B, open and with its owner in it, shows its ranking.
    QVERIFY(ownerOpensRoomB());
    // Joining B through the page sets it as the poll's room.
    page.lineEdit_join_room->setText(kRoomB);
    page.pushButton_join_room->click();
    QTRY_COMPARE_WITH_TIMEOUT(poll->roomId(), kRoomB, kWaitMs);
    QVERIFY(pollOnce(*poll));
    QCOMPARE(page.listWidget_rank->count(), 2);

    // Leaving keeps the rows; the same room again emits nothing new.
    page.pushButton_end->setEnabled(true);
    page.pushButton_end->click();
    QVERIFY(poll->roomId().isEmpty());
    QCOMPARE(page.listWidget_rank->count(), 2);

    // Another room, with an equal ranking: the list starts empty and the
    // ranking is passed on afresh.
    page.checkBox_create_code->setChecked(false);
    // Creating a room without a code makes kRoomA the poll's room. The list is emptied on the
    // switch, and the equal ranking is emitted again as the second signal.
    page.pushButton_create_ok->click();
    QTRY_COMPARE_WITH_TIMEOUT(poll->roomId(), kRoomA, kWaitMs);
    QCOMPARE(page.listWidget_rank->count(), 0);
    QVERIFY(pollOnce(*poll));
    QCOMPARE(rankings.size(), 2);
    QCOMPARE(page.listWidget_rank->count(), 2);
}

void TstOwnerGift::filledRanking()
{
    // The demo room's seeded ranking, pictures and all.
    QAudioVideoWidget page;
    // A fixed size, shown on screen, so the screenshots and the scroll-bar grab have a known
    // layout.
    page.resize(761, 721);
    page.show();
    QVERIFY(earlierRoomCleared());
    page.checkBox_create_code->setChecked(false);
    page.pushButton_create_ok->click();
    QTRY_COMPARE_WITH_TIMEOUT(page.ownerGiftThread()->roomId(), kRoomA, kWaitMs);
    // Six entries, with the scroll bar expected to be visible below.
    m_server.platform()->setRanking(
            kRoomA,
            {{"300201", QStringLiteral("夜空中最亮的星"), 1288000, 23, QString()},
             {"300202", QStringLiteral("小鹿乱撞"), 520000, 15, QString()},
             {"300203", QStringLiteral("清风徐来"), 131400, 11, QString()},
             {"300204", QStringLiteral("阿木"), 9999, 7, QString()},
             {"300205", QStringLiteral("路过的观众"), 1000, 3, QString()},
             {"300206", QStringLiteral("柠檬不萌"), 999, 1, QString()}});
    QVERIFY(pollOnce(*page.ownerGiftThread()));
    QCOMPARE(page.listWidget_rank->count(), 6);
    for (int i = 0; i < 6; ++i) {
        auto *row = qobject_cast<QOwnerGiftItemWidget *>(page.findRankItemWidget(i));
        QTRY_VERIFY_WITH_TIMEOUT(picturesShown(row), kWaitMs);
    }
    // Puts the chat widget into the voice-room state and emits a 23 ms delay before the screenshot
    // is taken.
    voicekit::enterVoiceRoom(page.widget_chat);
    emit page.netWorkThread()->sigNetWorkTimes(23);
    testkit::saveScreenshot(&page, QStringLiteral("voicechat_ranking"));

    // Scrolled to its end, the list's scroll bar is drawn as the program's
    // others are: a dim handle on the list, no light stock arrows or groove.
    QScrollBar *bar = page.listWidget_rank->verticalScrollBar();
    QVERIFY(bar->isVisible());
    page.listWidget_rank->scrollToBottom();
    QCOMPARE(bar->value(), bar->maximum());
    // The bar is at most 10 pixels wide.
    QVERIFY(bar->width() <= 10);
    const QImage picture = page.grab(QRect(bar->mapTo(&page, QPoint(0, 0)), bar->size())).toImage();
    // Finds the lightest pixel in the bar's grab; a lightness under 140 means no light arrows or
    // groove were drawn.
    int brightest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            brightest = qMax(brightest, picture.pixelColor(x, y).lightness());
    QVERIFY2(brightest < 140, qPrintable(QString::number(brightest)));
    testkit::saveScreenshot(&page, QStringLiteral("voicechat_ranking_scrolled"));
}

void TstOwnerGift::demoRankingChanges()
{
    // A new DevServer, separate from m_server, holding its own seeded ranking.
    devserver::DevServer fresh;
    devserver::PlatformStandIn *platform = fresh.platform();
    const auto sum = [](const QList<devserver::RankEntry> &ranking) {
        qint64 total = 0;
        for (const devserver::RankEntry &e : ranking)
            total += e.total;
        return total;
    };
    const QList<devserver::RankEntry> seeded = platform->ranking(kRoomA);
    QVERIFY(seeded.size() >= 5);
    // A demo change keeps the number of entries, raises the sum of totals and keeps totals in
    // descending order.
    platform->changeDemoRanking();
    const QList<devserver::RankEntry> changed = platform->ranking(kRoomA);
    QCOMPARE(changed.size(), seeded.size());
    QVERIFY(sum(changed) > sum(seeded));
    for (int i = 1; i < changed.size(); ++i)
        QVERIFY(changed.at(i - 1).total >= changed.at(i).total);

    // A ranking set by a test stays as it was set.
    platform->setRanking(kRoomA, {entry(1, 5, 1)});
    // Once setRanking has been used for kRoomA, changeDemoRanking leaves that ranking as set.
    platform->changeDemoRanking();
    QCOMPARE(platform->ranking(kRoomA).at(0).total, qint64(5));
}

TESSIVA_GUI_TEST_MAIN(TstOwnerGift)
#include "tst_ownergift.moc"
