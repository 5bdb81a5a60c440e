/*
 * Drives the room robot's control page through m_state. A start asks the web library for the room
 * socket's address, a 100 ms poll checks the reply through m_addressWait, and a known host opens
 * the socket with Brennick and switches the pages on. A 30 s check reopens a lost socket the same
 * way, a 1 s check refreshes the status label, and a short timer locks the tab buttons after a
 * switch. Stop, sign-out and late replies rely on the socket timer being stopped and on m_state
 * leaving Starting and Reconnecting. The identity and the settings document are passed on to the
 * stacked pages.
 */
#include "qrobotwidget.h"

#include "brennick.h"
#include "credentials.h"
#include "hollisfer.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qprompter.h"
#include "qspraymonitoringwidget.h"
#include "qtanchorsoundeffectwidget.h"
#include "qtbasicrobotwidget.h"
#include "qtrobotautospeakwidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

const QString kRunningStatus = QStringLiteral("工作中");
const QString kConnectingStatus = QStringLiteral("连接中…");
const QString kStartText = QStringLiteral("开始");
const QString kStopText = QStringLiteral("停止");

// The reply of the socket address request as it goes to the log: the socket
// token it hands out is a credential.
QString loggableSocketReply(const QString &reply)
{
    // The token is read from data.soctoken. When none is found the reply is logged as it came;
    // otherwise every occurrence of the token is replaced by its masked form.
    const QString token = QJsonAssist::readText(QJsonAssist::readObject(
            QJsonAssist::documentOf(reply).object().value(QStringLiteral("data")))
                                                        .value(QStringLiteral("soctoken")));
    if (token.isEmpty())
        return reply;
    QString text = reply;
    return text.replace(token, tessiva::maskCredential(token));
}

} // namespace

QRobotWidget::QRobotWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The page paints its own dark ground, wherever it is shown.
    setAttribute(Qt::WA_StyledBackground, true);

    // These are process-wide singletons. Each use below, or the caller of requestSocketAddress,
    // tests the pointer for null first.
    m_pBrennick = Brennick::getInstance();
    m_pHollisfer = Hollisfer::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    m_pMiddleData = QMiddleDataClass::getInstance();
    label_status->setText(QString());

    // The pages, in tab order; the stack owns them.
    m_pSprayMonitoringWidget = QSprayMonitoringWidget::getInstance();
    // Pages go into the stack in tab order, so the index 0 to 3 that selectTab receives maps
    // straight to pushButton through pushButton_4 and to these four pages.
    m_pBasicRobotWidget = new QtBasicRobotWidget(nullptr);
    stackedWidget->addWidget(m_pBasicRobotWidget);
    stackedWidget->addWidget(m_pSprayMonitoringWidget);
    m_pAutoSpeakWidget = new QtRobotAutoSpeakWidget(nullptr);
    stackedWidget->addWidget(m_pAutoSpeakWidget);
    m_pSoundEffectWidget = new QtAnchorSoundEffectWidget(nullptr);
    stackedWidget->addWidget(m_pSoundEffectWidget);
    stackedWidget->setCurrentIndex(0);

    m_pSocketTimer = new QTimer(this);
    connect(m_pSocketTimer, &QTimer::timeout, this, &QRobotWidget::SlotSocketTimerEvent);
    m_pButtonTimer = new QTimer(this);
    connect(m_pButtonTimer, &QTimer::timeout, this, &QRobotWidget::SlotButtonTimerEvent);
    m_pThreadTimer = new QTimer(this);
    connect(m_pThreadTimer, &QTimer::timeout, this, &QRobotWidget::SlotThreadTimerEvent);
    m_pThreadTimer->start(kReconnectCheckMs);
    m_pStatusTimer = new QTimer(this);
    connect(m_pStatusTimer, &QTimer::timeout, this, &QRobotWidget::SlotStatusTimerEvent);
    m_pStatusTimer->start(kStatusCheckMs);
}

QRobotWidget::~QRobotWidget() = default;

// Session ------------------------------------------------------------------------

void QRobotWidget::setRodIvodCookie(const QString &cookie)
{
    m_strCookie = cookie;
    // The monitor pointer is guarded; once its owner has deleted the monitor, only this page keeps
    // the value.
    if (m_pSprayMonitoringWidget)
        m_pSprayMonitoringWidget->setRodIvodCookie(cookie);
}

