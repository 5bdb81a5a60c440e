/*
 * Drives the Hollisfer facade only through its exported members, against a DevServer that
 * initTestCase starts on free ports and publishes through the environment, so initTestCase has to
 * run before any request. Every slot uses the one instance from getInstance, and its reply slots
 * outlive each test function. A step that needs the signed-in user or the bound anchor therefore
 * asks for them again through readCurrentUser and readAnchor. Each request call returns before its
 * reply; the reply text appears later under a numeric flag, and waitFor polls GetWebResultByFlag
 * until that slot is no longer empty.
 */
#include "demodata.h"
#include "devserver.h"
#include "hollisfer.h"
#include "platform.h"
#include "sharedtables.h"
#include "testkit.h"

#include <QtTest>

namespace {
constexpr int kWait = 5000;
const QString kRoom = QString::fromUtf8(devserver::demo::kRoomId);
} // namespace

// The shared library through its exports only, as the program and the PK
// library bind it, against the stand-in services. The facade is one object
// per process; a step that needs the session (the current user and the
// anchor of the bound room) sets it up itself.
class TstHollisfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneFacadeOneSetOfClients();
    void exportsAreTheFacadeMembers();
    void sessionChain();
    void bindingAndLiveCheck();
    void socketAddressForPkRooms();
    void muteAndKick();
    void roomBatch();

private:
    // Polls the facade's slot for flag until it holds text, and returns that text.
    // QTRY_VERIFY_WITH_TIMEOUT returns from its enclosing function on failure, which only compiles
    // in a void function, hence the lambda. After a timeout the failure is recorded and an empty
    // string comes back.
    QString waitFor(int flag)
    {
        QString text;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                    !(text = Hollisfer::getInstance()->GetWebResultByFlag(flag)).isEmpty(), kWait);
        }();
        return text;
    }
    // Text that is not a JSON object yields an empty object, so chained value() lookups read as
    // undefined instead of stopping here.
    static QJsonObject object(const QString &text)
    {
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }
    // The current platform user (from the cookie) and the anchor of the
    // bound room, as the session chain reads them; their replies.
    QJsonObject readCurrentUser()
    {
        Hollisfer::getInstance()->get_info_from_url(QString::fromUtf8(devserver::demo::kCookie));
        return object(waitFor(1001));
    }
    QJsonObject readAnchor()
    {
        Hollisfer::getInstance()->setAnchorInfo(kRoom);
        return object(waitFor(1005));
    }

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
};

void TstHollisfer::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    // Publishes the server addresses before the facade makes its first request.
    m_server.applyToEnvironment();
    // Creates the folders for downloaded pictures under the config directory; mkpath also succeeds
    // when a folder already exists.
    for (const QString &folder :
         {tessiva::UserLogoImgDir, tessiva::RichLevelImgDir, tessiva::StarIconImgDir})
        QVERIFY(QDir().mkpath(m_config.configDir() + folder));
}

// The singleton and separately built objects share their reply slots, and the exported assignment
// operators keep it that way.
void TstHollisfer::oneFacadeOneSetOfClients()
{
    Hollisfer *facade = Hollisfer::getInstance();
    QVERIFY(facade);
    QCOMPARE(Hollisfer::getInstance(), facade);

    // A flag that was never requested reads as the error mark; after setWebResultByFlagNull it
    // reads empty, the same as a pending request.
    QCOMPARE(facade->GetWebResultByFlag(1003), QString("_error_result_"));
    facade->setWebResultByFlagNull(1003);

    // Another object, however made, sees the same replies.
    Hollisfer other;
    // The slot emptied through the singleton reads empty through a default-constructed object too,
    // so slots are not per object.
    QCOMPARE(other.GetWebResultByFlag(1003), QString());
    Hollisfer assigned;
    // Copy assignment and then move assignment from other. Afterwards assigned must still read the
    // shared slots, and an unknown flag such as 77 must still read the error mark.
    assigned = other;
    assigned = std::move(other);
    QCOMPARE(assigned.GetWebResultByFlag(1003), QString());
    QCOMPARE(assigned.GetWebResultByFlag(77), QString("_error_result_"));
}

