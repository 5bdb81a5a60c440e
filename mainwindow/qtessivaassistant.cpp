/*
 * Runs the main window: it builds the pages into a stacked widget, drives the navigation buttons,
 * and chains the session's requests through one poll timer and m_nRequestFlag. The chain loads the
 * stored robot settings, signs in the platform user when a saved cookie is found, waits for that
 * user's pictures, shows the bound room, reads its anchor, waits for the anchor's pictures and
 * ends with the star tags; each step stops its request before starting the next. Flags below 1000
 * are read from the Brennick instance, the others from the Hollisfer instance, and the two picture
 * waits only check the cache. A save timer sends the robot settings whenever they differ from the
 * last saved text, once they were loaded, and saveRobotConfigBeforeExit makes a time-bounded last
 * save in a local event loop.
 */
#include "qtessivaassistant.h"

#include "brennick.h"
#include "hollisfer.h"
#include "qarrowheadswidget.h"
#include "qaudiovideowidget.h"
#include "qbindkvroomid.h"
#include "qbrowserwidget.h"
#include "qcontactuswidget.h"
#include "qcyjlwidget.h"
#include "qhistroydatawidget.h"
#include "qjsonassist.h"
#include "qloginchoosewidget.h"
#include "qmiddledataclass.h"
#include "qpopularassistantwidget.h"
#include "qprompter.h"
#include "qrealtimewidget.h"
#include "qrobotwidget.h"
#include "qrodivodassistantwidget.h"
#include "qtassisthelperclass.h"
#include "qtpkdetailwidget.h"
#include "textcodec.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMovie>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

namespace {

const QString &reminderTitle()
{
    static const QString title = QStringLiteral("提醒");
    return title;
}

const QString &bindRoomFirstText()
{
    static const QString text = QStringLiteral("请先绑定直播间！！");
    return text;
}

} // namespace

// The shared instances are fetched before initTimers and initPages, and requestUserConfig starts
// the session chain right away, so loading begins before the window is shown.
QTessivaAssistant::QTessivaAssistant(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    // The form's room id is a placeholder: no room is shown until one is known.
    label_roomid->clear();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/QTessivaAssistant/Resources/logo.ico")));

    m_pBrennick = Brennick::getInstance();
    m_pHollisfer = Hollisfer::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pHelper = QtAssistHelperClass::getInstance();

    initTimers();
    initPages();
    requestUserConfig();
    showTitleVersion();
}

QTessivaAssistant::~QTessivaAssistant()
{
    // Deletes the windows created on demand: the browser and the binding dialog have no parent,
    // and the login chooser goes here before the base destructor would reach it. The pages belong
    // to the stack.
    delete m_pBrowserWidget;
    m_pBrowserWidget = nullptr;
    delete m_pLoginChooseWidget;
    m_pLoginChooseWidget = nullptr;
    delete m_pBindKVRoomId;
    m_pBindKVRoomId = nullptr;
}

// Construction ----------------------------------------------------------------------

void QTessivaAssistant::initTimers()
{
    m_pRequestTimer = new QTimer(this);
    m_pRequestTimer->setObjectName(QStringLiteral("requestTimer"));
    connect(m_pRequestTimer, &QTimer::timeout, this, &QTessivaAssistant::SlotRequestTimerEvent);

    m_pButtonTimer = new QTimer(this);
    m_pButtonTimer->setObjectName(QStringLiteral("buttonTimer"));
    connect(m_pButtonTimer, &QTimer::timeout, this, &QTessivaAssistant::SlotButtonTimerEvent);

    // Runs for the window's whole life.
    auto *saveTimer = new QTimer(this);
    saveTimer->setObjectName(QStringLiteral("saveConfigTimer"));
    connect(saveTimer, &QTimer::timeout, this, &QTessivaAssistant::SlotSaveConfigTimerEvent);
    saveTimer->start(kSaveConfigMs);

    // The navigation buttons become checkable here and all start unchecked; initPages then checks
    // the robot button.
    for (QPushButton *button : navigationButtons())
        button->setCheckable(true);
    clearNavigationChecks();
}