void QRobotWidget::setRodIvodId(const QString &id)
{
    m_strRodIvodId = id;
    if (m_pSprayMonitoringWidget)
        m_pSprayMonitoringWidget->setRodIvodId(id);
}

void QRobotWidget::setRoomId(const QString &roomId)
{
    m_strRoomId = roomId;
}

void QRobotWidget::logoutRodIvodSystem()
{
    // An address still awaited must not open the socket after the sign-out.
    m_pSocketTimer->stop();
    // Unlike stopRobot, nothing is asked. The pages are switched off, and the platform user and
    // cookie are cleared here and in the monitor before the socket closes.
    m_state = RobotState::Stopped;
    showRunning(false);
    setPagesRunning(false);
    setRodIvodId(QString());
    setRodIvodCookie(QString());
    if (m_pBrennick)
        m_pBrennick->closeSslEchoClient();
}

bool QRobotWidget::isRunning() const
{
    // Reconnecting counts as switched on, so the start button then offers a stop, and the
    // reconnect check can ask again while a reply is still awaited.
    return m_state == RobotState::Running || m_state == RobotState::Reconnecting;
}

bool QRobotWidget::isSocketPolling() const
{
    return m_pSocketTimer->isActive();
}

bool QRobotWidget::isTabLocked() const
{
    return m_pButtonTimer->isActive();
}

// Start and stop -----------------------------------------------------------------

void QRobotWidget::on_pushButton_start_robot_clicked()
{
    // A click while Starting is not a stop: it passes the checks again and asks for the address
    // afresh, restarting the wait.
    if (isRunning()) {
        stopRobot();
        return;
    }
    if (!m_pJsonAssist || m_pJsonAssist->getRodIvodToken().isEmpty()) {
        tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                       QStringLiteral("请先登陆场控机器人"));
        return;
    }
    if (m_strRoomId.isEmpty()) {
        tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                       QStringLiteral("请先绑定直播间！！"));
        return;
    }
    if (!m_pHollisfer)
        return;
    // The state is set before the request, so the first poll tick already passes
    // SlotSocketTimerEvent's state check.
    m_state = RobotState::Starting;
    m_addressWait.restart();
    requestSocketAddress(QStringLiteral("开启场控， 获取服务器信息 "));
}

void QRobotWidget::requestSocketAddress(const QString &logLine)
{
    m_pSocketTimer->stop();
    // Stopping first restarts the 100 ms period even when a poll was already running. The serial
    // under the flag is read right after the request and kept as this page's ask, and step later
    // compares the current serial with it.
    m_pSocketTimer->start(kSocketPollMs);
    writeLog(logLine);
    m_pHollisfer->GetSocketInfo(m_strRoomId);
    m_addressWait.asked(m_pHollisfer->GetWebSerialByFlag(kSocketInfoFlag));
}

