/*
 * Tests the voice chat page (QAudioVideoWidget) against a devserver started in this process, which
 * serves and records the page's chat-room HTTP calls and hosts the audio rooms, while quinlo_sim
 * supplies and records the audio room's devices, members and join results. Before each test, init
 * deletes both accounts' rooms, signs in kUser and builds a fresh page, then waits for that page's
 * own delChatRoom so request counts start from zero. prepareRoom builds the other side of a join.
 * settle then drives the page's request poll by calling its timer slot until pendingFlag is idle.
 * Results are read from requestsTo counts, the service's room records, the prompter's recorded
 * boxes and the widgets' state. cleanup closes the owner's audio socket and waits for the owner's
 * audio room to empty before it destroys the page.
 */
#include "audioroomservice.h"
#include "brennick.h"
#include "chatroomkit.h"
#include "chatroomservice.h"
#include "devserver.h"
#include "guikit.h"
#include "makerservice.h"
#include "qaudiovideowidget.h"
#include "qchatingwidget.h"
#include "quinlosim.h"
#include "quinlotoken.h"
#include "voiceroomkit.h"
#include "qmiddledataclass.h"
#include "qnetwrokthread.h"
#include "qownergiftthread.h"
#include "qroomcodewidget.h"
#include "testkit.h"
#include "textcodec.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {
// Upper bound, in milliseconds, for every QTRY wait and every poll loop here (10 s).
constexpr int kWaitMs = 10000;

using chatroomkit::Account;
// The signed-in user, the owner of the room he joins, and a third user.
const Account kUser {QStringLiteral("13700000181"), QStringLiteral("tk-user-181"),
                     QStringLiteral("100001")};
// The fields are mobile, token and room, in the order signIn reads them; kOwner.room is the name
// typed into the join field, and kUser.room names the user's own room.
const Account kOwner {QStringLiteral("13700000182"), QStringLiteral("tk-owner-182"),
                      QStringLiteral("100101")};

// The title expected on the page's reminder boxes; the four texts below are the box texts the page
// must show in each failure case.
const QString kRemind = QStringLiteral("提醒");
const QString kEmptyPassword = QStringLiteral("密码不能为空！");
const QString kOwnerAbsent = QStringLiteral("房主暂未进房，当前不能进入房间！！");
const QString kWrongPassword = QStringLiteral("密码错误，请联系管理房主！");
const QString kNetworkError = QStringLiteral("网络连接失败，请检查网络后重试！");
// Prefix that turns a call name such as "appToken" into the path the devserver records; requestsTo
// and every overrideNext build paths from it.
const QString kChat = chatroomkit::chatPath();

// What prepareRoom sets up: None sets up nothing; OwnerAbsent makes the owner's room with nobody
// in its audio room; Open and WithPassword (password "sesame") also put the owner into his audio
// room; Own makes kUser's room with password "own".
enum class Room { None, OwnerAbsent, Open, WithPassword, Own };
// How a passwordDialog row ends: joined, cancelled by its button, or closed while a check is still
// pending.
enum class Finish { Accepted, Cancelled, ClosedDuringCheck };
// How the own room came to be when its owner joins it by name.
enum class OwnRoom { MadeElsewhere, MadeElsewhereOpen, MadeHereEntryFailed, MadeAfterDissolving };
} // namespace

// These declarations let QTest::addColumn and QFETCH carry the enums, the button and the canned
// response through data rows.
Q_DECLARE_METATYPE(Room)
Q_DECLARE_METATYPE(Finish)
Q_DECLARE_METATYPE(OwnRoom)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(devserver::HttpResponse)

// The voice chat page against the devserver's chat-room service in this
// process. Request polls are driven by calling the timer slots.
class TstVoiceChatPage : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls initTestCase once, then init and cleanup around each test slot, and runs each
    // slot once per row of its *_data slot.
    void initTestCase();
    void init();
    void cleanup();
    void startState();
    void hintsDimmerThanValues();
    void devices();
    void create_data();
    void create();
    void createNeedsPassword();
    void roomNameFollowsBinding();
    void join_data();
    void join();
    void joinKeepsTheCheckedName();
    void passwordDialog_data();
    void passwordDialog();
    void endButtonWaitsForTheRoom();
    void changePassword_data();
    void changePassword();
    void failedServiceAnswers_data();
    void failedServiceAnswers();
    void refusedChangeInAJoinedOwnRoom_data();
    void refusedChangeInAJoinedOwnRoom();
    void leave_data();
    void leave();
    void joinGivenUp();
    void ownerLeaveKicksGuests();
    void delayMark_data();
    void delayMark();

private:
    // Writes the account into the QMiddleDataClass singleton as a login reply; the page takes its
    // room name from there, so signIn must come before the page is built or shown.
    void signIn(const Account &a);
    // Runs the page's (and the dialog's) poll until no request is pending.
    bool settle();
    // Same as settle, for the room-code dialog; it needs roomCodeWidget() to exist.
    bool settleDialog();
    // A chat-room call on the devserver as that account.
    bool chatCall(const Account &a, const QString &path,
                  const QList<QPair<QString, QString>> &items);
    // Builds the room a join is aimed at, then clears the recorded requests so that only the
    // page's own calls are counted.
    void prepareRoom(Room room);
    // Counts requests to kChat + call recorded since the last clearRequests.
    int requestsTo(const QString &call) const;
    // Creates kUser's room through the page's create controls and waits until the page is idle.
    void createOwnRoom(bool withPassword, const QString &password = QString());
    QStringList boxTexts() const { return m_prompter->texts(); }
    // The voice room's pump of the audio room's callbacks.
    QTimer *pump() const { return m_page->widget_chat->findChild<QTimer *>("sdkTimer"); }

    // The test configuration, checked in initTestCase; create reads the info.log in its log
    // directory.
    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    // Shared by every chatCall made directly to the service.
    QNetworkAccessManager m_network;
    // Records each box shown (kind, title, text) and answers questions from its answers queue;
    // init recreates it so every test starts with no boxes.
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
    // The page under test. init replaces it, and roomNameFollowsBinding replaces it again in the
    // middle of the test.
    std::unique_ptr<QAudioVideoWidget> m_page;
    // The owner's program in the devserver's audio room.
    std::unique_ptr<QWebSocket> m_ownerAudio;
};

// Runs once: starts the devserver on ephemeral ports, exports its addresses to the environment,
// and registers both accounts with password "pw", their room id and their token, the same values
// signIn later passes to the page.
void TstVoiceChatPage::initTestCase()
{
    QVERIFY(m_config.isValid());
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
    for (const Account &a : {kUser, kOwner}) {
        devserver::MakerService::Account &acc = m_server.maker()->addAccount(a.mobile, "pw");
        acc.roomId = a.room;
        acc.tokens << a.token;
    }
}

