#include "qtprorotocolwidget.h"

#include "brennick.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qprorotocolexethread.h"
#include "ui_qtprorotocolwidget.h"

#include <QTimer>

namespace {
const QString kStartText = QStringLiteral("开启人气助手");
const QString kStopText = QStringLiteral("停止人气助手");
const QString kNotRunningText = QStringLiteral("人气助手暂未运行！");
} // namespace

QtProrotocolWidget::QtProrotocolWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QtProrotocolWidget>())
{
    ui->setupUi(this);
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pBrennick = Brennick::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    // The worker goes with the tab; it stops a companion it started.
    m_pExeThread = new QProrotocolExeThread(this);
    connect(m_pExeThread, &QProrotocolExeThread::sigSendOnLineState, this,
            &QtProrotocolWidget::SlotThreadExeState);
    initTimers();
}

QtProrotocolWidget::~QtProrotocolWidget() = default;

void QtProrotocolWidget::initTimers()
{
    m_pRequestTimer = new QTimer(this);
    m_pExeRequestTimer = new QTimer(this);
    connect(m_pRequestTimer, &QTimer::timeout, this, &QtProrotocolWidget::SlotRequestTimerEvent);
    connect(m_pExeRequestTimer, &QTimer::timeout, this,
            &QtProrotocolWidget::SlotExeRequestTimerEvent);
    m_pExeRequestTimer->start(kFirstQueryDelayMs);
}

bool QtProrotocolWidget::isPolling() const
{
    return m_pRequestTimer->isActive();
}

void QtProrotocolWidget::setRoomId(const QString &roomId)
{
    m_strRoomId = roomId;
    if (m_pExeThread)
        m_pExeThread->setExeParams(roomId, QString());
}

void QtProrotocolWidget::SlotExeRequestTimerEvent()
{
    m_pExeRequestTimer->stop();
    const LoginInfo login = m_pMiddleData->getLoginInfo();
    if (login.roomid.isEmpty())
        return;
    m_nRequestFlag = kQuotaFlag;
    m_pRequestTimer->start(kRequestPollMs);
    m_pMiddleData->get_popularProrotocolAssistantFromServer(m_nRequestFlag);
}

void QtProrotocolWidget::SlotRequestTimerEvent()
{
    if (!m_pBrennick)
        return;
    const QString reply = m_pBrennick->GetKVWebRequestRes(m_nRequestFlag);
    if (reply.isEmpty())
        return;
    m_pRequestTimer->stop();
    if (m_nRequestFlag == kQuotaFlag) {
        const int quota = m_pJsonAssist->parseProrotocolCount(reply);
        if (quota >= 0) {
            m_nQuota = quota;
            if (m_pExeThread)
                m_pExeThread->setExeParams(m_strRoomId, QStringLiteral("%1").arg(m_nQuota));
        }
    }
    m_nRequestFlag = kNoRequest;
}

void QtProrotocolWidget::on_pushButton_exe_clicked()
{
    if (!m_pExeThread)
        return;
    if (m_bRunning) {
        m_bRunning = false;
        m_pExeThread->stopExe();
        // The button offers the start again at once.
        ui->pushButton_exe->setText(kStartText);
        ui->label_status->setText(kNotRunningText);
        return;
    }
    m_bRunning = true;
    if (m_nQuota >= 1)
        m_pExeThread->setExeParams(m_strRoomId, QStringLiteral("%1").arg(m_nQuota));
}

void QtProrotocolWidget::SlotThreadExeState(int state)
{
    switch (state) {
    case QProrotocolExeThread::AnchorLive:
        ui->label_anchor_status->setText(QStringLiteral("主播正在直播，"));
        ui->pushButton_exe->setEnabled(true);
        if (m_bRunning) {
            ui->pushButton_exe->setText(kStopText);
            ui->label_status->setText(QStringLiteral("人气助手运行中..."));
        } else {
            ui->pushButton_exe->setText(kStartText);
            ui->label_status->setText(kNotRunningText);
        }
        break;
    case QProrotocolExeThread::AnchorOffline:
        ui->label_anchor_status->setText(QStringLiteral("主播未开播，"));
        ui->pushButton_exe->setEnabled(false);
        ui->pushButton_exe->setText(kStartText);
        ui->label_status->setText(QStringLiteral("人气助手停止运行！"));
        break;
    case QProrotocolExeThread::StartFailed:
        m_bRunning = false;
        ui->pushButton_exe->setEnabled(true);
        ui->pushButton_exe->setText(kStartText);
        ui->label_status->setText(QStringLiteral("人气助手启动失败，未找到程序！"));
        break;
    case QProrotocolExeThread::Started:
        m_bRunning = true;
        ui->pushButton_exe->setEnabled(true);
        ui->pushButton_exe->setText(kStopText);
        ui->label_status->setText(QStringLiteral("您的人气助手运行中..."));
        break;
    default:
        break;
    }
}
