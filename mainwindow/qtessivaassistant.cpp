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

#include <QCloseEvent>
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

QTessivaAssistant::QTessivaAssistant(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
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

    for (QPushButton *button : navigationButtons())
        button->setCheckable(true);
    clearNavigationChecks();
}

void QTessivaAssistant::initPages()
{
    m_pRobotWidget = new QRobotWidget(nullptr);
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
    emit sigFormExit();
    hide();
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
    m_pLoginChooseWidget->move(corner);
    m_pLoginChooseWidget->show();
    m_pLoginChooseWidget->raise();
    m_pLoginChooseWidget->activateWindow();
}

void QTessivaAssistant::SlotChooseLoginType(int n_type)
{
    if (m_pLoginChooseWidget)
        m_pLoginChooseWidget->hide();
    if (!m_pBrowserWidget) {
        m_pBrowserWidget = new QBrowserWidget(nullptr);
        connect(m_pBrowserWidget, &QBrowserWidget::sigBrowserCookie, this,
                &QTessivaAssistant::SlotGetBrowserCookie);
    }
    m_pBrowserWidget->openLoginPage(n_type);
    m_pBrowserWidget->show();
    m_pBrowserWidget->raise();
    m_pBrowserWidget->activateWindow();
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
    label_head_img->setDefault();
    label_wealth_level->hide();
    stackedWidget_log->setCurrentIndex(0);
    if (m_pRobotWidget)
        m_pRobotWidget->logoutRodIvodSystem();
}

// Room binding ----------------------------------------------------------------------

void QTessivaAssistant::on_pushButton_bind_clicked()
{
    if (!m_pBindKVRoomId) {
        m_pBindKVRoomId = new QBindKVRoomId(nullptr);
        connect(m_pBindKVRoomId, &QBindKVRoomId::sigBindRoomOk, this,
                &QTessivaAssistant::SlotBindRoomOK);
    }
    m_pBindKVRoomId->show();
    m_pBindKVRoomId->raise();
    m_pBindKVRoomId->activateWindow();
}

// Session request chain -------------------------------------------------------------

void QTessivaAssistant::requestUserConfig()
{
    // First step of the session chain: the stored robot settings.
}

void QTessivaAssistant::SlotGetBrowserCookie(QString s_value)
{
    Q_UNUSED(s_value)
    // The platform cookie step of the session chain.
}

void QTessivaAssistant::SlotBindRoomOK(QString roomId)
{
    Q_UNUSED(roomId)
    // The room step of the session chain.
}

void QTessivaAssistant::SlotRequestTimerEvent()
{
    // Polls the reply of the pending request of the session chain.
}

void QTessivaAssistant::SlotSaveConfigTimerEvent()
{
    // The periodic save of the robot settings.
}

// Navigation ------------------------------------------------------------------------

QList<QPushButton *> QTessivaAssistant::navigationButtons() const
{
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
    if (m_pMiddleData->getLoginInfo().roomid.isEmpty()) {
        showRoomNotice();
        return false;
    }
    return true;
}

void QTessivaAssistant::setNavigationEnabled(bool enabled)
{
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
    m_nCurrentPage = index;
}

void QTessivaAssistant::showRoomPage(QAbstractButton *button, int index,
                                     const std::function<void()> &action)
{
    if (!button->isChecked())
        button->setChecked(true);
    // Checked on every click, also while the page is shown.
    if (checkRoomBound() && m_nCurrentPage != index) {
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