// The order matters: stale rooms are deleted and the simulator is reset before the page exists,
// and the user is signed in before the page reads the login data.
void TstVoiceChatPage::init()
{
    // No rooms left from the test before.
    QVERIFY(chatCall(kUser, "delChatRoom", {}));
    // chatCall is called directly, so a room left by an earlier test is gone even though its page
    // has been destroyed.
    QVERIFY(chatCall(kOwner, "delChatRoom", {}));
    m_server.http("MAKER_API")->clearRequests();
    quinlo_sim::reset();
    signIn(kUser);
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    m_page = std::make_unique<QAudioVideoWidget>(nullptr);
    m_page->resize(761, 721);
    m_page->show();
    // The page's own clean-up of an earlier room has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("delChatRoom"), 1, kWaitMs);
    // Clears the page's clean-up call, so a test's requestsTo counts start from zero.
    m_server.http("MAKER_API")->clearRequests();
}

// The owner's socket closes first so he leaves his audio room; waiting until that room is empty
// keeps the next prepareRoom, which expects exactly the owner as member, from seeing a stale
// member.
void TstVoiceChatPage::cleanup()
{
    m_ownerAudio.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.audioRooms()->members(kOwner.room), QStringList(), kWaitMs);
    m_page.reset();
    m_prompter.reset();
}

void TstVoiceChatPage::signIn(const Account &a)
{
    // Has the shape of a service reply: code "1", a message and a data object holding the account;
    // id 18 and the empty cookie are fixed.
    const QJsonObject data {{"id", 18},         {"mobile", a.mobile}, {"password", "pw"},
                            {"roomid", a.room}, {"token", a.token},   {"cookie", ""}};
    QMiddleDataClass::getInstance()->setLoginInfoFromJson(
            QJsonObject {{"code", "1"}, {"msg", "ok"}, {"data", data}});
}

bool TstVoiceChatPage::settle()
{
    // Calls the page's timer slot by hand, as a tick of its timer would, until pendingFlag reads
    // kIdle or kWaitMs passes; a false result fails the caller's QVERIFY.
    return testkit::pollUntil([this] { m_page->SlotWebTimerEvent(); },
                              [this] { return m_page->pendingFlag() == QAudioVideoWidget::kIdle; },
                              kWaitMs);
}

bool TstVoiceChatPage::settleDialog()
{
    // The dialog's own poll is separate from the page's, so a pending password check is advanced
    // here.
    QRoomCodeWidget *d = m_page->roomCodeWidget();
    return testkit::pollUntil([d] { d->SlotWebTimerEvent(); },
                              [d] { return d->pendingFlag() == QRoomCodeWidget::kIdle; }, kWaitMs);
}

bool TstVoiceChatPage::chatCall(const Account &a, const QString &path,
                                const QList<QPair<QString, QString>> &items)
{
    // Goes straight to the chat-room service as account a, bypassing the page; returns whether the
    // call succeeded within kWaitMs.
    return chatroomkit::call(m_network, m_server.origin("MAKER_API"), a, path, items, kWaitMs);
}

int TstVoiceChatPage::requestsTo(const QString &call) const
{
    // Takes a copy of the recorded list just to read its size.
    return m_server.http("MAKER_API")->requestsTo(kChat + call).size();
}

void TstVoiceChatPage::prepareRoom(Room room)
{
    switch (room) {
    case Room::None:
        break;
    case Room::OwnerAbsent:
        // need_password "2" means no password here, matching the needPassword value 2 the create
        // test expects for an open room.
        QVERIFY(chatCall(kOwner, "createChatRoom",
                         {{"need_password", "2"}, {"room_password", ""}}));
        break;
    case Room::Open:
    case Room::WithPassword: {
        // WithPassword differs from Open only in the mode "1" and the password "sesame".
        const bool pw = room == Room::WithPassword;
        QVERIFY(chatCall(
                kOwner, "createChatRoom",
                {{"need_password", pw ? "1" : "2"}, {"room_password", pw ? "sesame" : ""}}));
        // The owner fetches his room's audio token, as he would on entering it.
        QVERIFY(chatCall(kOwner, "appToken", {{"quinlo_roomname", kOwner.room}}));
        // The owner is in his audio room.
        m_ownerAudio = std::make_unique<QWebSocket>();
        QWebSocket *audio = m_ownerAudio.get();
        // The lambda uses the socket as its context, so it is dropped with the socket; the join
        // message is sent only once the socket has connected, with a token made for room
        // kOwner.room and user kOwner.room.
        connect(audio, &QWebSocket::connected, audio, [audio]() {
            audio->sendTextMessage(QStringLiteral("{\"op\":\"join\",\"token\":\"%1\"}")
                                           .arg(quinlo_token::make(kOwner.room, kOwner.room)));
        });
        audio->open(QUrl(m_server.audioRooms()->address()));
        // Continues only once the owner is the sole member, so a join test never sees an empty
        // audio room.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.audioRooms()->members(kOwner.room),
                                  QStringList(kOwner.room), kWaitMs);
        break;
    }
    case Room::Own:
        // kUser's room exists on the service but not in this page, as if another copy of the
        // program had made it.
        QVERIFY(chatCall(kUser, "createChatRoom",
                         {{"need_password", "1"}, {"room_password", "own"}}));
        break;
    }
    // Drops the preparation calls so that the test's assertions count only requests sent by the
    // page.
    m_server.http("MAKER_API")->clearRequests();
}

void TstVoiceChatPage::createOwnRoom(bool withPassword, const QString &password)
{
    QAudioVideoWidget &p = *m_page;
    // The field is filled only when checked, because unchecking the box empties and disables it
    // (see startState).
    p.checkBox_create_code->setChecked(withPassword);
    if (withPassword)
        p.lineEdit_create_room_code->setText(password);
    p.pushButton_create_ok->click();
    QVERIFY(settle());
}

// ---------------------------------------------------------------- start

namespace {
// The lightness of the brightest pixel inside a line edit's frame: its text.
int textLightness(QLineEdit *edit)
{
    // Skips a 4-pixel border so that the frame does not count; QColor lightness runs from 0 to
    // 255.
    const QImage picture = edit->grab().toImage();
    int brightest = 0;
    for (int y = 4; y < picture.height() - 4; ++y)
        for (int x = 4; x < picture.width() - 4; ++x)
            brightest = qMax(brightest, picture.pixelColor(x, y).lightness());
    return brightest;
}
} // namespace

