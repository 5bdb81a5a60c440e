/*
 * Tests the voice room widget and its seats against an in-process simulation of the audio rooms
 * and a devserver started once for the whole case. init resets the simulation and the signed-in
 * member before each test. enter builds a room, makes one join attempt and delivers the callbacks
 * by calling the widget's slots directly, so no test waits on a real timer. Checks read the
 * simulation's records of joins, subscriptions, publications, volumes, mutes and device choices.
 * cleanup destroys the room and then requires every QNTrackInfo to be gone, so each test also
 * checks that track infos are released.
 */
#include "devserverkit.h"
#include "guikit.h"
#include "qchatingwidget.h"
#include "qchatmemberwidget.h"
#include "qclientsocketobject.h"
#include "qmiddledataclass.h"
#include "quinlo.h"
#include "quinlosim.h"
#include "quinlotoken.h"
#include "roomnotes.h"
#include "testkit.h"
#include "textcodec.h"
#include "voiceroomkit.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using quinlo_v2::QNTrackInfo;

namespace {
const QString kOwner = QStringLiteral("100101");
const QString kMe = QStringLiteral("100001");
// The room is named by its owner's id, so kRoom is kOwner's digits in the std::string form the
// simulation takes.
const std::string kRoom = "100101";

// Converts an id for the simulation's std::string interface.
std::string s(const QString &t)
{
    return t.toStdString();
}

// A join token for `member` in the room `room`; the simulated rooms refuse a token that was not
// made this way.
QString token(const QString &room, const QString &member)
{
    return quinlo_token::make(room, member);
}

// Member ids in the order of w.seats(), with an empty string for an empty seat; the comparisons
// below expect six seats, the owner's first.
QStringList seated(QChatingWidget &w)
{
    QStringList ids;
    for (QChatMemberWidget *seat : w.seats())
        ids << seat->memberId();
    return ids;
}
} // namespace

// The voice room against the in-process audio rooms: callbacks are delivered
// by calling the widget's pump slot, join attempts by calling its retry slot.
class TstVoiceRoom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void joinRetriesEachSecond();
    void joinGivesUp_data();
    void joinGivesUp();
    void resultAfterLeaveOnlyLeaves();
    void joinSeatsAndSubscribes();
    void reconnectKeepsPlaybackOff();
    void ownerClientSeatsFiveGuests();
    void membersLeavingAndKick();
    void playbackOffAndOn();
    void volume();
    void devices();
    void noAudioInterface();
    void trackInfosAllReleased();
    void twoRoomsMeet();
    void seatControls();
    void seatVolumeSlider();
    void seatsAskThisTestsServers();

private:
    // A voice room of the signed-in member `me` entering the room of kOwner.
    QChatingWidget &enter(const QString &me, const QString &owner = kOwner);

    // Its logDir holds the info.log that the join and audio tests read back.
    testkit::TestConfig m_config;
    // The seats ask for room information and the relay client connects:
    // to this devserver only, never to one a user runs on the default ports.
    devserver::DevServer m_server;
    // Created by enter and reset in cleanup before the track-info count is checked.
    std::unique_ptr<QChatingWidget> m_room;
};

void TstVoiceRoom::initTestCase()
{
    QString error;
    // Without the devserver every test that seats a member would ask for room information from
    // nowhere, so the whole case fails here with the server's error text.
    QVERIFY2(testkit::startDevServer(m_server, m_config, &error), qPrintable(error));
    // Reset after the server is up, so no socket object made earlier carries over into the tests.
    QClientSocketObject::resetInstance();
}

void TstVoiceRoom::cleanupTestCase()
{
    QClientSocketObject::resetInstance();
}

void TstVoiceRoom::init()
{
    // Clears members, tracks, records, the join result and the join delay left by the previous
    // test.
    quinlo_sim::reset();
    // Tests that build a QChatingWidget themselves rely on this default signed-in member.
    QMiddleDataClass::getInstance()->setRoomId(kMe);
}