void QRobotWidget::SlotSocketTimerEvent()
{
    // Only a start or a reconnect awaits an address; after a stop or the
    // sign-out a late reply opens nothing.
    if (m_state != RobotState::Starting && m_state != RobotState::Reconnecting) {
        m_pSocketTimer->stop();
        return;
    }
    writeLog(QStringLiteral("开始 获取服务器信息 "));
    if (!m_pBrennick || !m_pJsonAssist || !m_pHollisfer)
        return;
    // Only the answer to this page's own ask is taken, whatever it says; a
    // PK room socket may have asked since.
    const QString reply = m_pHollisfer->GetWebResultByFlag(kSocketInfoFlag);
    // Wait keeps polling. AskAgain means the reply answered another ask, so this page asks again.
    // Take means the reply answers this page's ask. Any other step ends the wait with no reply
    // taken.
    const tessiva::SocketAddressWait::Step step
            = m_addressWait.step(reply, m_pHollisfer->GetWebSerialByFlag(kSocketInfoFlag));
    if (step == tessiva::SocketAddressWait::Step::Wait)
        return;
    if (step == tessiva::SocketAddressWait::Step::AskAgain) {
        const QString room = tessiva::socketAddressRoom(reply);
        requestSocketAddress(
                (room.isEmpty() ? QStringLiteral("收到另一请求的服务器信息， 重新获取服务器信息 ")
                                : QStringLiteral("收到另一请求（直播间 %1）的服务器信息， "
                                                 "重新获取服务器信息 ")
                                          .arg(room)));
        return;
    }

    // From here the wait is over whatever the step, so the poll stops before the host is looked
    // at.
    m_pSocketTimer->stop();
    if (step == tessiva::SocketAddressWait::Step::Take) {
        writeLog(QStringLiteral("结束 获取服务器信息 %1").arg(loggableSocketReply(reply)));
        // A usable reply replaces the kept host and token; after one that is
        // not, those of the last usable reply are used.
        m_pJsonAssist->parseSocketInfo(reply);
    } else {
        // Other asks kept overtaking this page's: it stops asking, as after
        // a reply without an address.
        writeLog(QStringLiteral("结束 获取服务器信息 ， %1 次请求都没有得到回复")
                         .arg(m_addressWait.asks()));
    }
    const QString host = m_pJsonAssist->getSocketHost();
    if (host.isEmpty()) {
        // No address ever came: there is nothing to open. A start gives up;
        // a reconnect stays lost and the next check asks again.
        if (m_state == RobotState::Starting) {
            m_state = RobotState::Stopped;
            showRunning(false);
            tessiva::Prompter::information(
                    nullptr, QStringLiteral("提醒"),
                    QStringLiteral("未能取得直播间的消息服务器地址，场控机器人没有启动，请稍后再试。"));
        }
        return;
    }

    // The room id is the one bound when the reply is handled, not the one bound at the click.
    m_pBrennick->CreateSslEchoClient(host, m_strRoomId, m_strRodIvodId,
                                     m_pJsonAssist->getRodIvodToken(),
                                     m_pJsonAssist->getSocketToken());
    // The pages go on before the state becomes Running. showRunning then shows the connecting text
    // until getIsRoomLoggedIn reports true, which the status timer picks up each second.
    setPagesRunning(true);
    m_state = RobotState::Running;
    showRunning(true);
}

