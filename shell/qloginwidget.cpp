/*
 * Runs sign-in with one timer that serves two phases, chosen by m_nState. A login click checks the
 * network and the fields, sends the login through Brennick under kLoginFlag, then polls every 100
 * ms. QJsonAssist parses the reply into QMiddleDataClass. On code "1" the window saves the
 * remember-me entry, hides, opens the main window and switches the timer to a one-second check of
 * Lorquin's heartbeat text. Every exit path goes through SlotMainFormExit, which acts once.
 */
#include "qloginwidget.h"

#include "brennick.h"
#include "companions.h"
#include "credentials.h"
#include "dropshadow.h"
#include "lorquin.h"
#include "ordwyn.h"
#include "process.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qprompter.h"
#include "qfindpasswordwidget.h"
#include "qregisterwidget.h"
#include "qtessivaassistant.h"
#include "qtinisetclass.h"
#include "ui_qloginwidget.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {
// Info level for writeLogData, where 0 is warn, 1 is info and any other value is error.
constexpr int kInfoLog = 1;
// A press this close below the top edge starts a window drag.
constexpr int kDragBandHeight = 120;
// The drop shadow of the main panel.
constexpr int kShadowOffset = 3;
constexpr int kShadowAlpha = 50;
constexpr int kShadowBlur = 5;

// Flags stored with the remember-me entry. Only kRemember makes loadRememberInfo fill the fields.
const QString kRemember = QStringLiteral("kn1");
const QString kForget = QStringLiteral("kn0");
// Applied once a remembered account replaces the hint, so the field looks like typed text.
const QString kEnteredTextStyle = QStringLiteral("QLineEdit{color: #f2f2f2;font-size : 14px;}");

QString reminderTitle()
{
    return QStringLiteral("提醒");
}

} // namespace

const QString &QLoginWidget::logoutNotice()
{
    static const QString notice = QStringLiteral(
            "{\"status\":\"logout_data\",\"data\":\"another client login,please logout.\"}");
    return notice;
}

QStringList QLoginWidget::companionExecutables()
{
    return {tessiva::companion::pipwickExecutable(), tessiva::companion::pluginExecutable()};
}

QLoginWidget::QLoginWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QLoginWidget>()), m_drag(kDragBandHeight)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/QTessivaAssistant/Resources/logo.ico")));
    // Together with the frameless flag, this lets the drop shadow around widget_main show over
    // whatever lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);

    m_pBrennick = Brennick::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pLorquin = Lorquin::getInstance();
    m_pOrdwyn = Ordwyn::getInstance();

    ui->lineEdit_account->setKind(0);

    // Drawn once behind the panel: an effect on the panel itself would blur
    // the whole panel again at every caret blink.
    tessiva::addDropShadow(ui->widget_main, QPointF(kShadowOffset, kShadowOffset),
                           QColor(0, 0, 0, kShadowAlpha), kShadowBlur);

    // One timer, parented to this widget, serves both the reply poll and the session watch.
    // m_nState tells SlotTimerEvent which step a tick runs.
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QLoginWidget::SlotTimerEvent);
    connect(ui->lineEdit_account, &QLineEdit::returnPressed, this,
            &QLoginWidget::SlotLineEditAccountReturned);
    connect(ui->lineEdit_pwd, &QLineEdit::returnPressed, this,
            &QLoginWidget::SlotLineEditPwdReturned);

    loadRememberInfo();
}

// These windows are created without a Qt parent, so this destructor frees them. Pointers that are
// still null are harmless to delete.
QLoginWidget::~QLoginWidget()
{
    delete m_pMainWindow;
    delete m_pRegisterWidget;
    delete m_pFindPasswordWidget;
}

bool QLoginWidget::isTimerActive() const
{
    return m_pTimer->isActive();
}

// Remember-me -------------------------------------------------------------------