void TstVoiceRoom::cleanup()
{
    // The room goes first, because its tracks are only released when it is destroyed; any
    // QNTrackInfo still alive after that fails the test that leaked it.
    m_room.reset();
    QCOMPARE(QNTrackInfo::liveCount(), 0);
}

QChatingWidget &TstVoiceRoom::enter(const QString &me, const QString &owner)
{
    // Set before the widget is constructed, so the widget sees `me` as the signed-in member from
    // the start.
    QMiddleDataClass::getInstance()->setRoomId(me);
    m_room = std::make_unique<QChatingWidget>();
    m_room->setRoom(owner, token(owner, me));
    // One join attempt and one round of callbacks, then three more rounds so the join result and
    // member events have all arrived.
    voicekit::enterVoiceRoom(m_room.get());
    voicekit::pump(m_room.get());
    // Owned by m_room: valid until the next enter or until cleanup.
    return *m_room;
}

void TstVoiceRoom::seatsAskThisTestsServers()
{
    // Cleared first so that only the requests this test causes are counted.
    m_server.http("PLATFORM_SERVICE")->clearRequests();
    quinlo_sim::addMember(kRoom, s(kOwner));
    QChatingWidget &w = enter(kMe);
    QCOMPARE(seated(w), QStringList({kOwner, kMe, "", "", "", ""}));
    // Re-reads the server's request list on each call, so the QTRY checks below see requests that
    // arrive later.
    const auto asked = [this] {
        QStringList paths;
        for (const devserver::HttpRequest &r : m_server.http("PLATFORM_SERVICE")->requests())
            paths << r.path;
        return paths;
    };
    // Each seated member leads to one roomInfo request named by its id; the requests go out
    // asynchronously, hence the polling.
    QTRY_VERIFY(asked().contains("/VServices/RoomService.RoomService.roomInfo/" + kOwner));
    QTRY_VERIFY(asked().contains("/VServices/RoomService.RoomService.roomInfo/" + kMe));
    QTRY_VERIFY(m_server.relay()->boundMembers().contains(kMe));
}

void TstVoiceRoom::joinRetriesEachSecond()
{
    // Every join attempt now fails with the result that the log check below counts.
    quinlo_sim::setJoinResult(quinlo_v2::kJoinServiceUnreachable);
    QChatingWidget w;
    QSignalSpy failed(&w, &QChatingWidget::sigJoinFailed);
    w.setRoom(kOwner, token(kOwner, kMe));
    auto *retry = w.findChild<QTimer *>(QStringLiteral("joinRetryTimer"));
    // setRoom only arms the retry timer; the empty token list below shows that it makes no join
    // itself.
    QVERIFY(retry->isActive());
    QCOMPARE(retry->interval(), QChatingWidget::kJoinRetryMs);
    QVERIFY(quinlo_sim::records().joinTokens.empty());
    // Each pass is one timer tick: a join attempt, then a round of callbacks that delivers its
    // failed result.
    for (int i = 0; i < 6; ++i) {
        w.SlotRoomInTimerEvent();
        w.SlotSdkTimerEvent();
    }
    QCOMPARE(int(quinlo_sim::records().joinTokens.size()), 6);
    QCOMPARE(quinlo_sim::records().joinTokens.front(), s(token(kOwner, kMe)));
    // Six unreachable results are not enough for the widget to give up: the timer keeps running
    // and no failure is signalled.
    QVERIFY(retry->isActive());
    QCOMPARE(failed.size(), 0);
    const QString path = m_config.logDir() + "/info.log";
    // Each attempt logs both the result callback and the join call's return value; the log is
    // polled because it may be written later.
    QTRY_COMPARE(tessiva::fromLocal8Bit(testkit::readFile(path))
                         .count(QStringLiteral("OnJoinResult  10051")),
                 6);
    QCOMPARE(tessiva::fromLocal8Bit(testkit::readFile(path)).count(QStringLiteral("JoinRoom  res = 0")),
             6);
}

