/*
 * Drives the room-binding dialog QBindKVRoomId end to end against an in-process DevServer that
 * answers the platform's room and announcement requests and keeps the maker API's accounts. init
 * signs a session in, clears the account's bound room, resets both rooms' announcements and builds
 * a fresh dialog and RecordingPrompter; cleanup destroys them, so each test starts idle. Network
 * steps are completed by settle, which calls the dialog's timer slot until its request flag is
 * idle, and the bind button's lock is counted down by calling SlotButtonTimerEvent directly.
 * Outcomes are read from the server's account record, sigBindRoomOk, the prompter's box texts and
 * the info log.
 */
#include "brennick.h"
#include "demodata.h"
#include "devserver.h"
#include "guikit.h"
#include "makerservice.h"
#include "qbindkvroomid.h"
#include "qbindroomhelpwidget.h"
#include "qcustomlineedit.h"
#include "qmiddledataclass.h"
#include "settings.h"
#include "testkit.h"
#include "textcodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Upper bound for each settle poll and each HTTP wait in this file.
constexpr int kWaitMs = 10000;
// Room ids from the server's demo data. The "custom id" verify row expects kCustomId to resolve to
// kRoom; kOtherRoom is a separate room with its own announcement.
const QString kRoom = QString::fromLatin1(devserver::demo::kRoomId);
const QString kCustomId = QString::fromLatin1(devserver::demo::kRoomCustomId);
const QString kOtherRoom = QString::fromLatin1(devserver::demo::kPkRoomIds[0]);
// An account of its own, with no room bound yet.
const QString kMobile = QStringLiteral("13700000031");
// Registered with the maker API in initTestCase; signing in with any other password makes the
// server refuse the bind.
const QString kPassword = QStringLiteral("bind-pw-31");

// The dialog's message-box texts, compared verbatim, so a wording change in the dialog must be
// copied here.
const QString kExists = QStringLiteral("该直播间存在，可以绑定！！");
const QString kMissing = QStringLiteral("该直播间不存在，请重新填写！！");
const QString kBadNumber = QStringLiteral("请填写正确的直播间号码！！");
const QString kVerifyFirst = QStringLiteral("请先点击「验 证」确认您的直播间号码！！");
const QString kCodeFirst
        = QStringLiteral("请先点击「获取验证码」，并将验证码填写到您的房间公告！！");
const QString kWaitAnnouncement
        = QStringLiteral("RodIvod直播间公告更新需3分钟，请于3分钟后再次点击绑定！");
const QString kBind = QStringLiteral("绑定直播间");
const QString kBinding = QStringLiteral("绑定中，请稍候");

// How the code field is left before bind is pressed: untouched hint, filled by the code button,
// typed by hand, or filled and then cleared.
enum class CodeField { Hint, Generated, Typed, Emptied };
} // namespace

// Needed so CodeField can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(CodeField)

// The room binding dialog against the devserver stand-ins in this process:
// the platform answers the room check and the announcement, the maker's web
// API registers the binding. Timer slots are driven directly.
class TstBindRoom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formAndPictures();
    void verify_data();
    void verify();
    void bindNeedsVerifiedRoomAndGeneratedCode_data();
    void bindNeedsVerifiedRoomAndGeneratedCode();
    void missingCodeLocksTheButton();
    void successfulBindSignalsTheTypedRoom();
    void checkedRoomLeavesTheSessionAnchor();
    void codeInAnotherRoomDoesNotBindTheCheckedOne();
    void failedConfirmationRestoresTheButton();
    void announcementOfTheCheckedRoomOnly_data();
    void announcementOfTheCheckedRoomOnly();
    void helpDialog();
    void helpPageIsServed();

private:
    // Replaces the session's login info; the password given becomes the one sent with the bind
    // confirmation.
    void signIn(const QString &password);
    // Runs the poll until the dialog's request is answered.
    bool settle();
    void verifyRoom(const QString &room);
    bool setAnnouncement(const QString &roomId, const QString &text);
    // Reads the server-side account record; an empty id means no bind reached the maker API.
    QString boundRoom() { return m_server.maker()->account(kMobile)->roomId; }

    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    QNetworkAccessManager m_network;
    // Held by pointer so init can rebuild both for every test; cleanup destroys the dialog before
    // the prompter.
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
    std::unique_ptr<QBindKVRoomId> m_dialog;
};

