/*
 * Tests the audio-room library against the devserver's audio-room service, which is selected
 * through quinlo_sim::useService() in initTestCase. Each Client owns a room interface and its
 * RoomNotes; last() runs one round of the room's event loop and returns the newest note, so the
 * polling QTRY checks are what deliver events. Two clients in one process act as two members. The
 * maker service's chat-room calls (member list, kick) are checked to act on the same audio room.
 */
#include "audioroomservice.h"
#include "devserver.h"
#include "makerservice.h"
#include "quinlo.h"
#include "quinlosim.h"
#include "quinlotoken.h"
#include "roomnotes.h"
#include "testkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

using quinlo_v2::QNRoomInterface;
using quinlo_v2::QNTrackInfo;

namespace {
constexpr int kWaitMs = 10000;

// Builds a room token for a member through quinlo_token::make, from Latin-1 ids.
std::string tokenFor(const char *room, const char *member)
{
    return quinlo_token::make(QString::fromLatin1(room), QString::fromLatin1(member)).toStdString();
}

// A room of the devserver's audio-room service with its listener; pump()
// delivers what has arrived.
struct Client
{
    // The room is destroyed in the destructor body, before the notes member is destroyed, so the
    // listener outlives the room it is attached to.
    Client() : room(QNRoomInterface::ObtainRoomInterface())
    {
        notes.notePublished = true;
        room->attachRoomListener(&notes);
    }
    ~Client() { QNRoomInterface::DestroyRoomInterface(room); }
    // Each call pumps the event loop once and returns an empty string while nothing has been
    // noted.
    QString last()
    {
        room->runEventLoopOnce();
        return notes.events.isEmpty() ? QString() : notes.events.last();
    }
    QNRoomInterface *room;
    voicekit::RoomNotes notes;
};
} // namespace

// The audio rooms of the devserver through the library: two room objects of
// one process meet as two programs would.
class TstAudioRooms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void twoMembersMeet();
    void refusedToken();
    void unreachable();
    void chatRoomsFollowTheAudioRoom();

private:
    // A chat-room call as the account 13700000196 (room 100196).
    QJsonObject chat(const QString &call, const QString &query);
    testkit::TestConfig m_config;
    devserver::DevServer m_server;
};

void TstAudioRooms::initTestCase()
{
    QVERIFY(m_config.isValid());
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
    quinlo_sim::useService();
}