void TstVoiceRoom::joinGivesUp_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("attempts");
    // A refused token gives up on the first result; an unreachable service is retried until
    // kMaxJoinAttempts.
    QTest::newRow("token refused") << 10022 << 1;
    QTest::newRow("service unreachable") << 10051 << QChatingWidget::kMaxJoinAttempts;
}

void TstVoiceRoom::joinGivesUp()
{
    QFETCH(int, code);
    QFETCH(int, attempts);
    quinlo_sim::setJoinResult(code);
    QChatingWidget w;
    QSignalSpy failed(&w, &QChatingWidget::sigJoinFailed);
    QSignalSpy shown(&w, &QChatingWidget::sigShowChatWidget);
    w.setRoom(kOwner, token(kOwner, kMe));
    // The loop is bounded at 40 ticks, so a widget that never gives up fails the comparison below
    // instead of hanging.
    for (int i = 0; i < 40 && failed.isEmpty(); ++i) {
        w.SlotRoomInTimerEvent();
        w.SlotSdkTimerEvent();
    }
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), code);
    QCOMPARE(w.joinAttempts(), attempts);
    QVERIFY(!w.findChild<QTimer *>(QStringLiteral("joinRetryTimer"))->isActive());
    // A retry tick after giving up must not join again: the token count stays at `attempts`.
    w.SlotRoomInTimerEvent();
    QCOMPARE(int(quinlo_sim::records().joinTokens.size()), attempts);
    QCOMPARE(shown.size(), 0);
}

void TstVoiceRoom::resultAfterLeaveOnlyLeaves()
{
    quinlo_sim::addMember(kRoom, s(kOwner));
    // Holds the join result back, so that it arrives only after leaveRoom.
    quinlo_sim::setJoinDelay(1);
    QChatingWidget w;
    QSignalSpy shown(&w, &QChatingWidget::sigShowChatWidget);
    w.setRoom(kOwner, token(kOwner, kMe));
    w.SlotRoomInTimerEvent();
    w.leaveRoom();
    // Delivers the delayed successful join result.
    voicekit::pump(&w, 3);
    QCOMPARE(shown.size(), 0);
    QCOMPARE(seated(w), QStringList({"", "", "", "", "", ""}));
    // The room still holds only its owner: a result that arrives after leaving makes the widget
    // leave rather than sit down.
    QCOMPARE(quinlo_sim::members(kRoom), std::vector<std::string>({s(kOwner)}));
    QVERIFY(quinlo_sim::records().published.empty());
}

void TstVoiceRoom::joinSeatsAndSubscribes()
{
    const std::string ownerTrack = quinlo_sim::addMember(kRoom, s(kOwner));
    // A member without a track: it is seated but adds nothing to the subscription below.
    quinlo_sim::addMember(kRoom, "200001", false);
    const std::string guestTrack = quinlo_sim::addMember(kRoom, "200002");
    QChatingWidget &w = enter(kMe);

    // The owner in his seat without the close button, everybody else in
    // order of the list, this member first.
    QCOMPARE(seated(w), QStringList({kOwner, kMe, "200001", "200002", "", ""}));
    QVERIFY(w.widget_owner->pushButton_close->isHidden());
    QVERIFY(w.widget_user_2->pushButton_close->isHidden()); // a guest's client
    // One subscribe call for both remote tracks together.
    QCOMPARE(quinlo_sim::records().subscribed,
             std::vector<std::vector<std::string>>({{ownerTrack, guestTrack}}));
    QCOMPARE(quinlo_sim::records().published.size(), size_t(1));
    QCOMPARE(w.ownTrackCount(), 1);
    QCOMPARE(w.remoteTrackCount(), 2);

    // A track added later is subscribed, whatever the playback says.
    w.SlotChatUserYsq("200001", true);
    const std::string later = quinlo_sim::addTrack(kRoom, "200001");
    voicekit::pump(&w);
    QCOMPARE(quinlo_sim::records().subscribed.back(), std::vector<std::string>({later}));
}