void TstBindRoom::initTestCase()
{
    QVERIFY(m_config.isValid());
    QString error;
    // Ephemeral ports, so parallel runs do not collide; the error text is shown when the start
    // fails.
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    // Points the program's service addresses at this server; it runs before init, so every
    // dialog's requests reach it.
    m_server.applyToEnvironment();
    m_server.maker()->addAccount(kMobile, kPassword);
}

void TstBindRoom::init()
{
    signIn(kPassword);
    // A bind from an earlier test would otherwise leak into boundRoom().
    m_server.maker()->account(kMobile)->roomId.clear();
    // Tests overwrite these announcements, so both are reset before each test.
    QVERIFY(setAnnouncement(kRoom, QString::fromUtf8(devserver::demo::kAnnouncement)));
    QVERIFY(setAnnouncement(kOtherRoom, QStringLiteral("对面的公告")));
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    m_dialog = std::make_unique<QBindKVRoomId>(nullptr);
    m_dialog->show();
}

void TstBindRoom::cleanup()
{
    m_dialog.reset();
    m_prompter.reset();
}

void TstBindRoom::signIn(const QString &password)
{
    const QJsonObject data {{"id", 31},     {"mobile", kMobile}, {"password", password},
                            {"roomid", ""}, {"token", "tk-31"},  {"cookie", ""}};
    // The login data sits under "data" in an envelope with code and msg, the form
    // setLoginInfoFromJson is given here.
    QMiddleDataClass::getInstance()->setLoginInfoFromJson(
            QJsonObject {{"code", "1"}, {"msg", "ok"}, {"data", data}});
}

bool TstBindRoom::settle()
{
    // Each round calls the dialog's timer slot, which advances its pending request; false if the
    // flag is still not idle after kWaitMs.
    return testkit::pollUntil(
            [this] { m_dialog->SlotTimerEvent(); },
            [this] { return m_dialog->requestFlag() == QBindKVRoomId::kIdleFlag; }, kWaitMs);
}

void TstBindRoom::verifyRoom(const QString &room)
{
    // Typed as the anchor types it.
    QTest::mouseClick(m_dialog->lineEdit_roomid, Qt::LeftButton);
    // Selecting everything makes the typed text replace an earlier room, which repeated verifyRoom
    // calls rely on.
    m_dialog->lineEdit_roomid->selectAll();
    QTest::keyClicks(m_dialog->lineEdit_roomid, room);
    m_dialog->pushButton_roomid->click();
    QVERIFY(settle());
}