void QTessivaAssistant::initPages()
{
    m_pRobotWidget = new QRobotWidget(nullptr);
    // The robot page is the first one shown, so its button starts checked.
    pushButton_robot->setChecked(true);
    m_pRealTimeWidget = new QRealTimeWidget(nullptr);
    m_pHistroyDataWidget = new QHistroyDataWidget(nullptr);
    m_pPKDetailWidget = new QtPKDetailWidget(nullptr);
    m_pPopularAssistantWidget = new QPopularAssistantWidget(nullptr);
    m_pCyjlWidget = new QCyjlWidget(nullptr);
    m_pContactUsWidget = new QContactUsWidget(nullptr);
    m_pArrowheadsWidget = new QArrowheadsWidget(nullptr);
    m_pAudioVideoWidget = new QAudioVideoWidget(nullptr);
    m_pRodIvodAssistantWidget = new QRodIvodAssistantWidget(nullptr);

    // In the order of the stack's indices; the stack owns them from here on
    // and keeps showing the first, the robot page.
    stackedWidget->insertWidget(RobotPage, m_pRobotWidget);
    stackedWidget->insertWidget(RealTimePage, m_pRealTimeWidget);
    stackedWidget->insertWidget(HistoryPage, m_pHistroyDataWidget);
    stackedWidget->insertWidget(PkPage, m_pPKDetailWidget);
    stackedWidget->insertWidget(PopularPage, m_pPopularAssistantWidget);
    stackedWidget->insertWidget(TreasurePage, m_pArrowheadsWidget);
    stackedWidget->insertWidget(IdiomPage, m_pCyjlWidget);
    stackedWidget->insertWidget(ContactPage, m_pContactUsWidget);
    stackedWidget->insertWidget(VoiceChatPage, m_pAudioVideoWidget);
    stackedWidget->insertWidget(ToolsPage, m_pRodIvodAssistantWidget);
    stackedWidget->setCurrentIndex(RobotPage);
}

void QTessivaAssistant::reloadAfterLogin()
{
    // Restarts the whole chain from the settings, which also resets the saved-text baseline.
    if (m_pRealTimeWidget)
        m_pRealTimeWidget->refreshRealTime();
    requestUserConfig();
}

// Title -----------------------------------------------------------------------------

QString QTessivaAssistant::titleText(const QString &version)
{
    return QStringLiteral(" Korvane直播助手(%1)").arg(version);
}

void QTessivaAssistant::setTitleVersion(const QString &version)
{
    label_title->setText(titleText(version));
}

void QTessivaAssistant::showTitleVersion()
{
    setTitleVersion(m_pHelper->getAppFileVersion());
}

// Frame -----------------------------------------------------------------------------

void QTessivaAssistant::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    // Every press also reaches the login chooser, which connects to this signal once it has been
    // created.
    emit sigSendMouseClick();
    QWidget::mousePressEvent(event);
}

void QTessivaAssistant::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QTessivaAssistant::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}

void QTessivaAssistant::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    tessiva::paintStyleSheetBackground(this);
}

void QTessivaAssistant::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

void QTessivaAssistant::closeEvent(QCloseEvent *event)
{
    // The close is ignored so that a system close goes through the same question as the close
    // button.
    event->ignore();
    on_pushButton_close_clicked();
}

void QTessivaAssistant::on_pushButton_min_clicked()
{
    showMinimized();
}