void TstVoiceRoom::reconnectKeepsPlaybackOff()
{
    quinlo_sim::addMember(kRoom, s(kOwner));
    QChatingWidget &w = enter(kMe);
    // The owner's playback is off before the reconnect.
    w.SlotChatUserYsq(kOwner, true);
    quinlo_sim::clearRecords();
    // The room's answer after a reconnect: own and the owner's tracks.
    quinlo_v2::TrackInfoList tracks {
            new QNTrackInfo("microphone", "own/1", s(kMe), 32000, true),
            new QNTrackInfo("microphone", "owner/1", s(kOwner), 32000, true),
            new QNTrackInfo("microphone", "other/1", "200003", 32000, true)};
    // Delivered directly, as the room would deliver it after a reconnect; the live-count check in
    // cleanup fails unless these three infos are released.
    w.OnJoinResult(0, std::string(), {{s(kMe), ""}}, tracks, true);
    // Two remote tracks are counted (the owner's and 200003's); the own track is not one of them.
    QCOMPARE(w.remoteTrackCount(), 2);
    // Only the new member's track is subscribed: the own track never is, and the owner's playback
    // stays off across the reconnect.
    QCOMPARE(quinlo_sim::records().subscribed,
             std::vector<std::vector<std::string>>({{"other/1"}}));
    QVERIFY(quinlo_sim::records().published.empty());
}

void TstVoiceRoom::ownerClientSeatsFiveGuests()
{
    for (const char *guest : {"200001", "200002", "200003", "200004"})
        quinlo_sim::addMember(kRoom, guest);
    // Entering as the owner, so the owner's seat is this client's own seat.
    QChatingWidget &w = enter(kOwner);
    QCOMPARE(seated(w), QStringList({kOwner, "200001", "200002", "200003", "200004", ""}));
    QVERIFY(w.widget_owner->pushButton_close->isHidden());
    // On the owner's client the guests' seats show the close button that kicks them.
    QVERIFY(!w.widget_user_1->pushButton_close->isHidden());
    QVERIFY(w.findChild<QTimer *>(QStringLiteral("relayTimer"))->isActive());

    quinlo_sim::addMember(kRoom, "200005");
    quinlo_sim::addMember(kRoom, "200006");
    voicekit::pump(&w);
    // The fifth guest takes the last seat, and the sixth guest (200006) finds no seat.
    QCOMPARE(seated(w), QStringList({kOwner, "200001", "200002", "200003", "200004", "200005"}));
    testkit::saveScreenshot(&w, QStringLiteral("voicechat_room_seats"));

    // A seat freed is taken by the next member, never the owner's seat.
    quinlo_sim::removeMember(kRoom, "200002");
    voicekit::pump(&w);
    // A freed seat shows empty and disabled until somebody takes it.
    QVERIFY(w.widget_user_2->isSeatEmpty() && !w.widget_user_2->isEnabled());
    quinlo_sim::addMember(kRoom, "200007");
    voicekit::pump(&w);
    // The seat goes to the member who joined after it was freed, not to 200006, who was waiting
    // without a seat.
    QCOMPARE(w.widget_user_2->memberId(), QStringLiteral("200007"));
}

void TstVoiceRoom::membersLeavingAndKick()
{
    quinlo_sim::addMember(kRoom, s(kOwner));
    quinlo_sim::addMember(kRoom, "200001");
    QChatingWidget &w = enter(kMe);
    QSignalSpy ownerLeft(&w, &QChatingWidget::sigChatRoomOwnerLeave);
    QSignalSpy kicked(&w, &QChatingWidget::sigChatKickUser);
    quinlo_sim::removeMember(kRoom, "200001");
    voicekit::pump(&w);
    QCOMPARE(seated(w), QStringList({kOwner, kMe, "", "", "", ""}));
    // A guest leaving only frees its seat; only the owner leaving raises the owner-leave signal.
    QCOMPARE(ownerLeft.size(), 0);
    quinlo_sim::removeMember(kRoom, s(kOwner));
    voicekit::pump(&w);
    QCOMPARE(ownerLeft.size(), 1);
    quinlo_sim::kick(kRoom, s(kMe));
    voicekit::pump(&w);
    QCOMPARE(kicked.size(), 1);
    w.leaveRoom();
    // Leaving clears every seat and forgets the owner.
    QCOMPARE(seated(w), QStringList({"", "", "", "", "", ""}));
    QCOMPARE(w.getRoomOwnerId(), QString());
}