bool TstBindRoom::setAnnouncement(const QString &roomId, const QString &text)
{
    // A PUT to the server's own control path replaces the room's announcement text.
    QNetworkRequest request(
            QUrl(m_server.origin(QStringLiteral("PLATFORM_SERVICE"))
                 + QStringLiteral("/_devserver/rooms/%1/announcement").arg(roomId)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    std::unique_ptr<QNetworkReply> reply(m_network.put(request, text.toUtf8()));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    // isFinished covers a reply that completed before the spy existed; true only when it finished
    // without a network error.
    return (reply->isFinished() || done.wait(kWaitMs)) && reply->error() == QNetworkReply::NoError;
}

void TstBindRoom::formAndPictures()
{
    QBindKVRoomId &d = *m_dialog;
    QCOMPARE(d.size(), QSize(620, 550));
    QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(d.windowFlags() & Qt::Tool);
    QCOMPARE(d.label_title->text(), QStringLiteral("绑定直播间"));
    QCOMPARE(d.label->text(), QStringLiteral("直播间地址： ") + tessiva::Settings::platformHome());
    QCOMPARE(d.label->textFormat(), Qt::PlainText);
    QCOMPARE(d.lineEdit_roomid->kind(), 10);
    QVERIFY(d.lineEdit_roomid->isHintShown());
    QCOMPARE(d.lineEdit_roomid->text(), QStringLiteral("请输入直播间号码"));
    QCOMPARE(d.lineEdit_code->text(), QStringLiteral("验证码"));
    QCOMPARE(d.pushButton_bind->text(), kBind);
    QCOMPARE(d.pushButton_bind->size(), QSize(286, 40));
    QCOMPARE(d.requestFlag(), QBindKVRoomId::kIdleFlag);
    // The lock countdown starts full at kRetryLockSeconds.
    QCOMPARE(d.countdown(), QBindKVRoomId::kRetryLockSeconds);

    // Every picture the style sheets name is in the resources.
    const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
    QStringList missing;
    for (const QString &sheet : {d.styleSheet(), QBindRoomHelpWidget().styleSheet()}) {
        auto it = url.globalMatch(sheet);
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            // QImage is null when the resource is missing or cannot be decoded.
            if (QImage(path).isNull())
                missing << path;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));

    // Types an id and generates a code so that the screenshot shows a filled form.
    QTest::mouseClick(d.lineEdit_roomid, Qt::LeftButton);
    QTest::keyClicks(d.lineEdit_roomid, kCustomId);
    QCOMPARE(d.lineEdit_roomid->userText(), kCustomId);
    d.pushButton_code->click();
    testkit::saveScreenshot(&d, QStringLiteral("bindroom"));
}

void TstBindRoom::verify_data()
{
    // When true, the room field is left showing its hint instead of being set.
    QTest::addColumn<bool>("hint"); // leave the hint in the field
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("checked"); // the room id the verify keeps

    // An empty field, as opposed to one showing the hint, raises no box and checks nothing.
    QTest::newRow("empty field asks nothing") << false << "" << QStringList() << "";
    QTest::newRow("hint") << true << "" << QStringList(kBadNumber) << "";
    QTest::newRow("blanks") << false << "   " << QStringList(kBadNumber) << "";
    QTest::newRow("not a number") << false << "10/01" << QStringList(kBadNumber) << "";
    QTest::newRow("room id") << false << kRoom << QStringList(kExists) << kRoom;
    QTest::newRow("room id with blanks")
            << false << " " + kRoom + " " << QStringList(kExists) << kRoom;
    // The checked id is the resolved room id, not the custom id that was typed.
    QTest::newRow("custom id") << false << kCustomId << QStringList(kExists) << kRoom;
    QTest::newRow("not found") << false << "999999" << QStringList(kMissing) << "";
}

void TstBindRoom::verify()
{
    QFETCH(bool, hint);
    QFETCH(QString, typed);
    QFETCH(QStringList, boxes);
    QFETCH(QString, checked);

    // Row one sets an empty string, which clears the hint without typing anything.
    if (!hint)
        m_dialog->lineEdit_roomid->setText(typed);
    m_dialog->pushButton_roomid->click();
    QVERIFY(settle());
    // The whole list is compared, so an extra or repeated box fails the row.
    QCOMPARE(m_prompter->texts(), boxes);
    for (const auto &box : m_prompter->boxes)
        QCOMPARE(box.title, QStringLiteral("提醒"));
    QCOMPARE(m_dialog->checkedRoomId(), checked);
}

void TstBindRoom::bindNeedsVerifiedRoomAndGeneratedCode_data()
{
    QTest::addColumn<QString>("verified"); // "" for no verify
    QTest::addColumn<QString>("typed"); // the room field when bind is pressed
    QTest::addColumn<CodeField>("code");
    QTest::addColumn<QString>("box");

    // "another room typed" verifies kRoom and then changes the field; "hint for room" shows the
    // format error taking precedence over the missing code.
    QTest::newRow("no verify") << "" << kRoom << CodeField::Generated << kVerifyFirst;
    QTest::newRow("failed verify") << "999999"
                                   << "999999" << CodeField::Generated << kVerifyFirst;
    QTest::newRow("another room typed")
            << kRoom << kOtherRoom << CodeField::Generated << kVerifyFirst;
    QTest::newRow("hint for room") << kRoom << "" << CodeField::Generated << kBadNumber;
    QTest::newRow("code hint") << kRoom << kRoom << CodeField::Hint << kCodeFirst;
    QTest::newRow("code emptied") << kRoom << kRoom << CodeField::Emptied << kCodeFirst;
    QTest::newRow("code typed by hand") << kRoom << kRoom << CodeField::Typed << kCodeFirst;
}

// The hint or an empty code would be "found" in any announcement (the hint
// text may well stand in one): neither may bind.
void TstBindRoom::bindNeedsVerifiedRoomAndGeneratedCode()
{
    QFETCH(QString, verified);
    QFETCH(QString, typed);
    QFETCH(CodeField, code);
    QFETCH(QString, box);

    // The announcement also holds the hand-typed code, so only the dialog's own checks, not the
    // announcement lookup, can refuse these rows.
    QVERIFY(setAnnouncement(kRoom, QStringLiteral("验证码 欢迎")));
    if (!verified.isEmpty())
        verifyRoom(verified);
    if (typed.isEmpty())
        m_dialog->lineEdit_roomid->showHint();
    else
        m_dialog->lineEdit_roomid->setText(typed);
    switch (code) {
    case CodeField::Hint:
        break;
    case CodeField::Generated:
        m_dialog->pushButton_code->click();
        break;
    case CodeField::Typed:
        m_dialog->lineEdit_code->setText(QStringLiteral("欢迎"));
        break;
    case CodeField::Emptied:
        m_dialog->pushButton_code->click();
        m_dialog->lineEdit_code->clear();
        break;
    }
    // Drops the verify's box so that only the bind's box is compared.
    m_prompter->boxes.clear();

    m_dialog->pushButton_bind->click();
    // Checked without settle: the refusal is synchronous and no request is left pending.
    QCOMPARE(m_dialog->requestFlag(), QBindKVRoomId::kIdleFlag);
    QCOMPARE(m_prompter->texts(), QStringList(box));
    QCOMPARE(m_dialog->pushButton_bind->text(), kBind);
    QVERIFY(m_dialog->pushButton_bind->isEnabled());
    QCOMPARE(boundRoom(), QString());
}

void TstBindRoom::missingCodeLocksTheButton()
{
    // The announcement from init lacks the generated code, so the bind is sent and then refused by
    // the announcement check.
    verifyRoom(kRoom);
    m_dialog->pushButton_code->click();
    m_prompter->boxes.clear();

    m_dialog->pushButton_bind->click();
    // Between the click and the reply, the button shows the busy text and the dialog waits on the
    // announcement.
    QCOMPARE(m_dialog->pushButton_bind->text(), kBinding);
    QCOMPARE(m_dialog->requestFlag(), QBindKVRoomId::kAnnouncementFlag);
    QVERIFY(settle());
    QCOMPARE(m_prompter->texts(), QStringList(kWaitAnnouncement));

    // Pins the lock length so the literal labels below match.
    QCOMPARE(QBindKVRoomId::kRetryLockSeconds, 180);
    QPushButton *bind = m_dialog->pushButton_bind;
    QVERIFY(!bind->isEnabled());
    QCOMPARE(bind->text(), QStringLiteral("绑定直播间(180S)"));
    testkit::saveScreenshot(m_dialog.get(), QStringLiteral("bindroom_locked"));

    // Each call counts down one second: 180S becomes 179S.
    m_dialog->SlotButtonTimerEvent();
    QCOMPARE(bind->text(), QStringLiteral("绑定直播间(179S)"));
    // Seconds 2 to 179 are 178 more calls, 179 ticks in all, which leaves "(1S)".
    for (int second = 2; second < QBindKVRoomId::kRetryLockSeconds; ++second)
        m_dialog->SlotButtonTimerEvent();
    QCOMPARE(bind->text(), QStringLiteral("绑定直播间(1S)"));
    QVERIFY(!bind->isEnabled());
    // Verify and a new code stay usable while locked.
    m_dialog->pushButton_code->click();
    QCOMPARE(m_dialog->lineEdit_code->userText(), m_dialog->generatedCode());
    // The 180th tick restores the label, enables the button and refills the countdown.
    m_dialog->SlotButtonTimerEvent();
    QCOMPARE(bind->text(), kBind);
    QVERIFY(bind->isEnabled());
    QCOMPARE(m_dialog->countdown(), QBindKVRoomId::kRetryLockSeconds);
    QCOMPARE(boundRoom(), QString());
}

void TstBindRoom::successfulBindSignalsTheTypedRoom()
{
    QSignalSpy bound(m_dialog.get(), &QBindKVRoomId::sigBindRoomOk);
    verifyRoom(kCustomId);
    m_dialog->pushButton_code->click();
    const QString code = m_dialog->generatedCode();
    // Generated codes are ten characters.
    QCOMPARE(code.size(), 10);
    QCOMPARE(m_dialog->lineEdit_code->userText(), code);
    // The code sits among other text, so the dialog must find it as a substring. kCustomId was
    // verified, yet kRoom's announcement is set, because the verify resolved it to kRoom.
    QVERIFY(setAnnouncement(
            kRoom, QStringLiteral("欢迎来到直播间 ") + code + QStringLiteral(" 每晚八点")));
    // Remembers the log size so that only lines written by this bind are searched.
    const int logSize = testkit::readFile(m_config.logDir() + "/info.log").size();

    m_dialog->pushButton_bind->click();
    QVERIFY(settle());
    QCOMPARE(m_dialog->requestFlag(), QBindKVRoomId::kIdleFlag);
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.at(0).at(0).toString(), kCustomId); // as typed
    QCOMPARE(boundRoom(), kRoom); // the room id goes to the server
    // A successful bind hides the dialog.
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->pushButton_bind->text(), kBind);
    // The only box is the verify's; a successful bind shows none.
    QCOMPARE(m_prompter->texts(), QStringList(kExists));

    const QString log = tessiva::fromLocal8Bit(
            testkit::readFile(m_config.logDir() + "/info.log").mid(logSize));
    QVERIFY2(log.contains(QStringLiteral("直播间绑定： %1 绑定的房间号 %2").arg(kMobile, kRoom)),
             qPrintable(log));
}