// The hints of the empty fields are dimmer than what a user types.
void TstVoiceChatPage::hintsDimmerThanValues()
{
    // Focus goes to a button so neither field draws a text cursor, which would add bright pixels
    // to the measurement.
    QAudioVideoWidget &p = *m_page;
    QLineEdit *fields[] = {p.lineEdit_create_room_code, p.lineEdit_join_room};
    p.pushButton_create_ok->setFocus();
    for (QLineEdit *field : fields) {
        QVERIFY(field->text().isEmpty());
        QVERIFY(!field->placeholderText().isEmpty());
        field->clearFocus();
    }
    testkit::saveScreenshot(m_page.get(), QStringLiteral("voicechat_page_hints"));
    int hints[2];
    for (int i = 0; i < 2; ++i)
        hints[i] = textLightness(fields[i]);
    p.lineEdit_create_room_code->setText(QStringLiteral("888"));
    p.lineEdit_join_room->setText(kOwner.room);
    for (int i = 0; i < 2; ++i) {
        const int value = textLightness(fields[i]);
        // Requires a gap of more than 60 out of 255: a hint of 120 with a value of 200 passes,
        // while a hint of 150 with a value of 200 fails.
        QVERIFY2(hints[i] + 60 < value,
                 qPrintable(QStringLiteral("%1: hint %2, value %3")
                                    .arg(fields[i]->objectName())
                                    .arg(hints[i])
                                    .arg(value)));
    }
    // Still so once the page's style is applied anew.
    p.setStyleSheet(p.styleSheet());
    // The cleared join field shows its hint again, while the create field still holds "888".
    p.lineEdit_join_room->clear();
    QVERIFY(textLightness(p.lineEdit_join_room) + 60 < textLightness(p.lineEdit_create_room_code));
}

void TstVoiceChatPage::startState()
{
    QAudioVideoWidget &p = *m_page;
    QCOMPARE(p.stackedWidget->currentWidget(), p.page_first);
    QCOMPARE(p.pendingFlag(), QAudioVideoWidget::kIdle);
    // A fresh page's own needPassword starts at 2, the no-password mode.
    QCOMPARE(p.needPassword(), 2);
    QCOMPARE(p.lineEdit_room_name->text(), kUser.room);
    QVERIFY(p.lineEdit_room_name->isReadOnly());
    QVERIFY(p.checkBox_create_code->isChecked());
    QVERIFY(p.lineEdit_create_room_code->isEnabled());
    QVERIFY(!p.checkBox_code->isChecked());
    // The delay mark starts as the green style, and the delay text as "0".
    QCOMPARE(p.label_state->property("style").toString(), QStringLiteral("green"));
    QCOMPARE(p.label_net_time->text(), QStringLiteral("0"));
    QCOMPARE(p.pushButton_end->text(), QStringLiteral("     退出房间"));
    QCOMPARE(p.pushButton_end->toolTip(), QStringLiteral("退出"));
    // Pinging starts only once the owner is in his room (see create and leave).
    QVERIFY(!p.netWorkThread()->isPingEnabled());
    QVERIFY(p.ownerGiftThread()->roomId().isEmpty());
    // The gift poll timer already runs before there is a room id.
    QVERIFY(p.ownerGiftThread()->pollTimer()->isActive());
    // The password dialog is built only when a protected room is joined.
    QVERIFY(!p.roomCodeWidget());
    // Without a voice room nothing is pumped.
    QVERIFY(pump() && !pump()->isActive());

    // Unchecking the create password empties and disables its field.
    QTest::keyClicks(p.lineEdit_create_room_code, "abc");
    p.checkBox_create_code->setChecked(false);
    QVERIFY(!p.lineEdit_create_room_code->isEnabled());
    QVERIFY(p.lineEdit_create_room_code->text().isEmpty());
    p.checkBox_create_code->setChecked(true);
    QVERIFY(p.lineEdit_create_room_code->isEnabled());
    QVERIFY(p.lineEdit_create_room_code->text().isEmpty());

    // The page deleted whatever own room the service still held.
    std::unique_ptr<QAudioVideoWidget> another = std::make_unique<QAudioVideoWidget>(nullptr);
    // The count is 1 and not 2 because init cleared the first page's call; this request comes from
    // the new, unshown page's construction.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("delChatRoom"), 1, kWaitMs);

    // Left in the field only for the screenshot; nothing asserts on it.
    p.lineEdit_create_room_code->setText(QStringLiteral("8 8 8"));
    testkit::saveScreenshot(&p, QStringLiteral("voicechat_page_first"));
}

void TstVoiceChatPage::devices()
{
    // The audio room's devices: one microphone, two speakers, the first of
    // each being the default, chosen while it is listed.
    QAudioVideoWidget &p = *m_page;
    // Combo contents come from the devices quinlo_sim lists.
    QCOMPARE(p.comboBox_mkf->count(), 1);
    QCOMPARE(p.comboBox_mkf->itemText(0), QStringLiteral("默认麦克风"));
    QCOMPARE(p.comboBox_ysq->count(), 2);
    // Clears the simulator's records so the next check sees only this selection.
    quinlo_sim::clearRecords();
    p.comboBox_ysq->setCurrentIndex(1);
    QCOMPARE(quinlo_sim::records().playoutChoices, std::vector<int>({1}));
    // An empty list selects nothing.
    p.comboBox_ysq->clear();
    // Clearing the combo reports index -1, which the page does not pass on, so the record still
    // holds only the 1.
    QCOMPARE(quinlo_sim::records().playoutChoices, std::vector<int>({1}));
}

// ---------------------------------------------------------------- create

void TstVoiceChatPage::create_data()
{
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<QString>("password");
    // A password with non-ASCII text and a space must reach the service unchanged.
    QTest::newRow("with password") << true << QStringLiteral("芝麻 open");
    QTest::newRow("without password") << false << QString();
}