void TstVoiceRoom::playbackOffAndOn()
{
    const std::string t1 = quinlo_sim::addMember(kRoom, s(kOwner));
    // The owner now has two tracks, t1 and t2.
    const std::string t2 = quinlo_sim::addTrack(kRoom, s(kOwner));
    QChatingWidget &w = enter(kMe);
    quinlo_sim::clearRecords();
    w.SlotChatUserYsq(kOwner, true);
    // Turning playback off twice keeps both entries and unsubscribes both tracks each time.
    w.SlotChatUserYsq(kOwner, true);
    QCOMPARE(w.playbackOffList(), QStringList({kOwner, kOwner}));
    QCOMPARE(quinlo_sim::records().unsubscribed,
             std::vector<std::vector<std::string>>({{t1, t2}, {t1, t2}}));
    // On once: one entry per track of the member goes.
    w.SlotChatUserYsq(kOwner, false);
    // Two entries for the owner, minus one per track of its two tracks, leave the list empty; both
    // tracks are subscribed again in a single call.
    QCOMPARE(w.playbackOffList(), QStringList());
    QCOMPARE(quinlo_sim::records().subscribed, std::vector<std::vector<std::string>>({{t1, t2}}));
    QCOMPARE(w.remoteTrackCount(), 2);
    // A member without tracks: unsubscribes nothing, subscribes nothing.
    w.SlotChatUserYsq("200009", true);
    w.SlotChatUserYsq("200009", false);
    // The unsubscribe call is still made, with an empty list; the subscribe count stays at one, so
    // no call is made for that member.
    QCOMPARE(quinlo_sim::records().unsubscribed.back(), std::vector<std::string>());
    QCOMPARE(quinlo_sim::records().subscribed.size(), size_t(1));
}

void TstVoiceRoom::volume()
{
    quinlo_sim::addMember(kRoom, s(kOwner));
    QChatingWidget &w = enter(kMe);
    w.SlotChatUserVoiceNumber(kOwner, 100);
    w.SlotChatUserVoiceNumber(kOwner, 200);
    w.SlotChatUserVoiceNumber(kMe, 50);
    const auto &volumes = quinlo_sim::records().volumes;
    QCOMPARE(volumes.size(), size_t(2));
    // The slider value is divided by 100: 100 becomes 1.0 and 200 becomes 2.0; the own member's
    // value of 50 sets no volume at all.
    QCOMPARE(volumes.at(0), std::make_pair(s(kOwner), 1.0f));
    QCOMPARE(volumes.at(1), std::make_pair(s(kOwner), 2.0f));
    // Own microphone: kind 1 mutes the local audio; kind 0 on a guest's
    // client does nothing.
    w.SlotChatUserMkf(kMe, true, 1);
    w.SlotChatUserMkf(kOwner, true, 0);
    // Only the kind-1 call on the own member reached the audio interface.
    QCOMPARE(quinlo_sim::records().mutes, std::vector<bool>({true}));
}