// Pins the library's exported Hollisfer symbols to an exact list, so any export that is added or
// dropped fails the comparison.
void TstHollisfer::exportsAreTheFacadeMembers()
{
    // The operations, the instance pointer and the special members the
    // program's loader finds by name; no destructor, no copy or move
    // constructor.
    QStringList expected {"Hollisfer::getInstance()",
                          "Hollisfer::Hollisfer()",
                          "Hollisfer::operator=(Hollisfer const&)",
                          "Hollisfer::operator=(Hollisfer&&)",
                          "Hollisfer::m_pHollisfer",
                          "Hollisfer::GetWebResultByFlag(int const&)",
                          "Hollisfer::setWebResultByFlagNull(int const&)",
                          "Hollisfer::GetWebSerialByFlag(int const&)",
                          "Hollisfer::get_info_from_url(QString const&)",
                          "Hollisfer::check_room_id_exist(QString const&)",
                          "Hollisfer::GetSocketInfo(QString const&)",
                          "Hollisfer::setAnchorInfo(QString const&)",
                          "Hollisfer::SetAnchor_StarsTag()",
                          "Hollisfer::send_bind_room_request(QString const&)",
                          "Hollisfer::isRoomLinkMic_request(QString const&)",
                          "Hollisfer::banChat_user(QString const&, QString const&, QString const&)",
                          "Hollisfer::kickoff_user(QString const&, QString const&, QString const&)",
                          "Hollisfer::downLoadUserInfo(QString const&, QString const&)",
                          "Hollisfer::downLoadUserInfo_anchor(QString const&, QString const&)",
                          "Hollisfer::GetRodIvodUserInfo(int const&)",
                          "Hollisfer::getAnchorImgByRoomId(QString const&)",
                          "Hollisfer::GetRodIvodUserImgAndExperience()"};
    QProcess nm;
    // -D reads the dynamic symbol table, --defined-only drops imports and -C demangles, so the
    // names match the spelling of the expected list.
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "-C", QStringLiteral(HOLLISFER_SO)});
    QVERIFY(nm.waitForFinished(60000));
    QCOMPARE(nm.exitCode(), 0);
    QStringList symbols;
    // An nm line holds address, type and name. section(' ', 2) takes everything from the third
    // field on, which keeps parameter lists with spaces whole.
    for (const QString &line :
         QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (line.section(' ', 2).startsWith(QLatin1String("Hollisfer::")))
            symbols << line.section(' ', 2);
    symbols.removeDuplicates(); // constructor variants
    symbols.sort();
    expected.sort();
    QCOMPARE(symbols, expected);
}

// Replays the session in the order the library needs: the cookie's user, that user's pictures, the
// anchor of the bound room, then the anchor's pictures and star tags.
void TstHollisfer::sessionChain()
{
    Hollisfer *facade = Hollisfer::getInstance();

    // Current platform user, from the cookie.
    facade->get_info_from_url(QString::fromUtf8(devserver::demo::kCookie));
    QCOMPARE(facade->GetWebResultByFlag(1001), QString());
    const QJsonObject user
            = object(waitFor(1001)).value("data").toObject().value("fxUserInfo").toObject();
    QCOMPARE(user.value("nickName").toString(),
             QString::fromUtf8(devserver::demo::kAnchorNickname));
    QCOMPARE(user.value("rodivodId").toString(),
             QString::fromUtf8(devserver::demo::kAnchorPlatformId));

    // Slots 0 and 1 of GetRodIvodUserInfo fill with the paths of the saved logo and rich icon once
    // both downloads finish.
    facade->downLoadUserInfo(user.value("userLogo").toString(), user.value("richIcon").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!facade->GetRodIvodUserInfo(0).isEmpty()
                                     && !facade->GetRodIvodUserInfo(1).isEmpty(),
                             kWait);
    QVERIFY(QFileInfo(facade->GetRodIvodUserInfo(0)).isFile());
    QVERIFY(QFileInfo(facade->GetRodIvodUserInfo(1)).isFile());

    // Anchor of the bound room, its pictures and its star tags.
    const QJsonObject anchor = readAnchor().value("data").toObject();
    QCOMPARE(anchor.value("roomId").toString(), kRoom);
    facade->downLoadUserInfo_anchor(anchor.value("userLogo").toString(),
                                    anchor.value("starIcon").toString());
    QTRY_VERIFY_WITH_TIMEOUT(!facade->GetRodIvodUserInfo(2).isEmpty()
                                     && !facade->GetRodIvodUserInfo(3).isEmpty(),
                             kWait);
    QVERIFY(QFileInfo(facade->GetRodIvodUserInfo(3)).isFile());

    // Relies on the anchor reply read above. The reply lands under 1006 and lists one entry per
    // star tag the server holds for the room.
    facade->SetAnchor_StarsTag();
    const QJsonArray tags = object(waitFor(1006)).value("data").toArray();
    QCOMPARE(tags.size(), m_server.platform()->room(kRoom).starTags.size());
    QCOMPARE(tags.at(0).toObject().value("rodivodId").toString(),
             QString::fromUtf8(devserver::demo::kAnchorPlatformId));
}