void TstVoiceChatPage::create()
{
    QFETCH(bool, withPassword);
    QFETCH(QString, password);
    QAudioVideoWidget &p = *m_page;
    createOwnRoom(withPassword, password);

    // 100, then the own room's token (102).
    QCOMPARE(requestsTo("createChatRoom"), 1);
    QCOMPARE(requestsTo("appToken"), 1);
    const devserver::ChatRoomService::Room *room = m_server.chatRooms()->room(kUser.room);
    QVERIFY(room);
    // Mode 1 means the room has a password, and mode 2 that it has none.
    QCOMPARE(room->needPassword, withPassword ? 1 : 2);
    QCOMPARE(room->password, password);

    QCOMPARE(p.stackedWidget->currentWidget(), p.page_chat);
    QCOMPARE(p.widget_chat->getRoomOwnerId(), kUser.room);
    QVERIFY(p.pushButton_end->isEnabled());
    // The in-room password controls show the room just created: its mode and its password.
    QCOMPARE(p.checkBox_code->isChecked(), withPassword);
    QCOMPARE(p.lineEdit_code->text(), password);
    QVERIFY(p.checkBox_code->isEnabled() && p.lineEdit_code->isEnabled()
            && p.pushButton_code_ok->isEnabled());
    // The owner's page pings once it is in the room; guests never do (see join and leave).
    QVERIFY(p.netWorkThread()->isPingEnabled());
    QCOMPARE(p.ownerGiftThread()->roomId(), kUser.room);
    QVERIFY(boxTexts().isEmpty());
    // Entering the voice room: its callbacks are pumped.
    QVERIFY(pump()->isActive());
    QCOMPARE(pump()->interval(), QChatingWidget::kSdkPumpMs);

    // The room and its token in the log, the token masked.
    const QString token = m_server.chatRooms()->audioTokens(kUser.room).constLast();
    // Decoded with tessiva::fromLocal8Bit, as the log is written in the local 8-bit encoding.
    const QString log = tessiva::fromLocal8Bit(testkit::readFile(m_config.logDir() + "/info.log"));
    // Expects the form "room, " + the first four characters + "***"; a token "abcdef12" for room
    // 100001 would log as "100001, abcd***".
    QVERIFY(log.contains(kUser.room + QStringLiteral(", ") + token.left(4)
                         + QStringLiteral("***")));
    QVERIFY(!log.contains(token));

    // Completes entry into the voice room so the screenshot shows the entered chat page; it is
    // taken for the with-password row only.
    voicekit::enterVoiceRoom(p.widget_chat);
    if (withPassword)
        testkit::saveScreenshot(&p, QStringLiteral("voicechat_page_chat"));
}

void TstVoiceChatPage::createNeedsPassword()
{
    QAudioVideoWidget &p = *m_page;
    // The create box starts checked with an empty field, so the click must stop at the
    // empty-password box.
    p.pushButton_create_ok->click();
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.at(0).title, kRemind);
    QCOMPARE(m_prompter->boxes.at(0).text, kEmptyPassword);
    QCOMPARE(p.pendingFlag(), QAudioVideoWidget::kIdle);
    // Leaves time for a stray create request to arrive before asserting that none was sent.
    QTest::qWait(50);
    QCOMPARE(requestsTo("createChatRoom"), 0);
    QCOMPARE(p.stackedWidget->currentWidget(), p.page_first);
}

void TstVoiceChatPage::roomNameFollowsBinding()
{
    // Built before a room was bound: the name is empty.
    signIn({kUser.mobile, kUser.token, QString()});
    // Assigning destroys the page init built; the replacement is not shown yet.
    m_page = std::make_unique<QAudioVideoWidget>(nullptr);
    QVERIFY(m_page->lineEdit_room_name->text().isEmpty());
    // The new page's own clean-up of an earlier room arrives before the room
    // is made, or it would remove the new room.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("delChatRoom"), 1, kWaitMs);

    // The room bound later shows when the page does, and names the room made.
    QMiddleDataClass::getInstance()->setRoomId(kUser.room);
    m_page->show();
    QCOMPARE(m_page->lineEdit_room_name->text(), kUser.room);
    createOwnRoom(false);
    QVERIFY(m_server.chatRooms()->room(kUser.room));
    QCOMPARE(m_page->widget_chat->getRoomOwnerId(), kUser.room);
    // No audio token was issued for an empty room name.
    QCOMPARE(m_server.chatRooms()->audioTokens(QString()).size(), 0);
}

// ---------------------------------------------------------------- join

void TstVoiceChatPage::join_data()
{
    QTest::addColumn<Room>("room");
    QTest::addColumn<QString>("name");
    // Empty means the real selectChatRoom answer; "500" means an HTTP error; anything else is sent
    // as the reply body.
    QTest::addColumn<QByteArray>("roomInfoOverride"); // "" none, "500", or a reply body
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("asksMembers");
    QTest::addColumn<bool>("joined");
    QTest::addColumn<bool>("controlsEnabled");

    // An unknown room fails at the first check: no member lookup, no token.
    QTest::newRow("no such room") << Room::None << kOwner.room << QByteArray()
                                  << QStringList {QStringLiteral("房间不存在")} << false << false
                                  << true;
    // The room exists, but its owner is not in the audio room, so the member lookup is made and
    // the join is refused.
    QTest::newRow("owner not in his room") << Room::OwnerAbsent << kOwner.room << QByteArray()
                                           << QStringList {kOwnerAbsent} << true << false << true;
    // Joined as a guest: the password controls are disabled.
    QTest::newRow("open room") << Room::Open << kOwner.room << QByteArray() << QStringList() << true
                               << true << false;
    // A room owned by the signed-in user skips the member lookup and keeps the password controls
    // enabled.
    QTest::newRow("own room by name")
            << Room::Own << kUser.room << QByteArray() << QStringList() << false << true << true;
    // Both a failed HTTP status and a body that is not JSON lead to the same network-error text.
    QTest::newRow("network error") << Room::Open << kOwner.room << QByteArray("500")
                                   << QStringList {kNetworkError} << false << false << true;
    QTest::newRow("no JSON") << Room::Open << kOwner.room << QByteArray("<html>busy</html>")
                             << QStringList {kNetworkError} << false << false << true;
    // A JSON reply with code "0": its msg is shown as it stands.
    QTest::newRow("refused with another code")
            << Room::Open << kOwner.room << QByteArray(R"({"code":"0","msg":"token无效"})")
            << QStringList {QStringLiteral("token无效")} << false << false << true;
}