// The session's anchor is the bound room's: the robot thanks gifts to it and
// the pages load its room. Checking (or binding) another room in the dialog
// does not touch it; the main window loads the new anchor once told of a bind.
void TstBindRoom::checkedRoomLeavesTheSessionAnchor()
{
    QMiddleDataClass *session = QMiddleDataClass::getInstance();
    // Sets a known session anchor, which every later step must leave unchanged.
    session->setAnchorInfoFromJson(
            QJsonObject {{"userId", "bound-anchor"}, {"roomId", kRoom}, {"nickName", "本房主播"}});
    const auto sessionAnchor = [session] {
        const AnchorInfo anchor = session->getAnchorInfo();
        return QStringList {anchor.userId, anchor.roomId, anchor.nickName};
    };
    const QStringList before = sessionAnchor();

    verifyRoom(kOtherRoom);
    QCOMPARE(m_dialog->checkedRoomId(), kOtherRoom);
    QCOMPARE(sessionAnchor(), before);
    // A failed verify leaves the anchor too, and it clears the checked room, so kOtherRoom is
    // verified again below.
    verifyRoom(QStringLiteral("999999"));
    QCOMPARE(sessionAnchor(), before);
    verifyRoom(kOtherRoom);

    QSignalSpy bound(m_dialog.get(), &QBindKVRoomId::sigBindRoomOk);
    m_dialog->pushButton_code->click();
    // The announcement holds nothing but the code.
    QVERIFY(setAnnouncement(kOtherRoom, m_dialog->generatedCode()));
    m_dialog->pushButton_bind->click();
    QVERIFY(settle());
    QCOMPARE(bound.count(), 1);
    QCOMPARE(boundRoom(), kOtherRoom);
    QCOMPARE(sessionAnchor(), before);
    // One box per verify, in order; the bind adds none.
    QCOMPARE(m_prompter->texts(), QStringList({kExists, kMissing, kExists}));
}