void TstAudioRooms::twoMembersMeet()
{
    devserver::AudioRoomService *service = m_server.audioRooms();
    {
        Client owner, guest;
        QCOMPARE(owner.room->JoinRoom(tokenFor("100101", "100101"), ""), 0);
        // Joining a second time with the same token still returns 0.
        QCOMPARE(owner.room->JoinRoom(tokenFor("100101", "100101"), ""), 0);
        QTRY_COMPARE_WITH_TIMEOUT(owner.last(), QStringLiteral("join 0 100101 tracks 0"), kWaitMs);
        quinlo_v2::TrackInfoList mic {QNTrackInfo::CreateAudioTrackInfo("microphone", 32000, true)};
        owner.room->publish(mic);
        // The list created here is released by the caller after publishing.
        QNTrackInfo::ReleaseList(mic);
        QTRY_COMPARE_WITH_TIMEOUT(owner.last(), QStringLiteral("published 100101/mic/1"), kWaitMs);

        guest.room->JoinRoom(tokenFor("100101", "100001"), "");
        // The guest sees both members and the owner's one published track.
        QTRY_COMPARE_WITH_TIMEOUT(guest.last(), QStringLiteral("join 0 100001,100101 tracks 1"),
                                  kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(owner.last(), QStringLiteral("joined 100001"), kWaitMs);
        QCOMPARE(service->members("100101"), QStringList({"100101", "100001"}));

        // The kick reaches the member it names, and the others hear it left.
        QVERIFY(service->kick("100101", "100001"));
        QTRY_COMPARE_WITH_TIMEOUT(guest.last(), QStringLiteral("kicked"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(owner.last(), QStringLiteral("left 100001"), kWaitMs);
        QVERIFY(!guest.room->joined() && owner.room->joined());
        QCOMPARE(service->members("100101"), QStringList({"100101"}));

        // Back in, then the owner leaves.
        guest.room->JoinRoom(tokenFor("100101", "100001"), "");
        QTRY_COMPARE_WITH_TIMEOUT(owner.last(), QStringLiteral("joined 100001"), kWaitMs);
        owner.room->leave();
        QTRY_COMPARE_WITH_TIMEOUT(guest.last(), QStringLiteral("left 100101"), kWaitMs);
    }
    // Destroyed rooms are gone from the service.
    QTRY_COMPARE_WITH_TIMEOUT(service->members("100101"), QStringList(), kWaitMs);
    // Zero live track infos after both clients are gone shows that every track info created here
    // or handed to a listener was released.
    QCOMPARE(QNTrackInfo::liveCount(), 0);
}

void TstAudioRooms::refusedToken()
{
    Client c;
    // A token not made by tokenFor is refused: the join result has code 10022 and no members.
    c.room->JoinRoom("audio-100101-1", "");
    QTRY_COMPARE_WITH_TIMEOUT(c.last(), QStringLiteral("join 10022  tracks 0"), kWaitMs);
    QVERIFY(!c.room->joined());
}

void TstAudioRooms::unreachable()
{
    const QByteArray before = qgetenv("TESSIVA_AUDIO_ROOMS");
    // Points the library at loopback port 1, where the join fails with code 10051; the previous
    // value is put back afterwards.
    qputenv("TESSIVA_AUDIO_ROOMS", "ws://127.0.0.1:1");
    Client c;
    c.room->JoinRoom(tokenFor("100101", "100001"), "");
    QTRY_COMPARE_WITH_TIMEOUT(c.last(), QStringLiteral("join 10051  tracks 0"), kWaitMs);
    qputenv("TESSIVA_AUDIO_ROOMS", before);
}

// A GET on the maker robot's chat path for the fixed account and its token, with query appended.
// It waits only if the reply has not finished yet, and the unique_ptr deletes the reply
// afterwards.
QJsonObject TstAudioRooms::chat(const QString &call, const QString &query)
{
    QNetworkAccessManager network;
    const QString url = m_server.origin("MAKER_API")
            + QLatin1String(devserver::MakerService::kRobotPath)
            + QStringLiteral("chat/%1?mobile=13700000196&token=tk-196&%2").arg(call, query);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(kWaitMs);
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// The chat-room service's member list and kick act on the audio room.
void TstAudioRooms::chatRoomsFollowTheAudioRoom()
{
    // Gives the account a room id and a token so the chat calls authenticate, then gets an audio
    // token for room 100196 that the owner uses to join.
    devserver::MakerService::Account &a = m_server.maker()->addAccount("13700000196", "pw");
    a.roomId = "100196";
    a.tokens << "tk-196";
    QCOMPARE(chat("createChatRoom", "need_password=2&room_password=").value("code").toString(),
             QStringLiteral("1"));
    const QString token = chat("appToken", "quinlo_roomname=100196").value("data").toString();
    // Reads the userId of each user in the first room of the roomListUser answer.
    const auto users = [this]() {
        QStringList ids;
        const QJsonArray data = chat("roomListUser", "roomname=100196").value("data").toArray();
        for (const QJsonValue &u : data.first().toObject().value("users").toArray())
            ids << u.toObject().value("userId").toString();
        return ids;
    };
    // A token holder is not a member until his program is in the room.
    QCOMPARE(users(), QStringList());
    Client owner, guest;
    owner.room->JoinRoom(token.toStdString(), "");
    QTRY_COMPARE_WITH_TIMEOUT(owner.last(), QStringLiteral("join 0 100196 tracks 0"), kWaitMs);
    guest.room->JoinRoom(tokenFor("100196", "200196"), "");
    QTRY_COMPARE_WITH_TIMEOUT(guest.last(), QStringLiteral("join 0 200196,100196 tracks 0"),
                              kWaitMs);
    QCOMPARE(users(), QStringList({"100196", "200196"}));
    QCOMPARE(chat("kickUser", "kick_roomid=200196").value("code").toString(), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(guest.last(), QStringLiteral("kicked"), kWaitMs);
    QCOMPARE(users(), QStringList({"100196"}));
    // Kicking a member who is already gone answers "0".
    QCOMPARE(chat("kickUser", "kick_roomid=200196").value("code").toString(), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TstAudioRooms)
#include "tst_audiorooms.moc"
