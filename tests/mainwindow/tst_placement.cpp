// Where the secondary windows and boxes open, under a real window manager
// (openbox on a display of its own, see tests/kit/run-under-wm): each opens
// centred over the window it belongs to, stays above it when that window is
// brought forward, and a frameless window gets no frame. Each leaves a picture
// of the screen with both windows.
#include "audioroomservice.h"
#include "chatroomkit.h"
#include "devserver.h"
#include "guikit.h"
#include "makerservice.h"
#include "qaudiovideowidget.h"
#include "qbindkvroomid.h"
#include "qbindroomhelpwidget.h"
#include "qbrowserwidget.h"
#include "qfindpasswordwidget.h"
#include "qloginwidget.h"
#include "qmiddledataclass.h"
#include "qpromptbox.h"
#include "qregisterwidget.h"
#include "qroomcodewidget.h"
#include "qtessivaassistant.h"
#include "qttranslation.h"
#include "quinlosim.h"
#include "quinlotoken.h"
#include "testkit.h"
#include "wmkit.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineView>
#include <QWebSocket>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;
// The window manager's frame may shift a framed window by its border.
constexpr int kCentreSlack = 16;

using chatroomkit::Account;
const Account kUser {QStringLiteral("13700000191"), QStringLiteral("tk-user-191"),
                     QStringLiteral("100001")};
const Account kOwner {QStringLiteral("13700000192"), QStringLiteral("tk-owner-192"),
                      QStringLiteral("100101")};

} // namespace

class TstPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void accountDialogsOverTheLoginWindow_data();
    void accountDialogsOverTheLoginWindow();
    void mainWindowDialogs();
    void roomPasswordOverTheVoiceChatPage();

private:
    // Checks that window opened over owner as it should and saves the picture.
    void checkOver(QWidget *window, QWidget *owner, const QString &picture);
    bool chatCall(const Account &a, const QString &path,
                  const QList<QPair<QString, QString>> &items);

    QTemporaryDir m_home;
    std::unique_ptr<testkit::TestConfig> m_config;
    devserver::DevServer m_server;
    QNetworkAccessManager m_network;
};

void TstPlacement::initTestCase()
{
    QVERIFY2(wmkit::waitForWindowManager(), "no window manager on the display");
    QVERIFY(m_home.isValid() && testkit::useTemporaryHome(m_home.path()));
    m_config = std::make_unique<testkit::TestConfig>();
    QVERIFY(m_config->isValid());
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
    QVERIFY(tessiva::installQtTranslation());
}

void TstPlacement::cleanup()
{
    QTest::qWait(50);
}

void TstPlacement::checkOver(QWidget *window, QWidget *owner, const QString &picture)
{
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    owner = owner->window();
    // Centred over its window, as the window manager shows both (not as Qt
    // remembers their frames, which can be out of date on a busy desktop).
    QRect shown, over;
    const bool centred = QTest::qWaitFor(
            [&] {
                shown = wmkit::frameGeometry(window);
                over = wmkit::frameGeometry(owner);
                return !shown.isEmpty() && !over.isEmpty()
                        && (shown.center() - over.center()).manhattanLength() <= kCentreSlack;
            },
            kWaitMs);
    QVERIFY2(centred,
             qPrintable(QStringLiteral("%1 over %2 at (%3, %4), its window's centre (%5, %6)")
                                .arg(window->objectName(), owner->objectName())
                                .arg(shown.center().x())
                                .arg(shown.center().y())
                                .arg(over.center().x())
                                .arg(over.center().y())));
    // It belongs to its window, as the window manager is told...
    QVERIFY2(wmkit::transientFor(window) == quint32(owner->winId()),
             qPrintable(window->objectName() + QStringLiteral(" does not belong to ")
                        + owner->objectName()));
    // ... and a frameless one got no frame from the window manager.
    if (window->windowFlags() & Qt::FramelessWindowHint)
        QCOMPARE(shown.size(), window->size());
    QTRY_VERIFY_WITH_TIMEOUT(wmkit::isStackedAbove(window, owner), kWaitMs);
    wmkit::saveScreenArea(shown.united(over).adjusted(-24, -24, 24, 24), picture);

    // Its window brought forward (the user clicks it), it stays above. The
    // window manager raises a window before it makes it the active one; a
    // modal window keeps the focus from its owner, which is still raised.
    wmkit::activate(owner);
    const quint32 focus = quint32(window->isModal() ? window->winId() : owner->winId());
    QTRY_COMPARE_WITH_TIMEOUT(wmkit::activeWindow(), focus, kWaitMs);
    if (window->isModal())
        QTest::qWait(300);
    QVERIFY2(wmkit::isStackedAbove(window, owner),
             qPrintable(window->objectName() + QStringLiteral(" went below ")
                        + owner->objectName()));
}