// Room A checked, the code placed in room B: A is not bound, and B only after
// it was verified itself.
void TstBindRoom::codeInAnotherRoomDoesNotBindTheCheckedOne()
{
    QSignalSpy bound(m_dialog.get(), &QBindKVRoomId::sigBindRoomOk);
    verifyRoom(kRoom);
    m_dialog->pushButton_code->click();
    QVERIFY(setAnnouncement(kOtherRoom, m_dialog->generatedCode()));
    m_prompter->boxes.clear();

    // Binding A reads A's announcement, which lacks the code.
    m_dialog->pushButton_bind->click();
    QVERIFY(settle());
    QCOMPARE(m_prompter->texts(), QStringList(kWaitAnnouncement));
    QVERIFY(bound.isEmpty());
    QCOMPARE(boundRoom(), QString());
    // Runs the lock out: one tick, then ticks until the button is enabled again.
    m_dialog->SlotButtonTimerEvent();
    while (!m_dialog->pushButton_bind->isEnabled())
        m_dialog->SlotButtonTimerEvent();

    // Typing B without verifying it binds nothing either.
    m_dialog->lineEdit_roomid->setText(kOtherRoom);
    m_dialog->pushButton_bind->click();
    QCOMPARE(m_dialog->requestFlag(), QBindKVRoomId::kIdleFlag);
    QCOMPARE(m_prompter->texts().last(), kVerifyFirst);
    QCOMPARE(boundRoom(), QString());

    // Verified, B binds.
    verifyRoom(kOtherRoom);
    m_dialog->pushButton_bind->click();
    QVERIFY(settle());
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.at(0).at(0).toString(), kOtherRoom);
    QCOMPARE(boundRoom(), kOtherRoom);
}

