// The basic robot's event poll on the real event loop, beside the room-message
// intake of the static copy of the data-service library (linked first, so the
// page's calls reach it): the 1000 ms poll and the intake's 500 ms parse tick
// are often due at the same moment, and the poll must then handle what that
// tick parsed.
#include "brennick.h"
#include "demodata.h"
#include "guikit.h"
#include "qcmddatamanager.h"
#include "qmiddledataclass.h"
#include "qtbasicrobotwidget.h"
#include "roommessages.h"
#include "sslechoclient.h"
#include "testkit.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString kRoom = QString::fromLatin1(devserver::demo::kRoomId);
const QString kPlatformId = QString::fromLatin1(devserver::demo::kAnchorPlatformId);

// The page's timer of the given interval (the poll's is the only one of
// 1000 ms once the robot runs).
QTimer *timerOf(QObject *owner, int intervalMs)
{
    for (QTimer *timer : owner->findChildren<QTimer *>())
        if (timer->interval() == intervalMs && timer->isActive())
            return timer;
    return nullptr;
}

} // namespace

class TstRobotPoll : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pollTakesWhatTheTickDueWithItParsed();

private:
    std::unique_ptr<testkit::TestConfig> m_config;
    // Takes the room socket's and the forwarding socket's connections and
    // never answers: nothing leaves this process.
    QTcpServer m_silent;
    brennick::QCmdDataManager *m_intake = nullptr;
};

void TstRobotPoll::initTestCase()
{
    m_config = std::make_unique<testkit::TestConfig>();
    QVERIFY(m_silent.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(m_silent.serverPort());
    m_config->setOverride(QStringLiteral("FORWARD_SOCKET"), QStringLiteral("ws://") + address);
    QMiddleDataClass::getInstance()->setRodIvodUserInfoFromJson(
            QJsonObject {{QStringLiteral("nickName"), QStringLiteral("机器人本人")}});
    QMiddleDataClass::getInstance()->setAnchorInfoFromJson(
            QJsonObject {{QStringLiteral("rodivodId"), kPlatformId}});
    // The intake is reached through the room socket client that holds it.
    Brennick::getInstance()->CreateSslEchoClient(address, kRoom, QStringLiteral("300001"),
                                                 QStringLiteral("token"), QStringLiteral("socket"));
    QVERIFY(brennick::SslEchoClient::current());
    m_intake = brennick::SslEchoClient::current()->intake();
    QVERIFY(m_intake);
}

void TstRobotPoll::cleanupTestCase()
{
    Brennick::getInstance()->closeSslEchoClient();
}

void TstRobotPoll::pollTakesWhatTheTickDueWithItParsed()
{
    QtBasicRobotWidget page;
    QStringList sent;
    page.setSender([&sent](const QString &entry) { sent << entry; });
    page.lineEdit_gift_value->setText(QStringLiteral("0"));
    devserver::RoomMessageGenerator generator(kRoom, 7);
    // Nothing left over from earlier ticks.
    m_intake->SlotJSonGiftTimerEvent();
    page.SlotRodIvodTimerEvent();

    QTimer *parse = timerOf(m_intake, brennick::QCmdDataManager::kParseIntervalMs);
    QVERIFY(parse);
    parse->stop();
    page.startRobot(true);
    QTimer *poll = timerOf(&page, QtBasicRobotWidget::kEventPollMs);
    QVERIFY(poll);

    // The parse tick is made due a little after the poll, and the gift
    // arrives before both: as when Qt has lined the two timers up, one
    // dispatch of the timers runs the poll first, then the tick. Blocking the
    // thread keeps both from running before that dispatch.
    QThread::msleep(600);
    parse->start();
    QSignalSpy ticked(parse, &QTimer::timeout);
    m_intake->appendSocketData(generator.make(devserver::RoomMessageGenerator::Gift));
    QThread::msleep(700);
    // The round that runs both (the next poll is a second away) ...
    QTRY_VERIFY_WITH_TIMEOUT(!ticked.isEmpty(), 10000);
    // ... and what it queued.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent.first().contains(QStringLiteral("么么哒")), qPrintable(sent.first()));
    QCOMPARE(page.pendingEventsCopy().value(QStringLiteral("601")).size(), 1);
    // Both intervals stay as they were.
    QCOMPARE(poll->interval(), QtBasicRobotWidget::kEventPollMs);
    QCOMPARE(parse->interval(), brennick::QCmdDataManager::kParseIntervalMs);

    // A poll already queued when the robot stops does nothing.
    m_intake->appendSocketData(generator.make(devserver::RoomMessageGenerator::Gift));
    m_intake->SlotJSonGiftTimerEvent();
    QMetaObject::invokeMethod(poll, "timeout");
    page.startRobot(false);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(sent.size(), 1);
}

TESSIVA_GUI_TEST_MAIN(TstRobotPoll)
#include "tst_robotpoll.moc"