void TstVoiceChatPage::join()
{
    QFETCH(Room, room);
    QFETCH(QString, name);
    QFETCH(QByteArray, roomInfoOverride);
    QFETCH(QStringList, boxes);
    QFETCH(bool, asksMembers);
    QFETCH(bool, joined);
    QFETCH(bool, controlsEnabled);

    prepareRoom(room);
    // overrideNext affects only the next selectChatRoom; later calls get the service's real
    // answer.
    if (roomInfoOverride == "500")
        m_server.http("MAKER_API")
                ->overrideNext(kChat + "selectChatRoom",
                               devserver::HttpResponse::error(500, "busy"));
    else if (!roomInfoOverride.isEmpty())
        m_server.http("MAKER_API")
                ->overrideNext(kChat + "selectChatRoom",
                               devserver::HttpResponse::text(roomInfoOverride));

    QAudioVideoWidget &p = *m_page;
    QTest::keyClicks(p.lineEdit_join_room, name);
    p.pushButton_join_room->click();
    QVERIFY(settle());

    QCOMPARE(boxTexts(), boxes);
    for (const auto &box : qAsConst(m_prompter->boxes))
        QCOMPARE(box.title, kRemind);
    // Members are asked for only when the room exists and belongs to someone else.
    QCOMPARE(requestsTo("roomListUser"), asksMembers ? 1 : 0);
    QCOMPARE(requestsTo("appToken"), joined ? 1 : 0);
    QVERIFY(!p.roomCodeWidget());
    QCOMPARE(p.stackedWidget->currentWidget(), joined ? p.page_chat : p.page_first);
    QCOMPARE(p.widget_chat->getRoomOwnerId(), joined ? name : QString());
    QCOMPARE(p.ownerGiftThread()->roomId(), joined ? name : QString());
    QCOMPARE(pump()->isActive(), joined);
    // All three password controls stay enabled unless the user joined another owner's room.
    QCOMPARE(p.checkBox_code->isEnabled(), controlsEnabled);
    QCOMPARE(p.lineEdit_code->isEnabled(), controlsEnabled);
    QCOMPARE(p.pushButton_code_ok->isEnabled(), controlsEnabled);
    // A joined room waits for the voice room before it may be left; no delay
    // is measured, not even in one's own room joined by name.
    if (joined)
        QVERIFY(!p.pushButton_end->isEnabled());
    // No row enables pinging, not even the owner's own room joined by name.
    QVERIFY(!p.netWorkThread()->isPingEnabled());

    // Return in the join field does the same.
    if (!joined) {
        // The box list and request log are reset, so the Return press is checked on its own; the
        // override is used up by now, and each failed row still sends exactly one selectChatRoom.
        m_prompter->boxes.clear();
        m_server.http("MAKER_API")->clearRequests();
        QTest::keyClick(p.lineEdit_join_room, Qt::Key_Return);
        QVERIFY(settle());
        QCOMPARE(requestsTo("selectChatRoom"), 1);
    }
}

void TstVoiceChatPage::joinKeepsTheCheckedName()
{
    prepareRoom(Room::Open);
    QAudioVideoWidget &p = *m_page;
    p.lineEdit_join_room->setText(kOwner.room);
    p.pushButton_join_room->click();
    // Edited while the checks run: the checked room is the one joined.
    p.lineEdit_join_room->setText(QStringLiteral("999999"));
    QVERIFY(settle());
    QCOMPARE(p.widget_chat->getRoomOwnerId(), kOwner.room);
    const QList<devserver::HttpRequest> tokens
            = m_server.http("MAKER_API")->requestsTo(kChat + "appToken");
    QCOMPARE(tokens.size(), 1);
    // The token is asked for the room that was checked, not for the edited text.
    QCOMPARE(tokens.at(0).query.queryItemValue("quinlo_roomname"), kOwner.room);

    // An empty join field does nothing.
    p.lineEdit_join_room->clear();
    p.pushButton_join_room->click();
    // The flag is still idle right after the click, so no check started.
    QCOMPARE(p.pendingFlag(), QAudioVideoWidget::kIdle);
}

void TstVoiceChatPage::passwordDialog_data()
{
    // An empty list means no password is typed before cancelling.
    QTest::addColumn<QStringList>("attempts"); // passwords typed, one check each
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<Finish>("finish");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("right") << QStringList {"sesame"} << false << Finish::Accepted << QStringList();
    QTest::newRow("by Return") << QStringList {"sesame"} << true << Finish::Accepted
                               << QStringList();
    QTest::newRow("wrong, then right") << QStringList {"open up", "sesame"} << false
                                       << Finish::Accepted << QStringList {kWrongPassword};
    QTest::newRow("cancelled") << QStringList() << false << Finish::Cancelled << QStringList();
    QTest::newRow("closed during the check")
            << QStringList {"sesame"} << false << Finish::ClosedDuringCheck << QStringList();
}

void TstVoiceChatPage::passwordDialog()
{
    QFETCH(QStringList, attempts);
    QFETCH(bool, byReturn);
    QFETCH(Finish, finish);
    QFETCH(QStringList, boxes);

    prepareRoom(Room::WithPassword);
    QAudioVideoWidget &p = *m_page;
    p.lineEdit_join_room->setText(kOwner.room);
    p.pushButton_join_room->click();
    // The room needs a password, so settling ends with the dialog shown and no appToken sent.
    QVERIFY(settle());

    QRoomCodeWidget *d = p.roomCodeWidget();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QCOMPARE(d->roomId(), kOwner.room);
    QVERIFY(d->lineEdit_code->text().isEmpty());
    // The page's own mode is unchanged by entering a protected room.
    QCOMPARE(p.needPassword(), 2);
    QCOMPARE(requestsTo("appToken"), 0);
    QCOMPARE(d->windowTitle(), QStringLiteral("房间密码"));
    QCOMPARE(d->size(), QSize(324, 179));
    // A dialog of a fixed size, without a maximise button.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QVERIFY(!d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    // An empty password checks nothing.
    d->pushButton_ok->click();
    QCOMPARE(d->pendingFlag(), QRoomCodeWidget::kIdle);

    // The spy is attached before any attempt, so it counts every acceptance.
    QSignalSpy accepted(d, &QRoomCodeWidget::sigRoomCodeOK);
    for (int i = 0; i < attempts.size(); ++i) {
        d->lineEdit_code->setText(attempts.at(i));
        if (i == 0)
            testkit::saveScreenshot(d, QStringLiteral("voicechat_room_password"));
        if (byReturn)
            QTest::keyClick(d->lineEdit_code, Qt::Key_Return);
        else
            d->pushButton_ok->click();
        // The check starts at once: the dialog's flag is set synchronously by the click or Return.
        QCOMPARE(d->pendingFlag(), QRoomCodeWidget::kRoomInfoFlag);
        if (finish == Finish::ClosedDuringCheck) {
            d->close();
            // Closing clears the pending flag straight away.
            QCOMPARE(d->pendingFlag(), QRoomCodeWidget::kIdle);
            // The answer comes and is not taken up.
            QTRY_COMPARE_WITH_TIMEOUT(requestsTo("selectChatRoom"), 1, kWaitMs);
            QTest::qWait(100);
            d->SlotWebTimerEvent();
            break;
        }
        QVERIFY(settleDialog());
        // A wrong password keeps the dialog open with what was typed.
        if (i + 1 < attempts.size()) {
            QVERIFY(d->isVisible());
            QCOMPARE(d->lineEdit_code->text(), attempts.at(i));
        }
    }
    if (finish == Finish::Cancelled)
        d->pushButton_cancel->click();

    QVERIFY(settle());
    QCOMPARE(boxTexts(), boxes);
    QVERIFY(!d->isVisible());
    const bool joined = finish == Finish::Accepted;
    QCOMPARE(accepted.size(), joined ? 1 : 0);
    if (joined)
        QCOMPARE(accepted.at(0).at(0).toInt(), 2);
    QCOMPARE(requestsTo("appToken"), joined ? 1 : 0);
    QCOMPARE(p.stackedWidget->currentWidget(), joined ? p.page_chat : p.page_first);
    // A guest who joined has the controls disabled; a user who never joined keeps them enabled.
    QCOMPARE(p.checkBox_code->isEnabled(), !joined);

    // Shown again, for the same room, the field starts empty.
    if (!joined) {
        p.pushButton_join_room->click();
        QVERIFY(settle());
        // The page keeps and reuses the same dialog object.
        QCOMPARE(p.roomCodeWidget(), d);
        QVERIFY(d->isVisible() && d->lineEdit_code->text().isEmpty());
    }
}