void QRobotWidget::stopRobot()
{
    // Only an explicit Yes stops. No, or closing the box, leaves the robot in Running or
    // Reconnecting with its socket as it was.
    const QMessageBox::StandardButton answer = tessiva::Prompter::question(
            nullptr, QStringLiteral("停止提醒"), QStringLiteral("确定停止Korvane直播助手吗??"),
            QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // An address still awaited (a reconnect) must not reopen the socket.
    m_pSocketTimer->stop();
    if (m_pBrennick)
        m_pBrennick->closeSslEchoClient();
    m_state = RobotState::Stopped;
    setPagesRunning(false);
    showRunning(false);
}

void QRobotWidget::SlotThreadTimerEvent()
{
    // Acts only while switched on and when Brennick asks for a reconnect. A flag still raised
    // during Reconnecting starts a fresh ask and drops the previous wait.
    if (!isRunning() || !m_pBrennick || !m_pBrennick->getIsNeedReConnect())
        return;
    // The pages pause until the socket is open again; what the send queue
    // holds is sent once it is.
    if (m_pBasicRobotWidget)
        m_pBasicRobotWidget->startRobot(false);
    if (m_pAutoSpeakWidget)
        m_pAutoSpeakWidget->pauseAutoSpeak();
    if (!m_pHollisfer)
        return;
    m_state = RobotState::Reconnecting;
    showRunning(true);
    m_addressWait.restart();
    requestSocketAddress(QStringLiteral("RodIvod服务器断开连接， 重新登录， 获取服务器信息 "));
}

void QRobotWidget::SlotStatusTimerEvent()
{
    if (isRunning())
        showRunning(true);
}

void QRobotWidget::setPagesRunning(bool on)
{
    if (m_pBasicRobotWidget)
        m_pBasicRobotWidget->startRobot(on);
    if (m_pAutoSpeakWidget)
        m_pAutoSpeakWidget->startAutoSpeak(on);
}

void QRobotWidget::showRunning(bool running)
{
    // Switched on, the robot works only once the room socket has logged in.
    pushButton_start_robot->setText(running ? kStopText : kStartText);
    // For example, switched on with the socket not yet logged in gives the stop text and
    // kConnectingStatus. Switched off gives the start text and an empty label, whatever Brennick
    // reports.
    const bool loggedIn = running && m_pBrennick && m_pBrennick->getIsRoomLoggedIn();
    label_status->setText(!running ? QString() : loggedIn ? kRunningStatus : kConnectingStatus);
}

void QRobotWidget::writeLog(const QString &text) const
{
    if (m_pMiddleData)
        m_pMiddleData->writeLogData(text, 1);
}

// Tabs ---------------------------------------------------------------------------

QList<QPushButton *> QRobotWidget::tabButtons() const
{
    return {pushButton, pushButton_2, pushButton_3, pushButton_4};
}

void QRobotWidget::selectTab(int index)
{
    const QList<QPushButton *> buttons = tabButtons();
    // index must lie in 0 to 3; the four tab slots pass only those values.
    QPushButton *clicked = buttons.at(index);
    // A click on the shown tab unchecks it; it stays the shown one.
    if (!clicked->isChecked())
        clicked->setChecked(true);
    // Returning here leaves the lock and the other buttons as they are, so a click on the shown
    // tab neither switches nor locks.
    if (m_nCurrentTab == index)
        return;
    stackedWidget->setCurrentIndex(index);
    m_nCurrentTab = index;
    for (QPushButton *button : buttons) {
        if (button != clicked)
            button->setChecked(false);
    }
    // All four buttons, the clicked one too, stay disabled for kTabLockMs (200 ms), so quick
    // clicks cannot switch again mid-change. SlotButtonTimerEvent enables them.
    m_pButtonTimer->start(kTabLockMs);
    for (QPushButton *button : buttons)
        button->setEnabled(false);
}

void QRobotWidget::on_pushButton_clicked()
{
    selectTab(0);
}

void QRobotWidget::on_pushButton_2_clicked()
{
    selectTab(1);
}

void QRobotWidget::on_pushButton_3_clicked()
{
    selectTab(2);
}

void QRobotWidget::on_pushButton_4_clicked()
{
    selectTab(3);
}

void QRobotWidget::SlotButtonTimerEvent()
{
    m_pButtonTimer->stop();
    for (QPushButton *button : tabButtons())
        button->setEnabled(true);
}

// Settings document --------------------------------------------------------------

void QRobotWidget::setRobotConfig(const QString &text)
{
    // The four sections start empty, so without m_pJsonAssist every page keeps its settings.
    QString basic, spray, autoSpeak, soundEffect;
    if (m_pJsonAssist)
        m_pJsonAssist->parseRobotConfig(text, basic, spray, autoSpeak, soundEffect);
    if (!basic.isEmpty() && m_pBasicRobotWidget)
        m_pBasicRobotWidget->setConfig(basic);
    if (!spray.isEmpty() && m_pSprayMonitoringWidget)
        m_pSprayMonitoringWidget->setSprayMonitorConfig(spray);
    if (!autoSpeak.isEmpty() && m_pAutoSpeakWidget)
        m_pAutoSpeakWidget->setAutoSpeakConfig(autoSpeak);
    if (!soundEffect.isEmpty() && m_pSoundEffectWidget)
        m_pSoundEffectWidget->setConfig(soundEffect);
}

QString QRobotWidget::getRobotConfig() const
{
    QJsonObject document;
    // Every member is written, an absent page as an empty string. QJsonObject keeps its keys
    // sorted, which is why the same settings give the same text.
    document.insert(QStringLiteral("BasicRobot"),
                    m_pBasicRobotWidget ? m_pBasicRobotWidget->getConfig() : QString());
    document.insert(QStringLiteral("SprayMonitor"),
                    m_pSprayMonitoringWidget ? m_pSprayMonitoringWidget->getSprayMonitorConfig()
                                             : QString());
    document.insert(QStringLiteral("AutoSpeak"),
                    m_pAutoSpeakWidget ? m_pAutoSpeakWidget->getAutoSpeakConfig() : QString());
    document.insert(QStringLiteral("AnchorSoundEffect"),
                    m_pSoundEffectWidget ? m_pSoundEffectWidget->getConfig() : QString());
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
}