bool TstPlacement::chatCall(const Account &a, const QString &path,
                            const QList<QPair<QString, QString>> &items)
{
    return chatroomkit::call(m_network, m_server.origin("MAKER_API"), a, path, items, kWaitMs);
}

void TstPlacement::accountDialogsOverTheLoginWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("picture");
    QTest::newRow("register") << "pushButton_register"
                              << "placement_register_over_login";
    QTest::newRow("find password") << "pushButton_find_pwd"
                                   << "placement_find_password_over_login";
}

void TstPlacement::accountDialogsOverTheLoginWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, picture);

    QLoginWidget login;
    login.setObjectName(QStringLiteral("login"));
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    // Away from the middle, where the window manager would put anything.
    login.move(60, 80);
    QTRY_COMPARE_WITH_TIMEOUT(wmkit::frameGeometry(&login).topLeft(), QPoint(60, 80), kWaitMs);
    auto *open = login.findChild<QPushButton *>(button);
    QVERIFY(open);
    open->click();
    QWidget *dialog = button == QLatin1String("pushButton_register")
            ? static_cast<QWidget *>(login.registerWidget())
            : static_cast<QWidget *>(login.findPasswordWidget());
    checkOver(dialog, &login, picture);
    if (QTest::currentTestFailed())
        return;

    // Moved away and opened again: over its window again.
    dialog->hide();
    login.move(400, 300);
    QTRY_COMPARE_WITH_TIMEOUT(wmkit::frameGeometry(&login).topLeft(), QPoint(400, 300), kWaitMs);
    open->click();
    checkOver(dialog, &login, QString());
}

void TstPlacement::mainWindowDialogs()
{
    testkit::RecordingPrompter prompter; // boxes of the window's own chain
    QTessivaAssistant main;
    main.setObjectName(QStringLiteral("main"));
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.move(40, 40);
    QTRY_COMPARE_WITH_TIMEOUT(wmkit::frameGeometry(&main).topLeft(), QPoint(40, 40), kWaitMs);

    // The bind dialog over the main window, its help over the dialog.
    auto *bind = main.findChild<QPushButton *>(QStringLiteral("pushButton_bind"));
    QVERIFY(bind);
    bind->click();
    QBindKVRoomId *dialog = main.bindRoomWidget();
    checkOver(dialog, &main, QStringLiteral("placement_bind_over_main"));
    if (QTest::currentTestFailed())
        return;
    // The user clicks into the dialog.
    QVERIFY2(wmkit::activateAndWait(dialog), qPrintable(wmkit::focusReport()));

    // A box asked for while the dialog is in use opens over the dialog.
    tessiva::Prompter::setBackend(nullptr);
    bool looked = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QPromptBox *>(QApplication::activeModalWidget()),
                                 kWaitMs);
        auto *box = qobject_cast<QPromptBox *>(QApplication::activeModalWidget());
        checkOver(box, dialog, QStringLiteral("placement_box_over_bind"));
        looked = true;
        box->done(QMessageBox::Ok);
    });
    tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                   QStringLiteral("该直播间存在，可以绑定！！"));
    tessiva::Prompter::setBackend(&prompter);
    QVERIFY(looked);

    auto *help = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_help"));
    QVERIFY(help);
    help->click();
    checkOver(dialog->helpWidget(), dialog, QStringLiteral("placement_help_over_bind"));
    if (QTest::currentTestFailed())
        return;
    // Closed, its dialog moved, and opened again: over the dialog again, from
    // the size the help had when it last showed.
    dialog->helpWidget()->hide();
    dialog->move(300, 260);
    QTRY_COMPARE_WITH_TIMEOUT(wmkit::frameGeometry(dialog).topLeft(), QPoint(300, 260), kWaitMs);
    help->click();
    checkOver(dialog->helpWidget(), dialog, QString());
    dialog->helpWidget()->hide();
    dialog->hide();

    // The platform sign-in page over the main window.
    main.SlotChooseLoginType(2);
    auto *view = main.browserWidget()->findChild<QWebEngineView *>();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(
            testkit::runScript(view,
                               QStringLiteral("document.readyState === 'complete' && "
                                              "document.body.innerText.length > 0"))
                    .toBool(),
            20000);
    QTest::qWait(300); // painted
    checkOver(main.browserWidget(), &main, QStringLiteral("placement_browser_over_main"));
    main.browserWidget()->hide();
}