void TstVoiceRoom::devices()
{
    quinlo_sim::failDeviceAt(1, 0);
    QChatingWidget w;
    QSignalSpy mkf(&w, &QChatingWidget::sigAddDevice_mkf);
    QSignalSpy ysq(&w, &QChatingWidget::sigAddDevice_ysq);
    w.loadAudioDevices();
    // One signal for each device that was listed.
    QCOMPARE(mkf.size(), 1);
    QCOMPARE(mkf.at(0).at(0).toString(), QStringLiteral("默认麦克风"));
    // The default speaker failed to list: skipped, so not chosen.
    QCOMPARE(ysq.size(), 1);
    QCOMPARE(ysq.at(0).at(0).toString(), QStringLiteral("耳机"));
    // Loading chooses recording device 0, and no playout device, because the default speaker was
    // skipped.
    QCOMPARE(quinlo_sim::records().recordingChoices, std::vector<int>({0}));
    QVERIFY(quinlo_sim::records().playoutChoices.empty());
    w.selectPlayoutDevice(1);
    w.selectPlayoutDevice(0); // never listed
    w.selectRecordingDevice(7);
    // Playout choices are passed through as given, even for an index that was never listed.
    QCOMPARE(quinlo_sim::records().playoutChoices, std::vector<int>({1, 0}));
    // Out-of-range recording index 7 is recorded as device 0.
    QCOMPARE(quinlo_sim::records().recordingChoices, std::vector<int>({0, 0}));
}

void TstVoiceRoom::noAudioInterface()
{
    quinlo_sim::setAudioAvailable(false);
    quinlo_sim::addMember(kRoom, s(kOwner));
    QChatingWidget &w = enter(kMe);
    QSignalSpy mkf(&w, &QChatingWidget::sigAddDevice_mkf);
    w.loadAudioDevices();
    w.selectRecordingDevice(0);
    w.SlotChatUserVoiceNumber(kOwner, 100);
    // Without the audio interface, loading, choosing a device and setting a volume all do nothing.
    QCOMPARE(mkf.size(), 0);
    QVERIFY(quinlo_sim::records().recordingChoices.empty());
    QVERIFY(quinlo_sim::records().volumes.empty());
    // The room works without it.
    QCOMPARE(seated(w), QStringList({kOwner, kMe, "", "", "", ""}));
    // The failure is written to the info log, which is written asynchronously.
    QTRY_VERIFY(tessiva::fromLocal8Bit(testkit::readFile(m_config.logDir() + "/info.log"))
                        .contains(QStringLiteral("QNAudioInterface   初始化失败！！")));
}

void TstVoiceRoom::trackInfosAllReleased()
{
    quinlo_sim::addMember(kRoom, s(kOwner));
    quinlo_sim::addMember(kRoom, "200001");
    QChatingWidget &w = enter(kMe);
    // Joining alone creates track infos.
    QVERIFY(QNTrackInfo::liveCount() > 0);
    w.SlotChatUserYsq(kOwner, true);
    w.SlotChatUserYsq(kOwner, false);
    // Goes through each path that creates or drops track infos: playback off and on, a track that
    // arrives for a member who then leaves, and leaving the room.
    quinlo_sim::addTrack(kRoom, "200001");
    quinlo_sim::removeMember(kRoom, "200001");
    voicekit::pump(&w);
    w.leaveRoom();
    voicekit::pump(&w);
    // Released once the room has been left, before the widget itself is destroyed.
    QCOMPARE(QNTrackInfo::liveCount(), 0);
    // This member has left the simulated room; only the owner is still in it.
    QCOMPARE(quinlo_sim::members(kRoom), std::vector<std::string>({s(kOwner)}));
}

