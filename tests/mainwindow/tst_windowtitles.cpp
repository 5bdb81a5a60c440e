// What the taskbar, the window switcher and the window manager's frame show of
// each of the program's windows, under a real window manager (openbox on a
// display of its own, see tests/kit/run-under-wm): its Chinese title, never a
// class name, and no maximise button on a window of a fixed size.
#include "devserver.h"
#include "guikit.h"
#include "qappversionwidget.h"
#include "qbindkvroomid.h"
#include "qbindroomhelpwidget.h"
#include "qbrowserwidget.h"
#include "qfindpasswordwidget.h"
#include "qloginchoosewidget.h"
#include "qloginwidget.h"
#include "qregisterwidget.h"
#include "qroomcodewidget.h"
#include "qtessivaassistant.h"
#include "testkit.h"
#include "windowframe.h"
#include "wmkit.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;

std::unique_ptr<QWidget> makeWindow(const QString &which)
{
    if (which == QLatin1String("login"))
        return std::make_unique<QLoginWidget>();
    if (which == QLatin1String("version check"))
        return std::make_unique<QAppVersionWidget>();
    if (which == QLatin1String("register"))
        return std::make_unique<QRegisterWidget>(nullptr);
    if (which == QLatin1String("find password"))
        return std::make_unique<QFindPasswordWidget>(nullptr);
    if (which == QLatin1String("main"))
        return std::make_unique<QTessivaAssistant>();
    if (which == QLatin1String("sign-in choice"))
        return std::make_unique<QLoginChooseWidget>(nullptr);
    if (which == QLatin1String("platform login"))
        return std::make_unique<QBrowserWidget>(nullptr);
    if (which == QLatin1String("bind room"))
        return std::make_unique<QBindKVRoomId>(nullptr);
    if (which == QLatin1String("bind help"))
        return std::make_unique<QBindRoomHelpWidget>(nullptr);
    if (which == QLatin1String("room password"))
        return std::make_unique<QRoomCodeWidget>(nullptr);
    return nullptr;
}

} // namespace

class TstWindowTitles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void titleAndFrame_data();
    void titleAndFrame();

private:
    QTemporaryDir m_home;
    std::unique_ptr<testkit::TestConfig> m_config;
    devserver::DevServer m_server;
};

void TstWindowTitles::initTestCase()
{
    QVERIFY2(wmkit::waitForWindowManager(), "no window manager on the display");
    QVERIFY(m_home.isValid() && testkit::useTemporaryHome(m_home.path()));
    m_config = std::make_unique<testkit::TestConfig>();
    QVERIFY(m_config->isValid());
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
}

void TstWindowTitles::titleAndFrame_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("login") << QStringLiteral("Korvane直播助手");
    QTest::newRow("version check") << QStringLiteral("检测新版本");
    QTest::newRow("register") << QStringLiteral("注册账号");
    QTest::newRow("find password") << QStringLiteral("找回密码");
    QTest::newRow("main") << QStringLiteral("Korvane直播助手");
    QTest::newRow("sign-in choice") << QStringLiteral("登录场控账号");
    QTest::newRow("platform login") << QStringLiteral("登录机器人");
    QTest::newRow("bind room") << QStringLiteral("绑定直播间");
    QTest::newRow("bind help") << QStringLiteral("如何绑定直播间");
    QTest::newRow("room password") << QStringLiteral("房间密码");
}

void TstWindowTitles::titleAndFrame()
{
    QFETCH(QString, title);
    testkit::RecordingPrompter prompter; // boxes of the windows' own requests
    const std::unique_ptr<QWidget> window
            = makeWindow(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(window);
    // Shown as the program shows it: the room password over the page that
    // asks for it, application-modal.
    QWidget owner;
    if (qobject_cast<QRoomCodeWidget *>(window.get())) {
        owner.resize(400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        window->setWindowModality(Qt::ApplicationModal);
        tessiva::bringToFront(window.get(), &owner);
    } else {
        window->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->windowTitle(), title);
    QTRY_COMPARE_WITH_TIMEOUT(wmkit::windowName(window.get()), title, kWaitMs);

    // A frameless window has no buttons but its own; a framed one offers what
    // the window manager allows.
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        QTRY_COMPARE_WITH_TIMEOUT(wmkit::frameGeometry(window.get()), window->geometry(), kWaitMs);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(
            wmkit::allowedActions(window.get()).contains(QStringLiteral("_NET_WM_ACTION_CLOSE")),
            kWaitMs);
    const QStringList actions = wmkit::allowedActions(window.get());
    QVERIFY2(!actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ"))
                     && !actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT")),
             qPrintable(actions.join(QLatin1Char(' '))));
    QVERIFY(!actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")));
}

TESSIVA_GUI_TEST_MAIN(TstWindowTitles)
#include "tst_windowtitles.moc"