void TstBindRoom::failedConfirmationRestoresTheButton()
{
    QSignalSpy bound(m_dialog.get(), &QBindKVRoomId::sigBindRoomOk);
    verifyRoom(kRoom);
    m_dialog->pushButton_code->click();
    QVERIFY(setAnnouncement(kRoom, m_dialog->generatedCode()));
    // The stored password no longer matches the account, so the maker API refuses the confirmation
    // after the announcement check passes.
    signIn(QStringLiteral("changed-elsewhere"));
    m_prompter->boxes.clear();

    m_dialog->pushButton_bind->click();
    QVERIFY(settle());
    QCOMPARE(m_prompter->texts(), QStringList(QStringLiteral("账号或密码错误")));
    QVERIFY(bound.isEmpty());
    // On a refused confirmation, the dialog stays open with the button usable, not locked.
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->pushButton_bind->text(), kBind);
    QVERIFY(m_dialog->pushButton_bind->isEnabled());
    QCOMPARE(boundRoom(), QString());

    // The anchor binds again once the account is right.
    signIn(kPassword);
    m_dialog->pushButton_bind->click();
    QVERIFY(settle());
    QCOMPARE(bound.count(), 1);
    QCOMPARE(boundRoom(), kRoom);
}

// The announcement reply may name its room, as a text or as a number: the
// code counts only in the checked room's announcement.
void TstBindRoom::announcementOfTheCheckedRoomOnly_data()
{
    // An undefined value means the key is left out of the reply.
    QTest::addColumn<QJsonValue>("roomId"); // undefined: the reply names none
    QTest::addColumn<bool>("binds");

    QTest::newRow("checked room as a number") << QJsonValue(kRoom.toDouble()) << true;
    QTest::newRow("checked room as a text") << QJsonValue(kRoom) << true;
    QTest::newRow("no room named") << QJsonValue(QJsonValue::Undefined) << true;
    QTest::newRow("another room as a number") << QJsonValue(kOtherRoom.toDouble()) << false;
    QTest::newRow("another room as a text") << QJsonValue(kOtherRoom) << false;
    // kRoom plus 0.5 is numerically near the room but not equal, so it must not match.
    QTest::newRow("checked room with a fraction") << QJsonValue(kRoom.toDouble() + 0.5) << false;
    QTest::newRow("checked room as a text with more") << QJsonValue(kRoom + "x") << false;
    QTest::newRow("room of no number kind") << QJsonValue(true) << false;
}