void TstPlacement::roomPasswordOverTheVoiceChatPage()
{
    testkit::RecordingPrompter prompter;
    for (const Account &a : {kUser, kOwner}) {
        devserver::MakerService::Account &acc = m_server.maker()->addAccount(a.mobile, "pw");
        acc.roomId = a.room;
        acc.tokens << a.token;
    }
    quinlo_sim::reset();
    const QJsonObject data {{"id", 18},
                            {"mobile", kUser.mobile},
                            {"password", "pw"},
                            {"roomid", kUser.room},
                            {"token", kUser.token},
                            {"cookie", ""}};
    QMiddleDataClass::getInstance()->setLoginInfoFromJson(
            QJsonObject {{"code", "1"}, {"msg", "ok"}, {"data", data}});

    // The owner's room has a password, and the owner is in it.
    QVERIFY(chatCall(kOwner, "createChatRoom",
                     {{"need_password", "1"}, {"room_password", "sesame"}}));
    QVERIFY(chatCall(kOwner, "appToken", {{"quinlo_roomname", kOwner.room}}));
    QWebSocket ownerAudio;
    connect(&ownerAudio, &QWebSocket::connected, this, [&ownerAudio]() {
        ownerAudio.sendTextMessage(QStringLiteral("{\"op\":\"join\",\"token\":\"%1\"}")
                                           .arg(quinlo_token::make(kOwner.room, kOwner.room)));
    });
    ownerAudio.open(QUrl(m_server.audioRooms()->address()));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.audioRooms()->members(kOwner.room), QStringList(kOwner.room),
                              kWaitMs);

    // The page as it shows in the main window.
    QTessivaAssistant main;
    main.setObjectName(QStringLiteral("main"));
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.move(200, 100);
    QTRY_COMPARE_WITH_TIMEOUT(wmkit::frameGeometry(&main).topLeft(), QPoint(200, 100), kWaitMs);
    main.pushButton_audiovideo->click();
    auto *voiceChat = qobject_cast<QAudioVideoWidget *>(
            main.stackedWidget->widget(QTessivaAssistant::VoiceChatPage));
    QVERIFY(voiceChat);
    QTRY_VERIFY_WITH_TIMEOUT(voiceChat->isVisible(), kWaitMs);
    QAudioVideoWidget &page = *voiceChat;
    page.lineEdit_join_room->setText(kOwner.room);
    page.pushButton_join_room->click();
    QVERIFY(testkit::pollUntil([&page] { page.SlotWebTimerEvent(); },
                               [&page] { return page.roomCodeWidget(); }, kWaitMs));
    checkOver(page.roomCodeWidget(), &main,
              QStringLiteral("placement_room_password_over_voicechat"));
    page.roomCodeWidget()->close();
    ownerAudio.close();
}

TESSIVA_GUI_TEST_MAIN(TstPlacement)
#include "tst_placement.moc"