void TstHollisfer::bindingAndLiveCheck()
{
    Hollisfer *facade = Hollisfer::getInstance();
    // The room check finds the room by its short number too.
    facade->check_room_id_exist(QString::fromUtf8(devserver::demo::kRoomCustomId));
    QCOMPARE(object(waitFor(1003)).value("data").toObject().value("roomId").toString(), kRoom);

    // The bind request under flag 3 must return this announcement unchanged as publicMesg,
    // non-ASCII text included.
    m_server.platform()->setAnnouncement(kRoom, QStringLiteral("今晚八点 ABC123XYZ0"));
    facade->send_bind_room_request(kRoom);
    QCOMPARE(object(waitFor(3)).value("data").toObject().value("publicMesg").toString(),
             QStringLiteral("今晚八点 ABC123XYZ0"));

    facade->isRoomLinkMic_request(kRoom);
    // A live room answers code 0 under 10000. Once the server marks the room not live, the same
    // request answers 10022, and the room is made live again afterwards.
    QCOMPARE(object(waitFor(10000)).value("code").toInt(-1), 0);
    m_server.platform()->setLive(kRoom, false);
    facade->isRoomLinkMic_request(kRoom);
    QCOMPARE(object(waitFor(10000)).value("code").toInt(-1), 10022);
    m_server.platform()->setLive(kRoom, true);
}

// Two rooms ask under the one flag 1004. The token checks out for 100003, so the reply left in the
// slot is the later request's.
void TstHollisfer::socketAddressForPkRooms()
{
    // Several PK clients ask at once; each reads the one reply under 1004.
    m_server.platform()->setSocketHost("127.0.0.1:40404");
    Hollisfer *facade = Hollisfer::getInstance();
    facade->GetSocketInfo("100002");
    facade->GetSocketInfo("100003");
    const QJsonObject data = object(waitFor(1004)).value("data").toObject();
    QCOMPARE(data.value("addrs").toArray().at(0).toObject().value("host").toString(),
             QString("127.0.0.1:40404"));
    QVERIFY(m_server.platform()->isSocketToken("100003", data.value("soctoken").toString()));
}

// Mute and kick take the operator and the room from the session, not from their first argument, so
// both session replies are fetched first.
void TstHollisfer::muteAndKick()
{
    Hollisfer *facade = Hollisfer::getInstance();
    // The requests name the signed-in user and the bound room.
    QVERIFY(!readCurrentUser().isEmpty());
    QVERIFY(!readAnchor().isEmpty());
    m_server.platform()->clearRoomManageRequests();
    facade->banChat_user("unused", "300002", QStringLiteral("路过的观众"));
    // A nickname with quotes and commas must arrive as one field, leaving the target user as
    // 300002.
    facade->kickoff_user("unused", "300002", R"(x","1","9)");
    QTRY_COMPARE_WITH_TIMEOUT(m_server.platform()->roomManageRequests().size(), 2, kWait);
    const QList<devserver::RoomManageRequest> got = m_server.platform()->roomManageRequests();
    QCOMPARE(got.at(0).action, QString("banChat"));
    // The arguments in order: operator user, target user, room, 300 seconds, nickname.
    QCOMPARE(got.at(0).argsText,
             QStringLiteral(R"(["300001","300002","100001",300,"路过的观众"])"));
    QCOMPARE(got.at(1).action, QString("kickOut"));
    QCOMPARE(got.at(1).nickname, QString(R"(x","1","9)"));
    QCOMPARE(got.at(1).targetUserId, QString("300002"));
    // After a short pause the idle mark -1 still reads the error mark, so neither reply was filed
    // there.
    QTest::qWait(100);
    QCOMPARE(facade->GetWebResultByFlag(-1), QString("_error_result_"));
}

void TstHollisfer::roomBatch()
{
    Hollisfer *facade = Hollisfer::getInstance();
    facade->getAnchorImgByRoomId(kRoom + ",," + QString::fromUtf8(devserver::demo::kRoomCustomId));
    QList<QString> got;
    // Each call hands over what has arrived and drains it. The entries are therefore gathered
    // across polls until there are three, and the read at the end returns nothing.
    QTRY_VERIFY_WITH_TIMEOUT((got += facade->GetRodIvodUserImgAndExperience()).size() == 3, kWait);
    QCOMPARE(got.last(), QString("1234098765678090967"));
    QCOMPARE(object(got.at(0)).value("data").toObject().value("nickName").toString(),
             QString::fromUtf8(devserver::demo::kAnchorNickname));
    QVERIFY(facade->GetRodIvodUserImgAndExperience().isEmpty());
}

QTEST_GUILESS_MAIN(TstHollisfer)
#include "tst_hollisfer.moc"