void TstBindRoom::announcementOfTheCheckedRoomOnly()
{
    QFETCH(QJsonValue, roomId);
    QFETCH(bool, binds);
    QSignalSpy bound(m_dialog.get(), &QBindKVRoomId::sigBindRoomOk);
    verifyRoom(kRoom);
    m_dialog->pushButton_code->click();
    QJsonObject data {{"publicMesg", QStringLiteral("公告 ") + m_dialog->generatedCode()}};
    if (!roomId.isUndefined())
        data.insert("roomId", roomId);
    // Replaces only the next reply for this room's info path, the one the bind's announcement read
    // makes.
    m_server.http(QStringLiteral("PLATFORM_SERVICE"))
            ->overrideNext(
                    QStringLiteral("/VServices/RoomService.RoomService.getInfo/") + kRoom,
                    devserver::HttpResponse::json(QJsonObject {{"code", 0}, {"data", data}}));
    m_prompter->boxes.clear();

    m_dialog->pushButton_bind->click();
    QVERIFY(settle());
    QCOMPARE(bound.count(), binds ? 1 : 0);
    QCOMPARE(boundRoom(), binds ? kRoom : QString());
    // A rejected announcement locks the button, so enabled state tracks the outcome.
    QCOMPARE(m_dialog->pushButton_bind->isEnabled(), binds);
    QCOMPARE(m_prompter->texts(), binds ? QStringList() : QStringList(kWaitAnnouncement));
}

void TstBindRoom::helpDialog()
{
    // The help widget does not exist until the help button is first pressed.
    QVERIFY(!m_dialog->helpWidget());
    m_dialog->pushButton_help->click();
    QBindRoomHelpWidget *help = m_dialog->helpWidget();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->size(), QSize(620, 550));
    QVERIFY(help->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(help->label->text(), QStringLiteral("如何绑定直播间"));
    QCOMPARE(help->pushButton_ok->text(), QStringLiteral("去绑定"));
    testkit::saveScreenshot(help, QStringLiteral("bindroom_help"));

    help->pushButton_ok->click();
    QVERIFY(!help->isVisible());
    m_dialog->pushButton_help->click();
    QCOMPARE(m_dialog->helpWidget(), help); // made once
    QVERIFY(help->isVisible());

    // Closing the dialog hides both and keeps what was typed.
    m_dialog->lineEdit_roomid->setText(kRoom);
    // Closing hides the dialog without destroying it, so the typed room is still there when it is
    // shown again.
    m_dialog->pushButton_close->click();
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(!help->isVisible());
    m_dialog->show();
    QCOMPARE(m_dialog->lineEdit_roomid->userText(), kRoom);

    // Both windows move with a drag on their top band only.
    for (QWidget *w : {static_cast<QWidget *>(m_dialog.get()), static_cast<QWidget *>(help)}) {
        w->move(100, 100);
        // A press at y = 40 lies outside the drag band, so the move leaves the window at (100,
        // 100).
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));
        QMouseEvent below(QEvent::MouseMove, QPoint(220, 60), QPoint(320, 160), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &below);
        QCOMPARE(w->pos(), QPoint(100, 100));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));

        // Pressed at y = 10 inside the band, the window moves to the global cursor less the press
        // point: (330, 130) − (200, 10) = (130, 120).
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
        QMouseEvent inBand(QEvent::MouseMove, QPoint(230, 30), QPoint(330, 130), Qt::NoButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &inBand);
        QCOMPARE(w->pos(), QPoint(330, 130) - QPoint(200, 10)); // the cursor less the press
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(230, 30));
    }
}

void TstBindRoom::helpPageIsServed()
{
    // The help page address must answer with HTML that mentions binding a room and the room
    // announcement.
    std::unique_ptr<QNetworkReply> reply(
            m_network.get(QNetworkRequest(QUrl(tessiva::Settings::helpPage()))));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || done.wait(kWaitMs));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith("text/html"));
    const QString page = QString::fromUtf8(reply->readAll());
    QVERIFY(page.contains(QStringLiteral("绑定直播间")));
    QVERIFY(page.contains(QStringLiteral("房间公告")));
}

TESSIVA_GUI_TEST_MAIN(TstBindRoom)
#include "tst_bindroom.moc"