void TstVoiceChatPage::endButtonWaitsForTheRoom()
{
    prepareRoom(Room::Open);
    QAudioVideoWidget &p = *m_page;
    p.lineEdit_join_room->setText(kOwner.room);
    // The spy is attached before the join so it sees the entry signal.
    QSignalSpy entered(p.widget_chat, &QChatingWidget::sigShowChatWidget);
    p.pushButton_join_room->click();
    QVERIFY(settle());
    QCOMPARE(p.stackedWidget->currentWidget(), p.page_chat);
    // The end button stays disabled until the voice room reports entry through sigShowChatWidget.
    QVERIFY(!p.pushButton_end->isEnabled());
    voicekit::enterVoiceRoom(p.widget_chat);
    QCOMPARE(entered.size(), 1);
    QVERIFY(p.pushButton_end->isEnabled());
}

// ---------------------------------------------------------------- password change

void TstVoiceChatPage::changePassword_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("box");
    // 1 with a password and 2 without, as on the service.
    QTest::addColumn<int>("mode"); // the room's mode afterwards

    QTest::newRow("set") << true << QStringLiteral("新密码") << false
                         << QStringLiteral("房间密码已设置") << 1;
    QTest::newRow("set by Return")
            << true << QStringLiteral("x1") << true << QStringLiteral("房间密码已设置") << 1;
    // Unchecked, the typed text is not used.
    QTest::newRow("cleared") << false << QStringLiteral("ignored") << false
                             << QStringLiteral("房间密码已取消") << 2;
    // Nothing is sent: the empty-password box appears, and the room keeps "first" in mode 1.
    QTest::newRow("empty password") << true << QString() << false << kEmptyPassword << 1;
}

void TstVoiceChatPage::changePassword()
{
    QFETCH(bool, checked);
    QFETCH(QString, password);
    QFETCH(bool, byReturn);
    QFETCH(QString, box);
    QFETCH(int, mode);

    // The room starts with password "first"; clearing the requests leaves only the change to
    // count.
    createOwnRoom(true, QStringLiteral("first"));
    m_server.http("MAKER_API")->clearRequests();
    QAudioVideoWidget &p = *m_page;
    p.checkBox_code->setChecked(checked);
    p.lineEdit_code->setText(password);
    if (byReturn)
        QTest::keyClick(p.lineEdit_code, Qt::Key_Return);
    else
        p.pushButton_code_ok->click();
    QVERIFY(settle());

    QCOMPARE(boxTexts(), QStringList {box});
    QCOMPARE(m_prompter->boxes.at(0).title, kRemind);
    // Only a checked box with an empty field stops the request.
    const bool sent = !(checked && password.isEmpty());
    QCOMPARE(requestsTo("updateChatRoom"), sent ? 1 : 0);
    const devserver::ChatRoomService::Room *room = m_server.chatRooms()->room(kUser.room);
    QCOMPARE(room->needPassword, mode);
    // Mode 1 with a sent change holds the new password, mode 1 unsent keeps "first", and mode 2
    // holds an empty password; "cleared" therefore expects mode 2 with "".
    QCOMPARE(room->password, mode == 1 ? (sent ? password : QStringLiteral("first")) : QString());
}

// A service that fails (an HTTP error, or a page where JSON belongs) has
// changed nothing: the owner reads the network-error text, and the password
// controls show what the room holds.
void TstVoiceChatPage::failedServiceAnswers_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<devserver::HttpResponse>("response");
    QTest::addColumn<bool>("checked"); // the password change asked for

    const auto http500 = devserver::HttpResponse::error(500);
    // An HTML page with a charset, where the page expects JSON.
    const auto html = devserver::HttpResponse::text(
            "<html><body><h1>服务器维护中</h1></body></html>", "text/html; charset=utf-8");
    QTest::newRow("change, HTTP 500") << "updateChatRoom" << http500 << true;
    QTest::newRow("change, HTML") << "updateChatRoom" << html << true;
    QTest::newRow("clearing, HTTP 500") << "updateChatRoom" << http500 << false;
    QTest::newRow("create, HTTP 500") << "createChatRoom" << http500 << true;
    QTest::newRow("create, HTML") << "createChatRoom" << html << true;
}

void TstVoiceChatPage::failedServiceAnswers()
{
    QFETCH(QString, call);
    QFETCH(devserver::HttpResponse, response);
    QFETCH(bool, checked);
    QAudioVideoWidget &p = *m_page;
    const auto room = [this] { return m_server.chatRooms()->room(kUser.room); };

    // The create rows stop here: a failed create must send no appToken and leave the page on its
    // first page.
    if (call == QLatin1String("createChatRoom")) {
        m_server.http("MAKER_API")->overrideNext(kChat + call, response);
        createOwnRoom(true, QStringLiteral("first"));
        QCOMPARE(boxTexts(), QStringList {kNetworkError});
        QCOMPARE(requestsTo("createChatRoom"), 1);
        QCOMPARE(requestsTo("appToken"), 0);
        QVERIFY(!room());
        QCOMPARE(p.stackedWidget->currentWidget(), p.page_first);
        // The next try goes through.
        createOwnRoom(true, QStringLiteral("first"));
        QVERIFY(room());
        QCOMPARE(p.stackedWidget->currentWidget(), p.page_chat);
        return;
    }

    // A successful change to "second" first, so the value restored after the failure differs both
    // from the created "first" and from the typed "secret1".
    createOwnRoom(true, QStringLiteral("first"));
    // A change that succeeds is what the room holds from then on.
    p.lineEdit_code->setText(QStringLiteral("second"));
    p.pushButton_code_ok->click();
    QVERIFY(settle());
    QCOMPARE(room()->password, QStringLiteral("second"));
    m_prompter->boxes.clear();

    m_server.http("MAKER_API")->overrideNext(kChat + call, response);
    // true asks to set "secret1", false asks to clear the password.
    p.checkBox_code->setChecked(checked);
    p.lineEdit_code->setText(QStringLiteral("secret1"));
    p.pushButton_code_ok->click();
    QVERIFY(settle());
    QCOMPARE(boxTexts(), QStringList {kNetworkError});
    // The service still holds mode 1 with "second".
    QCOMPARE(room()->needPassword, 1);
    QCOMPARE(room()->password, QStringLiteral("second"));
    // The controls revert to the room's state even in the clearing row, where the box had been
    // unchecked.
    QVERIFY(p.checkBox_code->isChecked());
    QCOMPARE(p.lineEdit_code->text(), QStringLiteral("second"));
}