void TstVoiceRoom::twoRoomsMeet()
{
    using quinlo_v2::QNRoomInterface;
    voicekit::RoomNotes a, b;
    QNRoomInterface *ra = QNRoomInterface::ObtainRoomInterface();
    QNRoomInterface *rb = QNRoomInterface::ObtainRoomInterface();
    ra->attachRoomListener(&a);
    rb->attachRoomListener(&b);
    QCOMPARE(ra->JoinRoom(s(token(kOwner, kOwner)), ""), 0);
    // A second join with the same token returns 0 as well and queues no second join event.
    QCOMPARE(ra->JoinRoom(s(token(kOwner, kOwner)), ""), 0); // a repeat changes nothing
    QVERIFY(a.events.isEmpty()); // nothing is called back from inside a call
    // Delivers a's queued join result.
    ra->runEventLoopOnce();
    {
        quinlo_v2::TrackInfoList mic {QNTrackInfo::CreateAudioTrackInfo("microphone", 32000, true)};
        ra->publish(mic);
        // The list belongs to the test once published; releasing it here keeps the live-count
        // check in cleanup at zero.
        QNTrackInfo::ReleaseList(mic);
    }
    rb->JoinRoom(s(token(kOwner, kMe)), "");
    rb->runEventLoopOnce();
    ra->runEventLoopOnce();
    // a joined alone with no tracks and is then told that 100001 joined; b sees both members and
    // a's one microphone track.
    QCOMPARE(a.events, QStringList({"join 0 100101 tracks 0", "joined 100001"}));
    QCOMPARE(b.events, QStringList({"join 0 100001,100101 tracks 1"}));
    // A token the rooms do not know is refused.
    QNRoomInterface *rc = QNRoomInterface::ObtainRoomInterface();
    voicekit::RoomNotes c;
    rc->attachRoomListener(&c);
    rc->JoinRoom("audio-100101-1", "");
    rc->runEventLoopOnce();
    // The refused join has code 10022, the same code as the token-refused row of joinGivesUp, with
    // no members and no tracks.
    QCOMPARE(c.events, QStringList({"join 10022  tracks 0"}));
    // The kick reaches the member it names.
    quinlo_sim::kick(kRoom, s(kMe));
    ra->runEventLoopOnce();
    rb->runEventLoopOnce();
    QCOMPARE(b.events.last(), QStringLiteral("kicked"));
    QCOMPARE(a.events.last(), QStringLiteral("left 100001"));
    // The kicked interface is out of the room, and the other one is still in it.
    QVERIFY(!rb->joined() && ra->joined());
    QNRoomInterface::DestroyRoomInterface(rc);
    QNRoomInterface::DestroyRoomInterface(rb);
    QNRoomInterface::DestroyRoomInterface(ra);
    // Destroying a joined interface takes its member out of the room, so the room ends empty.
    QVERIFY(quinlo_sim::members(kRoom).empty());
}