void QTessivaAssistant::on_pushButton_close_clicked()
{
    const QMessageBox::StandardButton answer = tessiva::Prompter::question(
            nullptr, QStringLiteral("关闭提醒"), QStringLiteral("确定退出Korvane直播助手吗??"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    // Gone from the screen while the exit sends what is left to save.
    hide();
    emit sigFormExit();
}

// Platform account ------------------------------------------------------------------

void QTessivaAssistant::on_pushButton_login_kg_clicked()
{
    if (!m_pLoginChooseWidget) {
        m_pLoginChooseWidget = new QLoginChooseWidget(this);
        connect(m_pLoginChooseWidget, &QLoginChooseWidget::sigLoginType, this,
                &QTessivaAssistant::SlotChooseLoginType);
        connect(this, &QTessivaAssistant::sigSendMouseClick, m_pLoginChooseWidget,
                &QLoginChooseWidget::SlotParentMouseClick);
    }
    // The popup's top-left corner meets the button's top-right corner.
    const QPoint corner = pushButton_login_kg->mapToGlobal(QPoint(0, 0))
            + QPoint(pushButton_login_kg->width(), 0);
    // Example: a button at global (100, 50) that is 80 wide puts the popup at (180, 50).
    m_pLoginChooseWidget->move(corner);
    tessiva::bringToFront(m_pLoginChooseWidget);
}

void QTessivaAssistant::SlotChooseLoginType(int n_type)
{
    if (m_pLoginChooseWidget)
        m_pLoginChooseWidget->hide();
    // Created once, without a parent; its cookie signal feeds SlotGetBrowserCookie, the same entry
    // that a saved cookie uses.
    if (!m_pBrowserWidget) {
        m_pBrowserWidget = new QBrowserWidget(nullptr);
        connect(m_pBrowserWidget, &QBrowserWidget::sigBrowserCookie, this,
                &QTessivaAssistant::SlotGetBrowserCookie);
    }
    m_pBrowserWidget->openLoginPage(n_type);
    tessiva::bringToFront(m_pBrowserWidget, this);
}

void QTessivaAssistant::on_pushButton_logout_kg_clicked()
{
    const QMessageBox::StandardButton answer = tessiva::Prompter::question(
            nullptr, QStringLiteral("注销提醒"), QStringLiteral("确定注销当前场控账号吗??"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        LogoutRodIvodSystem();
}

void QTessivaAssistant::LogoutRodIvodSystem()
{
    // Resets only the account panel: the default avatar, no rich level, and page 0 of
    // stackedWidget_log. The bound room panel stays as it is.
    label_head_img->setDefault();
    showRichLevel(QString());
    stackedWidget_log->setCurrentIndex(0);
    if (m_pRobotWidget)
        m_pRobotWidget->logoutRodIvodSystem();
}

// Room binding ----------------------------------------------------------------------

void QTessivaAssistant::on_pushButton_bind_clicked()
{
    if (!m_pBindKVRoomId) {
        // Created once, without a parent, and reused; a successful binding arrives through
        // SlotBindRoomOK.
        m_pBindKVRoomId = new QBindKVRoomId(nullptr);
        connect(m_pBindKVRoomId, &QBindKVRoomId::sigBindRoomOk, this,
                &QTessivaAssistant::SlotBindRoomOK);
    }
    tessiva::bringToFront(m_pBindKVRoomId, this);
}

// Session request chain -------------------------------------------------------------

void QTessivaAssistant::startRequest(int flag)
{
    // Stopping first restarts the interval, and m_nPictureTicks is reset, so each picture wait
    // gets its full kPictureWaitTicks.
    m_pRequestTimer->stop();
    m_nRequestFlag = flag;
    m_nPictureTicks = 0;
    m_pRequestTimer->start(kRequestPollMs);
}

void QTessivaAssistant::stopRequest()
{
    m_pRequestTimer->stop();
    m_nRequestFlag = kNoRequest;
}

void QTessivaAssistant::SlotRequestTimerEvent()
{
    const int flag = m_nRequestFlag;
    // A flag of zero or below leaves nothing to poll.
    if (flag <= 0)
        return;
    if (flag < 1000) {
        // Maker web API.
        const QString reply = m_pBrennick->GetKVWebRequestRes(flag);
        // The flag stays pending until onUserConfigReply stops it.
        if (!reply.isEmpty() && flag == kUserConfigFlag)
            onUserConfigReply(reply);
        return;
    }
    // The picture waits name no request of their own.
    if (flag == kUserImagesFlag) {
        showUserImages();
        return;
    }
    if (flag == kAnchorImagesFlag) {
        showAnchorImages();
        return;
    }
    const QString reply = m_pHollisfer->GetWebResultByFlag(flag);
    if (reply.isEmpty())
        return;
    switch (flag) {
    case kRodIvodUserFlag:
        onRodIvodUserInfoReply(reply);
        break;
    case kAnchorInfoFlag:
        onAnchorInfoReply(reply);
        break;
    case kStarTagsFlag:
        onStarTagsReply(reply);
        break;
    default:
        break; // not ours: left pending
    }
}

// Robot settings ------------------------------------------------------------------

void QTessivaAssistant::requestUserConfig()
{
    // First step of the session chain: the stored robot settings. Until they
    // come back usable nothing is saved, so that the defaults never replace
    // what the anchor stored.
    if (!m_pMiddleData)
        return;
    m_configState = ConfigState::Pending;
    m_bConfigRetry = false;
    // With m_strSendingConfig empty, readSaveOutcome reports no save in flight, so an earlier save
    // still underway is no longer read.
    m_strSavedConfig.clear();
    m_strSendingConfig.clear();
    askUserConfig();
}

void QTessivaAssistant::askUserConfig()
{
    startRequest(kUserConfigFlag);
    m_pMiddleData->post_robot_basic_info(kUserConfigFlag);
}

void QTessivaAssistant::onUserConfigReply(const QString &reply)
{
    stopRequest();
    // Read before the reset, so a retry that fails starts no second run of the chain.
    const bool retry = m_bConfigRetry;
    m_bConfigRetry = false;
    if (applyUserConfig(reply)) {
        m_configState = ConfigState::Loaded;
        // What is stored now counts as saved: only a change is sent.
        m_strSavedConfig = wrappedRobotConfig();
    } else {
        // Failed makes the save timer ask again rather than save.
        m_configState = ConfigState::Failed;
        m_pMiddleData->writeLogData(
                QStringLiteral("robot settings not loaded; asking again before any save"), 0);
    }
    // A second try only loads the settings; the chain ran on the first.
    if (!retry)
        useSavedCookie();
}

// False when the reply's code is not "1", the base64 is bad, or the decoded text is no JSON
// object, which keeps saves off. True with nothing applied when the account stores no settings or
// RobotWidget is not a string.
bool QTessivaAssistant::applyUserConfig(const QString &reply)
{
    const QJsonObject object = QJsonAssist::documentOf(reply).object();
    if (QJsonAssist::readText(object.value(QStringLiteral("code"))) != QLatin1String("1"))
        return false; // network error or refusal: nothing is known
    const QString stored = m_pJsonAssist->parseUserConfig(reply);
    if (stored.isEmpty())
        return true; // the account holds no settings yet
    if (!m_pRobotWidget)
        return false;

    // Base64 of the GBK bytes of a JSON object {"RobotWidget": text}.
    const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
            tessiva::toLocal8Bit(stored), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return false;
    const QJsonDocument document = QJsonAssist::documentOf(tessiva::fromLocal8Bit(*bytes));
    if (!document.isObject())
        return false;
    const QJsonValue robot = document.object().value(QStringLiteral("RobotWidget"));
    if (robot.isString())
        m_pRobotWidget->setRobotConfig(robot.toString());
    return true;
}

QString QTessivaAssistant::wrappedRobotConfig() const
{
    // Saving and comparing both use this text, so unchanged settings give an equal text and no
    // save is sent.
    const QJsonObject object {{QStringLiteral("RobotWidget"), m_pRobotWidget->getRobotConfig()}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void QTessivaAssistant::SlotSaveConfigTimerEvent()
{
    // Skipped during the exit save, whose event loop would otherwise let this tick read and clear
    // the outcome the exit is waiting for.
    if (!m_pMiddleData || !m_pRobotWidget || m_bExitSaving)
        return;
    if (m_configState != ConfigState::Loaded) {
        // The stored settings are not known yet: ask again (once the chain is
        // idle) instead of sending the defaults over them.
        if (m_nRequestFlag == kNoRequest) {
            m_bConfigRetry = true;
            askUserConfig();
        }
        return;
    }
    // One save at a time: the next tick reads its outcome.
    if (!takeSaveOutcome())
        return;
    const QString text = wrappedRobotConfig();
    // Example: a text equal to the last saved one sends nothing; after a failed save
    // m_strSavedConfig still holds the older text, so a later tick sends again.
    if (text != m_strSavedConfig)
        sendRobotConfig(text);
}

void QTessivaAssistant::sendRobotConfig(const QString &text)
{
    m_strSendingConfig = text;
    m_pMiddleData->save_user_config(text, kSaveConfigFlag);
}

// NoneInFlight when no text is being sent, and Pending until a reply arrives. Any reply clears the
// text in flight, and only code "1" moves it into m_strSavedConfig.
QTessivaAssistant::SaveOutcome QTessivaAssistant::readSaveOutcome(QString *reason)
{
    if (m_strSendingConfig.isEmpty())
        return SaveOutcome::NoneInFlight;
    const QString reply = m_pBrennick->GetKVWebRequestRes(kSaveConfigFlag);
    if (reply.isEmpty())
        return SaveOutcome::Pending;
    const QJsonDocument document = QJsonAssist::documentOf(reply);
    const QString code = QJsonAssist::readText(document.object().value(QStringLiteral("code")));
    SaveOutcome outcome = SaveOutcome::Saved;
    if (code == QLatin1String("1")) {
        m_strSavedConfig = m_strSendingConfig;
    } else {
        outcome = SaveOutcome::Failed;
        *reason = !document.isObject()
                ? (reply == QLatin1String("_error_result_") ? QStringLiteral("network error")
                                                            : QStringLiteral("no JSON reply"))
                : QStringLiteral("reply code \"%1\"").arg(code);
    }
    m_strSendingConfig.clear();
    return outcome;
}

// True once no save is awaited any more; a failure is logged once, as its outcome is taken.
bool QTessivaAssistant::takeSaveOutcome()
{
    QString reason;
    const SaveOutcome outcome = readSaveOutcome(&reason);
    if (outcome == SaveOutcome::Failed)
        m_pMiddleData->writeLogData(QStringLiteral("robot settings not saved (%1)").arg(reason), 0);
    return outcome != SaveOutcome::Pending;
}

void QTessivaAssistant::saveRobotConfigBeforeExit(int waitMs)
{
    // Settings that never came back usable are not sent over the stored ones.
    if (!m_pMiddleData || !m_pRobotWidget || m_configState != ConfigState::Loaded)
        return;
    const QDeadlineTimer deadline(waitMs);
    // Example: waitMs 3000 gives a reserve of kExitSaveReserveMs capped at 1500; waitMs 400 caps
    // it at 200.
    const int reserveMs = qMin(kExitSaveReserveMs, waitMs / 2);
    const QString text = wrappedRobotConfig();
    // Expired from the start, so the first step may send at once; after a failed send of this text
    // it holds the next try back for kExitSaveRetryMs.
    QDeadlineTimer nextTry(0);
    QString lastFailure;

    // One step of the exit's save; true once the server holds the text.
    const auto step = [&]() -> bool {
        // Copied before readSaveOutcome clears it, to tell whether the save that settled was this
        // very text.
        const QString sending = m_strSendingConfig;
        QString reason;
        switch (readSaveOutcome(&reason)) {
        case SaveOutcome::Pending:
            // Sent now, the newer text could reach the server first and be
            // overwritten by the older one: its answer is awaited, unless it
            // is so late that the newer text would have no time left.
            if (sending == text || deadline.remainingTime() > reserveMs)
                return false;
            sendRobotConfig(text);
            return false;
        case SaveOutcome::Failed:
            // Only a failure of this text counts as the exit's failure and delays the retry; a
            // failed older text just frees the way to send this one.
            if (sending == text) {
                lastFailure = reason;
                nextTry.setRemainingTime(kExitSaveRetryMs);
            }
            break;
        case SaveOutcome::Saved:
        case SaveOutcome::NoneInFlight:
            break;
        }
        // Done once the server holds this text, whichever send carried it.
        if (text == m_strSavedConfig)
            return true;
        if (nextTry.hasExpired())
            sendRobotConfig(text);
        return false;
    };

    // A first step that already finishes needs no event loop.
    if (step())
        return;
    m_bExitSaving = true;
    QEventLoop loop;
    QTimer poll;
    // Each poll tick runs one step until the text is saved or the deadline's single shot quits the
    // loop.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (step())
            loop.quit();
    });
    // The loop ends at the deadline even while a reply is still pending.
    QTimer::singleShot(int(deadline.remainingTime()), &loop, &QEventLoop::quit);
    poll.start(kRequestPollMs);
    loop.exec();
    // Cleared after the loop, so the save timer resumes its normal checks.
    m_bExitSaving = false;
    if (text == m_strSavedConfig)
        return;
    // One warn line, for the last try only.
    if (!m_strSendingConfig.isEmpty())
        m_pMiddleData->writeLogData(
                QStringLiteral("robot settings save unanswered after %1 ms at exit").arg(waitMs),
                0);
    else
        m_pMiddleData->writeLogData(
                QStringLiteral("robot settings not saved at exit (%1)").arg(lastFailure), 0);
}

// Platform user -------------------------------------------------------------------

void QTessivaAssistant::useSavedCookie()
{
    // The account keeps the cookie with its "&" written as "&amp;".
    QString cookie = m_pMiddleData ? m_pMiddleData->getLoginInfo().cookie : QString();
    // Only a cookie with this prefix starts the sign-in; any other skips the platform user and
    // goes on with the bound room.
    if (cookie.startsWith(QLatin1String("RodIv=RodIvID="))) {
        // Example: "a=1&amp;t=2" becomes "a=1&t=2".
        cookie.replace(QLatin1String("&amp;"), QLatin1String("&"));
        SlotGetBrowserCookie(cookie);
    } else {
        showBoundRoom();
    }
}

void QTessivaAssistant::SlotGetBrowserCookie(QString s_value)
{
    if (m_pBrowserWidget)
        m_pBrowserWidget->hide();

    startRequest(kRodIvodUserFlag);
    m_pHollisfer->get_info_from_url(s_value);
    // The same cookie goes to the user request, the account's stored cookie and the robot page.
    if (m_pMiddleData)
        m_pMiddleData->save_UserCookie(s_value);
    if (m_pRobotWidget)
        m_pRobotWidget->setRodIvodCookie(s_value);

    // The platform token is the cookie's "t" part.
    QString value = s_value;
    // Example: "RodIv=RodIvID=9&t=abc" loses "RodIv=" and splits into "RodIvID=9" and "t=abc", so
    // the token becomes "abc"; a cookie without a "t=" part leaves the token as it was.
    value.remove(QLatin1String("RodIv="));
    const QStringList parts = value.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1String("t="))) {
            m_pJsonAssist->setRodIvodToken(part.mid(2));
            break;
        }
    }
}

void QTessivaAssistant::onRodIvodUserInfoReply(const QString &reply)
{
    stopRequest();
    // Only a reply that holds the user signs the account panel in; after any
    // other (an expired cookie, a network error) the panel keeps offering the
    // platform sign-in and the chain goes on with the room.
    const QJsonObject data
            = QJsonAssist::readObject(QJsonAssist::documentOf(reply).object().value(
                    QStringLiteral("data")));
    if (QJsonAssist::readObject(data.value(QStringLiteral("fxUserInfo"))).isEmpty()) {
        m_pMiddleData->writeLogData(QStringLiteral("platform user not signed in"), 0);
        showBoundRoom();
        return;
    }
    m_pJsonAssist->parseRodIvodUserInfo(reply);
    const RodIvodUserInfo user = m_pMiddleData->getRodIvodUserInfo();
    if (m_pRobotWidget)
        m_pRobotWidget->setRodIvodId(user.rodivodId);
    label_nickname->setText(user.nickName);
    // The addresses are kept so that the picture wait knows which pictures to expect.
    m_strUserLogoUrl = user.userLogo;
    m_strRichIconUrl = user.richIcon;
    m_pHollisfer->downLoadUserInfo(user.userLogo, user.richIcon);
    startRequest(kUserImagesFlag);
}

QString QTessivaAssistant::picturePath(int slot) const
{
    // The cache names its folder for an empty address; only a file counts.
    const QString path = m_pHollisfer->GetRodIvodUserInfo(slot);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

bool QTessivaAssistant::pictureReady(const QString &url, int slot) const
{
    // An empty address counts as ready at once, since no picture will come for it.
    return url.isEmpty() || !picturePath(slot).isEmpty();
}

void QTessivaAssistant::showRichLevel(const QString &path)
{
    // The old movie is deleted only after the label was cleared or given the new one, so the label
    // never holds a deleted movie.
    QMovie *earlier = m_pRichLevelMovie;
    m_pRichLevelMovie = nullptr;
    if (path.isEmpty()) {
        label_wealth_level->clear();
        label_wealth_level->hide();
    } else {
        m_pRichLevelMovie = new QMovie(path, QByteArray(), this);
        label_wealth_level->setMovie(m_pRichLevelMovie);
        m_pRichLevelMovie->start();
        label_wealth_level->show();
    }
    delete earlier;
}

void QTessivaAssistant::showUserImages()
{
    // Slot 0 avatar, slot 1 rich-level icon. The wait ends when both are in
    // the cache or after kPictureWaitMs; what did not come shows the default.
    const bool ready = pictureReady(m_strUserLogoUrl, 0) && pictureReady(m_strRichIconUrl, 1);
    // The count reset by startRequest grows only while a picture is missing; the wait ends on the
    // tick that brings it to kPictureWaitTicks.
    if (!ready && ++m_nPictureTicks < kPictureWaitTicks)
        return;
    stopRequest();
    showRichLevel(picturePath(1));
    const QString avatar = picturePath(0);
    if (avatar.isEmpty())
        label_head_img->setDefault();
    else
        label_head_img->setImage(avatar, 1);
    // Page 1 of stackedWidget_log shows the signed-in user; LogoutRodIvodSystem returns it to page
    // 0.
    stackedWidget_log->setCurrentIndex(1);
    // The anchor's pictures share the cache's queue: the room step follows
    // the user's pictures.
    showBoundRoom();
}

// Bound room ----------------------------------------------------------------------

void QTessivaAssistant::showBoundRoom()
{
    // The room stored with the account; with none the chain ends here.
    const QString roomId = m_pMiddleData ? m_pMiddleData->getLoginInfo().roomid : QString();
    if (!roomId.isEmpty())
        SlotBindRoomOK(roomId);
}

// Reached from the binding dialog and from the chain alike: it switches the room panel, shows the
// id and asks for the anchor, which carries the chain on.
void QTessivaAssistant::SlotBindRoomOK(QString roomId)
{
    if (roomId.isEmpty())
        return;
    stackedWidget_2->setCurrentIndex(1);
    label_roomid->setText(roomId);
    startRequest(kAnchorInfoFlag);
    m_pHollisfer->setAnchorInfo(roomId);
}

void QTessivaAssistant::onAnchorInfoReply(const QString &reply)
{
    stopRequest();
    // A reply without the room's data leaves the bound room as it was: its
    // anchor record may be an earlier room's or empty.
    if (!m_pJsonAssist->parseAnchorInfo(reply)
        || m_pMiddleData->getAnchorInfo().roomId.isEmpty()) {
        m_pMiddleData->writeLogData(QStringLiteral("room information not usable"), 0);
        return;
    }
    const AnchorInfo anchor = m_pMiddleData->getAnchorInfo();
    // The anchor's room id, not the bound text, goes to the robot and popularity pages; e.g.
    // binding a custom id shows that id in label_roomid but passes on the room id.
    m_pMiddleData->setRoomId(anchor.roomId);
    if (m_pRobotWidget)
        m_pRobotWidget->setRoomId(anchor.roomId);
    if (m_pPopularAssistantWidget)
        m_pPopularAssistantWidget->setRoomId(anchor.roomId);
    label_zhubo_nickname->setText(anchor.nickName);
    m_strAnchorLogoUrl = anchor.userLogo;
    m_strStarIconUrl = anchor.starIcon;
    m_pHollisfer->downLoadUserInfo_anchor(anchor.userLogo, anchor.starIcon);
    startRequest(kAnchorImagesFlag);
}

void QTessivaAssistant::showAnchorImages()
{
    // Slot 2 avatar, slot 3 star icon; ends like the user's picture wait.
    const bool ready = pictureReady(m_strAnchorLogoUrl, 2) && pictureReady(m_strStarIconUrl, 3);
    if (!ready && ++m_nPictureTicks < kPictureWaitTicks)
        return;
    stopRequest();
    const QString star = picturePath(3);
    if (star.isEmpty())
        label_zhubo_level->clear();
    else
        label_zhubo_level->setImage(star, 2);
    const QString avatar = picturePath(2);
    if (avatar.isEmpty())
        label_head_img_zb->setDefault();
    else
        label_head_img_zb->setImage(avatar, 1);
    // Last step of the chain: the anchor's star tags.
    startRequest(kStarTagsFlag);
    m_pHollisfer->SetAnchor_StarsTag();
}

void QTessivaAssistant::onStarTagsReply(const QString &reply)
{
    stopRequest();
    const QList<StarTagInfo> tags = m_pJsonAssist->parseStarTags(reply);
    // Old pills are cleared first; an empty list shows the no-tag text instead.
    widget_zhubo_tag->clearTags();
    if (tags.isEmpty()) {
        widget_zhubo_tag->addNoTag();
        return;
    }
    for (const StarTagInfo &tag : tags)
        widget_zhubo_tag->addTag(tag.tagsName, tag.tagsColor);
}

// Navigation ------------------------------------------------------------------------

QList<QPushButton *> QTessivaAssistant::navigationButtons() const
{
    // The nine buttons that are made checkable and locked together; the audio/video button is not
    // among them.
    return {pushButton_robot,     pushButton_real_time,         pushButton_histroy,
            pushButton_pk,        pushButton_popular_assistant, pushButton_wbbd,
            pushButton_cyjl,      pushButton_member_center,     pushButton_contact_us};
}

bool QTessivaAssistant::isNavigationLocked() const
{
    return m_pButtonTimer && m_pButtonTimer->isActive();
}

void QTessivaAssistant::clearNavigationChecks(QAbstractButton *keep)
{
    for (QPushButton *button : navigationButtons()) {
        if (button != keep)
            button->setChecked(false);
    }
}

void QTessivaAssistant::showRoomNotice()
{
    tessiva::Prompter::information(nullptr, reminderTitle(), bindRoomFirstText());
}

bool QTessivaAssistant::checkRoomBound()
{
    // Goes by the room stored with the account, not by the room panel.
    if (m_pMiddleData->getLoginInfo().roomid.isEmpty()) {
        showRoomNotice();
        return false;
    }
    return true;
}

void QTessivaAssistant::setNavigationEnabled(bool enabled)
{
    // Disabling starts the kNavigationLockMs timer, whose first timeout re-enables all nine
    // buttons and stops it, so each page switch holds navigation back for that long.
    if (enabled)
        m_pButtonTimer->stop();
    else
        m_pButtonTimer->start(kNavigationLockMs);
    for (QPushButton *button : navigationButtons())
        button->setEnabled(enabled);
}

void QTessivaAssistant::SlotButtonTimerEvent()
{
    setNavigationEnabled(true);
}

void QTessivaAssistant::switchToPage(int index)
{
    stackedWidget->setCurrentIndex(index);
    // Kept so a click on the page already shown can be recognised without asking the stack.
    m_nCurrentPage = index;
}

void QTessivaAssistant::showRoomPage(QAbstractButton *button, int index,
                                     const std::function<void()> &action)
{
    // The button is checked, the others unchecked and navigation locked even when the notice
    // refuses the switch or the page is already shown.
    if (!button->isChecked())
        button->setChecked(true);
    // Checked on every click, also while the page is shown.
    if (checkRoomBound() && m_nCurrentPage != index) {
        // The page's loader runs before the switch.
        if (action)
            action();
        switchToPage(index);
    }
    clearNavigationChecks(button);
    setNavigationEnabled(false);
}

void QTessivaAssistant::showFreePage(QAbstractButton *button, int index,
                                     const std::function<void()> &action)
{
    if (!button->isChecked())
        button->setChecked(true);
    // Unlike showRoomPage, a click on the shown page returns before unchecking the others or
    // locking navigation.
    if (m_nCurrentPage == index)
        return;
    if (action)
        action();
    switchToPage(index);
    clearNavigationChecks(button);
    setNavigationEnabled(false);
}

void QTessivaAssistant::on_pushButton_real_time_clicked()
{
    showRoomPage(pushButton_real_time, RealTimePage, nullptr);
}

void QTessivaAssistant::on_pushButton_robot_clicked()
{
    showFreePage(pushButton_robot, RobotPage, nullptr);
}

void QTessivaAssistant::on_pushButton_popular_assistant_clicked()
{
    showRoomPage(pushButton_popular_assistant, PopularPage, nullptr);
}

void QTessivaAssistant::on_pushButton_pk_clicked()
{
    showRoomPage(pushButton_pk, PkPage, [this] {
        if (m_pPKDetailWidget)
            m_pPKDetailWidget->loadPage();
    });
}

void QTessivaAssistant::on_pushButton_cyjl_clicked()
{
    showRoomPage(pushButton_cyjl, IdiomPage, [this] {
        if (m_pCyjlWidget)
            m_pCyjlWidget->loadCyjlPage();
    });
}

void QTessivaAssistant::on_pushButton_histroy_clicked()
{
    if (!pushButton_histroy->isChecked())
        pushButton_histroy->setChecked(true);
    if (checkRoomBound() && m_nCurrentPage != HistoryPage && m_pHistroyDataWidget) {
        // The history page needs the room shown in the room panel as well.
        if (label_roomid->text().isEmpty()) {
            showRoomNotice();
        } else {
            m_pHistroyDataWidget->loadHistoryPage();
            switchToPage(HistoryPage);
        }
    }
    clearNavigationChecks(pushButton_histroy);
    setNavigationEnabled(false);
}

void QTessivaAssistant::on_pushButton_member_center_clicked()
{
    showFreePage(pushButton_member_center, ToolsPage, nullptr);
}

void QTessivaAssistant::on_pushButton_contact_us_clicked()
{
    showFreePage(pushButton_contact_us, ContactPage, [this] {
        if (m_pContactUsWidget)
            m_pContactUsWidget->loadContactPage();
    });
}

void QTessivaAssistant::on_pushButton_wbbd_clicked()
{
    showFreePage(pushButton_wbbd, TreasurePage, [this] {
        if (m_pArrowheadsWidget)
            m_pArrowheadsWidget->updateTreasureRank();
    });
}

void QTessivaAssistant::on_pushButton_audiovideo_clicked()
{
    // Never checkable and never locked; it only leaves the other buttons
    // unchecked.
    if (m_nCurrentPage == VoiceChatPage)
        return;
    switchToPage(VoiceChatPage);
    clearNavigationChecks();
    setNavigationEnabled(false);
}