// The owner who joins his own room by name (made by another copy of the
// program, or left behind when entering it failed) and has a change refused
// finds the controls showing what the room holds: whether it has a password,
// and which one where this page set it.
void TstVoiceChatPage::refusedChangeInAJoinedOwnRoom_data()
{
    QTest::addColumn<OwnRoom>("how");
    QTest::addColumn<devserver::HttpResponse>("refusal");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("held"); // the room has a password
    // The password text expected in the field afterwards: "first" where this page created the
    // room, otherwise empty.
    QTest::addColumn<QString>("shown");

    const auto http500 = devserver::HttpResponse::error(500);
    const QString busy = QStringLiteral("服务繁忙，请稍后再试");
    // A JSON refusal: code "0" with a msg the page shows.
    const auto refused = devserver::HttpResponse::json(QJsonObject {{"code", "0"}, {"msg", busy}});
    QTest::newRow("made elsewhere, HTTP 500")
            << OwnRoom::MadeElsewhere << http500 << kNetworkError << true << QString();
    QTest::newRow("made elsewhere, refused")
            << OwnRoom::MadeElsewhere << refused << busy << true << QString();
    QTest::newRow("made elsewhere without a password")
            << OwnRoom::MadeElsewhereOpen << http500 << kNetworkError << false << QString();
    QTest::newRow("made here, entry failed")
            << OwnRoom::MadeHereEntryFailed << refused << busy << true << QStringLiteral("first");
    QTest::newRow("made elsewhere after this page's room was dissolved")
            << OwnRoom::MadeAfterDissolving << refused << busy << true << QString();
}

void TstVoiceChatPage::refusedChangeInAJoinedOwnRoom()
{
    QFETCH(OwnRoom, how);
    QFETCH(devserver::HttpResponse, refusal);
    QFETCH(QString, box);
    QFETCH(bool, held);
    QFETCH(QString, shown);
    QAudioVideoWidget &p = *m_page;
    const auto room = [this] { return m_server.chatRooms()->room(kUser.room); };
    // Creates kUser's room directly on the service, so the page has no record of its password.
    const auto makeElsewhere = [this](bool withPassword) {
        return chatCall(kUser, "createChatRoom",
                        {{"need_password", withPassword ? "1" : "2"},
                         {"room_password", withPassword ? "own" : ""}});
    };

    switch (how) {
    case OwnRoom::MadeElsewhere:
    case OwnRoom::MadeElsewhereOpen:
        QVERIFY(makeElsewhere(how == OwnRoom::MadeElsewhere));
        break;
    case OwnRoom::MadeHereEntryFailed:
        // Refused from the start: the voice room's own join timer runs, and
        // on a busy machine it may try before the attempt driven here.
        quinlo_sim::setJoinResult(quinlo_v2::kJoinTokenRefused);
        createOwnRoom(true, QStringLiteral("first"));
        voicekit::enterVoiceRoom(p.widget_chat);
        // Later joins succeed again; the failed entry leaves the room on the service while the
        // page returns to its first page.
        quinlo_sim::setJoinResult(0);
        QCOMPARE(p.stackedWidget->currentWidget(), p.page_first);
        QVERIFY(room());
        break;
    case OwnRoom::MadeAfterDissolving:
        createOwnRoom(true, QStringLiteral("first"));
        voicekit::enterVoiceRoom(p.widget_chat);
        // The queued Yes answers the owner's leave question, which dissolves the room.
        m_prompter->answers << QMessageBox::Yes;
        p.pushButton_end->click();
        QTRY_VERIFY_WITH_TIMEOUT(!room(), kWaitMs);
        // A new room made elsewhere after the dissolve; its password "own" must not show up, and
        // neither may the dissolved room's "first".
        QVERIFY(makeElsewhere(true));
        break;
    }
    // Drops boxes from the setup, so the join and the change are checked on their own.
    m_prompter->boxes.clear();

    p.lineEdit_join_room->setText(kUser.room);
    p.pushButton_join_room->click();
    QVERIFY(settle());
    QCOMPARE(p.widget_chat->getRoomOwnerId(), kUser.room);
    voicekit::enterVoiceRoom(p.widget_chat);
    QVERIFY(boxTexts().isEmpty());

    // The owner asks for the other mode; the service refuses.
    m_server.http("MAKER_API")->overrideNext(kChat + "updateChatRoom", refusal);
    // Asks for the opposite mode: a held password is cleared, and a room without one gets
    // "secret1".
    p.checkBox_code->setChecked(!held);
    p.lineEdit_code->setText(QStringLiteral("secret1"));
    p.pushButton_code_ok->click();
    QVERIFY(settle());
    QCOMPARE(requestsTo("updateChatRoom"), 1);
    QCOMPARE(boxTexts(), QStringList {box});
    // The service keeps its mode and the controls return to it.
    QCOMPARE(room()->needPassword, held ? 1 : 2);
    QCOMPARE(p.checkBox_code->isChecked(), held);
    QCOMPARE(p.lineEdit_code->text(), shown);
}

// ---------------------------------------------------------------- leave

void TstVoiceChatPage::leave_data()
{
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("left");
    QTest::newRow("owner says no") << true << QMessageBox::No << false;
    QTest::newRow("owner says yes") << true << QMessageBox::Yes << true;
    // No question is put to a guest, so the No is never read.
    QTest::newRow("guest") << false << QMessageBox::No << true;
}