void TstVoiceRoom::seatControls()
{
    // The seat compares its member with this id to know it is the own seat.
    QMiddleDataClass::getInstance()->setRoomId(kMe);
    QChatMemberWidget seat;
    QSignalSpy kick(&seat, &QChatMemberWidget::sigkickRoomMember);
    QSignalSpy ysq(&seat, &QChatMemberWidget::sigChatUserYsq);
    QSignalSpy mkf(&seat, &QChatMemberWidget::sigChatUserMkf);
    // Clicked buttons are locked until this timer's slot runs.
    auto *lock = seat.findChild<QTimer *>(QStringLiteral("buttonTimer"));

    // Empty seat: nothing but the lock.
    seat.setChatUser(QString(), 1);
    // Setting an empty member and then clearing it leaves the seat in its empty state.
    seat.clearChatUser();
    QVERIFY(seat.isSeatEmpty() && !seat.isEnabled());
    seat.on_pushButton_voice_clicked();
    // Clicking voice on an empty seat emits nothing and only locks the button.
    QVERIFY(!seat.pushButton_voice->isEnabledTo(&seat) && lock->isActive());
    QCOMPARE(lock->interval(), QChatMemberWidget::kButtonLockMs);
    // Called directly in place of the timer tick; it unlocks the button and stops the lock.
    seat.SlotButtonTimerEvent();
    QVERIFY(seat.pushButton_voice->isEnabledTo(&seat) && !lock->isActive());

    // Own seat on a guest's client: no close button, voice only locks,
    // microphone kind 1 with the look following.
    seat.setChatUser(kMe, 0);
    QVERIFY(seat.isEnabled() && seat.pushButton_close->isHidden());
    QCOMPARE(seat.label_name->text(), kMe);
    // The own seat names no other member, so the owner's leave, which kicks each seat's
    // getOtherUserId, never kicks itself.
    QCOMPARE(seat.getOtherUserId(), QString());
    seat.on_pushButton_close_clicked();
    seat.on_pushButton_voice_clicked();
    seat.on_pushButton_mkf_clicked();
    QCOMPARE(kick.size(), 0);
    QCOMPARE(ysq.size(), 0);
    // Close and voice emit nothing on the own seat; the microphone emits once, with kind 1.
    QCOMPARE(mkf.size(), 1);
    QCOMPARE(mkf.at(0), QVariantList({kMe, true, 1}));
    QCOMPARE(seat.pushButton_mkf->property("style").toString(), QStringLiteral("off"));
    // The microphone click also locks both buttons until the lock slot runs.
    QVERIFY(!seat.pushButton_mkf->isEnabled() && !seat.pushButton_voice->isEnabled());
    seat.SlotButtonTimerEvent();

    // Another member's seat on the owner's client.
    seat.clearChatUser();
    seat.setChatUser("200001", 1);
    QVERIFY(!seat.pushButton_close->isHidden());
    QCOMPARE(seat.getOtherUserId(), QStringLiteral("200001"));
    QCOMPARE(seat.pushButton_mkf->property("style").toString(), QStringLiteral("on"));
    seat.on_pushButton_voice_clicked();
    QCOMPARE(ysq.last(), QVariantList({"200001", true}));
    QCOMPARE(seat.pushButton_voice->property("style").toString(), QStringLiteral("off"));
    seat.on_pushButton_mkf_clicked();
    // On another member's seat the microphone emits kind 0, and its style stays "on".
    QCOMPARE(mkf.last(), QVariantList({"200001", true, 0}));
    QCOMPARE(seat.pushButton_mkf->property("style").toString(), QStringLiteral("on"));
    seat.on_pushButton_close_clicked();
    QCOMPARE(kick.size(), 1);
    QCOMPARE(kick.at(0).at(0).toString(), QStringLiteral("200001"));
    // The kick empties the seat at once, and the name label shows the empty-seat placeholder.
    QVERIFY(seat.isSeatEmpty());
    QCOMPARE(seat.label_name->text(), QStringLiteral("无"));
    testkit::saveScreenshot(&seat, QStringLiteral("voicechat_seat_empty"));
}

void TstVoiceRoom::seatVolumeSlider()
{
    QChatMemberWidget seat;
    QSignalSpy volume(&seat, &QChatMemberWidget::sigUserVoiceNumber);
    // An empty seat emits no volume signal.
    seat.horizontalSlider->setValue(150); // empty seat: nothing
    seat.setChatUser("200001", 0);
    // The maximum of 200 matches the 2.0 volume that the volume test derives from 200.
    QCOMPARE(seat.horizontalSlider->maximum(), 200);
    seat.horizontalSlider->setValue(120);
    QCOMPARE(volume.size(), 1);
    QCOMPARE(volume.at(0), QVariantList({"200001", 120}));
    // A drag sends its final value only.
    seat.SlotSliderPressed();
    seat.horizontalSlider->setValue(90);
    seat.horizontalSlider->setValue(60);
    seat.SlotSliderReleased();
    // While pressed the slider emits nothing; the release sends 60, the last value, and not 90.
    QCOMPARE(volume.size(), 2);
    QCOMPARE(volume.at(1), QVariantList({"200001", 60}));
    // Clearing moves the slider back without a signal.
    seat.clearChatUser();
    // The slider goes back to its maximum of 200, and no signal is emitted.
    QCOMPARE(seat.horizontalSlider->value(), 200);
    QCOMPARE(volume.size(), 2);
}

TESSIVA_GUI_TEST_MAIN(TstVoiceRoom)
#include "tst_voiceroom.moc"