void QLoginWidget::loadRememberInfo()
{
    QString flag;
    QString account;
    QString password;
    // The values come back through the out parameters. Any flag other than kRemember, including an
    // empty one, leaves the fields as the form built them.
    QtIniSetClass().readRememberInfo(flag, account, password);
    if (flag != kRemember)
        return;
    ui->checkBox_save->setChecked(true);
    ui->lineEdit_account->clearHint();
    ui->lineEdit_account->setText(account);
    ui->lineEdit_account->setStyleSheet(kEnteredTextStyle);
    ui->lineEdit_pwd->setText(password);
}

// Called only after a successful login, so a failed attempt never overwrites the stored account.
// An unchecked box stores kForget with an empty account and password.
void QLoginWidget::saveRememberInfo()
{
    QtIniSetClass ini;
    if (ui->checkBox_save->isChecked())
        ini.writeRememberInfo(kRemember, ui->lineEdit_account->userText(),
                              ui->lineEdit_pwd->text());
    else
        ini.writeRememberInfo(kForget, QString(), QString());
}

// Login -------------------------------------------------------------------------

void QLoginWidget::on_pushButton_login_clicked()
{
    // Checked first, so an offline click sends nothing and starts no timer.
    if (!m_pOrdwyn->QSystemIsOnLine()) {
        tessiva::Prompter::information(nullptr, reminderTitle(),
                                       QStringLiteral("您未连接到互联网，请检查网络状态！！"));
        return;
    }
    // The hint of an untouched account field is not an account.
    const QString account = ui->lineEdit_account->userText();
    const QString password = ui->lineEdit_pwd->text();
    if (account.isEmpty() || password.isEmpty()) {
        tessiva::Prompter::information(nullptr, reminderTitle(),
                                       QStringLiteral("账号密码输入不完整！！"));
        return;
    }
    // The request is asynchronous. In WaitingForReply, later ticks poll GetKVWebRequestRes under
    // the same flag. A second click while waiting sends the request again and restarts the timer.
    m_pBrennick->LoginSystem(account, password, kLoginFlag);
    m_nState = WaitingForReply;
    m_pTimer->start(kReplyPollMs);
}

void QLoginWidget::SlotLineEditAccountReturned()
{
    on_pushButton_login_clicked();
}

void QLoginWidget::SlotLineEditPwdReturned()
{
    on_pushButton_login_clicked();
}

void QLoginWidget::SlotTimerEvent()
{
    switch (m_nState) {
    case WaitingForReply:
        loginReplyStep();
        break;
    case SignedIn:
        sessionWatchStep();
        break;
    default:
        break;
    }
}

void QLoginWidget::loginReplyStep()
{
    if (!m_pBrennick || !m_pJsonAssist)
        return;
    // An empty text means no reply yet. Polling goes on every 100 ms with no limit on attempts.
    const QString reply = m_pBrennick->GetKVWebRequestRes(kLoginFlag);
    if (reply.isEmpty())
        return;
    // Stopped before the reply is judged, so each reply is handled once.
    m_nState = Idle;
    m_pTimer->stop();

    // The verdict of this attempt only: an earlier refusal must not answer
    // for a reply that never came.
    m_pMiddleData->setLoginInfoFromJson(QJsonObject());
    // A reply that is not a JSON object is reported as a network failure. The login record was
    // already reset above, so no earlier verdict remains in it.
    if (!QJsonAssist::isJsonObject(reply)) {
        tessiva::Prompter::information(nullptr, reminderTitle(),
                                       QStringLiteral("网络连接失败，请检查网络后重试！"));
        return;
    }
    m_pJsonAssist->parseLoginInfo(reply);
    const LoginInfo info = m_pMiddleData->getLoginInfo();
    // Only the text "1" counts as success. A refusal with an empty msg ends quietly and leaves the
    // window ready for another try.
    if (info.code == QLatin1String("1")) {
        onLoginSucceeded();
        return;
    }
    if (!info.msg.isEmpty())
        tessiva::Prompter::information(nullptr, reminderTitle(), info.msg);
}