void TstVoiceChatPage::leave()
{
    QFETCH(bool, owner);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, left);

    QAudioVideoWidget &p = *m_page;
    if (owner) {
        createOwnRoom(false);
    } else {
        prepareRoom(Room::Open);
        p.lineEdit_join_room->setText(kOwner.room);
        p.pushButton_join_room->click();
        QVERIFY(settle());
    }
    // Completes the voice-room entry so the end button is enabled.
    voicekit::enterVoiceRoom(p.widget_chat);
    const QString room = owner ? kUser.room : kOwner.room;
    QCOMPARE(p.widget_chat->getRoomOwnerId(), room);
    QVERIFY(pump()->isActive());
    // Only requests sent while leaving are counted.
    m_server.http("MAKER_API")->clearRequests();

    // Queued before the click; the prompter returns it from the owner's question box.
    m_prompter->answers << answer;
    p.pushButton_end->click();

    // Only the owner is asked before leaving.
    QCOMPARE(m_prompter->boxes.size(), owner ? 1 : 0);
    if (owner) {
        QCOMPARE(m_prompter->boxes.at(0).kind, QStringLiteral("question"));
        QCOMPARE(m_prompter->boxes.at(0).title, QStringLiteral("退出提醒"));
        QCOMPARE(m_prompter->boxes.at(0).text,
                 QStringLiteral("因为您是房主，您若退出，则房间自动解散！"));
    }
    QCOMPARE(p.stackedWidget->currentWidget(), left ? p.page_first : p.page_chat);
    QCOMPARE(p.widget_chat->getRoomOwnerId(), left ? QString() : room);
    QCOMPARE(p.ownerGiftThread()->roomId(), left ? QString() : room);
    // Pinging goes on only while the owner stays.
    QCOMPARE(p.netWorkThread()->isPingEnabled(), owner && !left);
    // The room's callbacks are pumped until the room is left.
    QCOMPARE(pump()->isActive(), !left);
    // Enabled in each row: the owner stays with his controls, or the page is back on the first
    // page.
    QVERIFY(p.checkBox_code->isEnabled() && p.lineEdit_code->isEnabled()
            && p.pushButton_code_ok->isEnabled());
    // Only the owner's yes dissolves the room.
    const bool dissolved = owner && left;
    // The deletion arrives asynchronously, so the count and the room's absence are polled; a guest
    // leaving never deletes the owner's room.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("delChatRoom"), dissolved ? 1 : 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.chatRooms()->room(room) == nullptr, dissolved, kWaitMs);
}

// A join the audio room refuses: told, and back on the first page without
// the owner's question.
void TstVoiceChatPage::joinGivenUp()
{
    prepareRoom(Room::Open);
    QAudioVideoWidget &p = *m_page;
    // Refused from the start: the voice room's own join timer runs, and on a
    // busy machine it may try before the attempt driven here. The page shows
    // the chat page on the way whichever it is.
    quinlo_sim::setJoinResult(quinlo_v2::kJoinTokenRefused);
    // Records every page the stack shows, in order.
    QList<QWidget *> shown;
    connect(p.stackedWidget, &QStackedWidget::currentChanged, this,
            [&p, &shown](int index) { shown << p.stackedWidget->widget(index); });
    p.lineEdit_join_room->setText(kOwner.room);
    p.pushButton_join_room->click();
    QVERIFY(settle());
    voicekit::enterVoiceRoom(p.widget_chat);
    // Disconnected before the locals captured by reference go out of scope.
    p.stackedWidget->disconnect(this);
    // The chat page first, then back to the first page.
    QCOMPARE(shown, (QList<QWidget *> {p.page_chat, p.page_first}));
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.at(0).kind, QStringLiteral("information"));
    QCOMPARE(m_prompter->boxes.at(0).title, kRemind);
    QCOMPARE(m_prompter->boxes.at(0).text, QStringLiteral("进入房间失败，请稍后重试！"));
    QCOMPARE(p.stackedWidget->currentWidget(), p.page_first);
    QCOMPARE(p.widget_chat->getRoomOwnerId(), QString());
    QVERIFY(p.checkBox_code->isEnabled());
    // Giving up the join also stops pumping the room's callbacks.
    QVERIFY(!pump()->isActive());
}

// The owner's yes puts every seated guest out of the room, not himself.
void TstVoiceChatPage::ownerLeaveKicksGuests()
{
    QAudioVideoWidget &p = *m_page;
    // Both guests are in the audio room named after kUser.room before the owner creates it.
    quinlo_sim::addMember(kUser.room.toStdString(), "200001");
    quinlo_sim::addMember(kUser.room.toStdString(), "200002");
    createOwnRoom(false);
    voicekit::enterVoiceRoom(p.widget_chat);
    // The owner's seat shows kUser.room, and the second guest seat shows 200002.
    QCOMPARE(p.widget_chat->widget_owner->memberId(), kUser.room);
    QCOMPARE(p.widget_chat->widget_user_2->memberId(), QStringLiteral("200002"));
    m_server.http("MAKER_API")->clearRequests();
    m_prompter->answers << QMessageBox::Yes;
    p.pushButton_end->click();
    // One kick per guest, and none for the owner himself.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("kickUser"), 2, kWaitMs);
    QStringList kicked;
    for (const auto &r : m_server.http("MAKER_API")->requestsTo(kChat + "kickUser"))
        kicked << r.query.queryItemValue("kick_roomid");
    // Sorted, since the test does not fix the order of the kicks.
    kicked.sort();
    QCOMPARE(kicked, QStringList({"200001", "200002"}));
    QCOMPARE(p.stackedWidget->currentWidget(), p.page_first);
}

// ---------------------------------------------------------------- delay

void TstVoiceChatPage::delayMark_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("textStyle");
    // The bound is 300 ms: 300 still gets the green mark with white text, 301 gets red with red
    // text.
    QTest::newRow("fast") << 35 << "green"
                          << "color:white";
    QTest::newRow("300") << 300 << "green"
                         << "color:white";
    QTest::newRow("301") << 301 << "red"
                         << "color:red";
    // A large value marks the no-reply case and is shown as red.
    QTest::newRow("no reply") << 9999 << "red"
                              << "color:red";
}

void TstVoiceChatPage::delayMark()
{
    QFETCH(int, ms);
    QFETCH(QString, mark);
    QFETCH(QString, textStyle);
    QAudioVideoWidget &p = *m_page;
    // Emits the thread's signal directly, as a measured delay would, and checks the labels'
    // reaction at once.
    emit p.netWorkThread()->sigNetWorkTimes(ms);
    QCOMPARE(p.label_state->property("style").toString(), mark);
    QCOMPARE(p.label_net_time->styleSheet(), textStyle);
    // The label shows the number as given, e.g. "301".
    QCOMPARE(p.label_net_time->text(), QString::number(ms));
}

TESSIVA_GUI_TEST_MAIN(TstVoiceChatPage)
#include "tst_voicechatpage.moc"