void QLoginWidget::onLoginSucceeded()
{
    const LoginInfo info = m_pMiddleData->getLoginInfo();
    saveRememberInfo();
    hide();
    // From here on, each tick of the same timer runs sessionWatchStep.
    m_nState = SignedIn;
    m_pTimer->start(kSessionWatchMs);
    // The token is masked before it reaches the log; the mobile number is written as it is.
    m_pMiddleData->writeLogData(QStringLiteral("send_logion_data_HeartbeatWebClient   %1, %2")
                                        .arg(info.mobile, tessiva::maskCredential(info.token)),
                                kInfoLog);
    m_pLorquin->send_logion_data_HeartbeatWebClient(info.mobile);
    // Created once. A later login shows the same main window again, and the sigFormExit connection
    // is made only once.
    if (!m_pMainWindow) {
        m_pMainWindow = new QTessivaAssistant;
        connect(m_pMainWindow, &QTessivaAssistant::sigFormExit, this,
                &QLoginWidget::SlotMainFormExit);
    }
    m_pMainWindow->show();
}

// Session watch and exit -----------------------------------------------------------

QString QLoginWidget::heartbeatText()
{
    return m_pLorquin->GetLogoutData_HeartbeatWebClient();
}

void QLoginWidget::sessionWatchStep()
{
    // The whole heartbeat text must equal the notice. Any other text, including an empty one,
    // keeps the session going.
    if (heartbeatText() != logoutNotice())
        return;
    // One notice ends the session: no further ticks while the box is open.
    m_pTimer->stop();
    m_nState = Idle;
    m_pMiddleData->writeLogData(QStringLiteral("收到退出系统心跳数据，退出系统！"), kInfoLog);
    tessiva::Prompter::warning(nullptr, QStringLiteral("异地登录提醒"),
                               QStringLiteral("您的账号在异地登录，您即将退出！"));
    SlotMainFormExit();
}

void QLoginWidget::killCompanionExes()
{
    for (const QString &name : companionExecutables())
        tessiva::process::stopByName(name);
}

void QLoginWidget::SlotMainFormExit()
{
    // Once: no session notice may start a second exit while this one waits
    // for the settings save.
    if (m_bExiting)
        return;
    m_bExiting = true;
    m_pTimer->stop();
    if (m_pMainWindow) {
        m_pMainWindow->hide();
        // The robot configuration is saved after the main window hides and before the companions
        // are stopped.
        m_pMainWindow->saveRobotConfigBeforeExit();
    }
    killCompanionExes();
    // quit only asks the event loop to end. m_bExiting keeps later calls from repeating this
    // sequence.
    QCoreApplication::quit();
}

void QLoginWidget::on_pushButton_close_clicked()
{
    SlotMainFormExit();
}

void QLoginWidget::on_pushButton_min_clicked()
{
    showMinimized();
}

// The registration and password-reset dialogs are not part of the program
// yet; until they are, these buttons leave the window as it is.
// The account dialogs are made on first use and kept; the login window stays
// as it is.
void QLoginWidget::on_pushButton_register_clicked()
{
    // Created once without a Qt parent and reused on later clicks. The destructor frees it.
    if (!m_pRegisterWidget)
        m_pRegisterWidget = new QRegisterWidget;
    tessiva::bringToFront(m_pRegisterWidget, this);
}

void QLoginWidget::on_pushButton_find_pwd_clicked()
{
    if (!m_pFindPasswordWidget)
        m_pFindPasswordWidget = new QFindPasswordWidget;
    tessiva::bringToFront(m_pFindPasswordWidget, this);
}

// Window ----------------------------------------------------------------------------

void QLoginWidget::mousePressEvent(QMouseEvent *event)
{
    // Press, move and release feed m_drag in turn, and the base handler still sees each event.
    m_drag.press(event);
    QWidget::mousePressEvent(event);
}

void QLoginWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QLoginWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}

void QLoginWidget::paintEvent(QPaintEvent *event)
{
    // Needed because the window is frameless and translucent: the style sheet's background is
    // painted here, before the children.
    tessiva::paintStyleSheetBackground(this);
    QWidget::paintEvent(event);
}
