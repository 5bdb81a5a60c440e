/*
 * Drives the popularity companion with three GUI-thread timers: a watchdog that relaunches it
 * while armed, a live-check request and a reader that arms or halts it on the answer. setExeParams
 * and startExe launch it through the data service; stopExe and an offline answer stop it.
 * m_bActive arms the watchdog, m_bStartInForce records the user's start, and m_bLaunched tells the
 * destructor whether to stop it.
 */
#include "qprorotocolexethread.h"

#include "brennick.h"
#include "companions.h"
#include "hollisfer.h"
#include "process.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace {
// A reply equal to this text is skipped, like an empty one.
const QString kErrorResult = QStringLiteral("_error_result_");
} // namespace

QProrotocolExeThread::QProrotocolExeThread(QObject *parent)
    : QObject(parent),
      m_pJsonAssist(QJsonAssist::getInstance()),
      m_pMiddleData(QMiddleDataClass::getInstance()),
      m_pHollisfer(Hollisfer::getInstance()),
      m_pBrennick(Brennick::getInstance())
{
    // The timers run from construction on; each slot returns early until a room id is set.
    run();
}

QProrotocolExeThread::~QProrotocolExeThread()
{
    // The companion goes with the page that started it.
    if (m_bLaunched && m_pBrennick)
        m_pBrennick->send_stop_Pipwick_exe();
}

void QProrotocolExeThread::run()
{
    m_pTimer = new QTimer(this);
    m_pOnlineRequestTimer = new QTimer(this);
    m_pOnlineResTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QProrotocolExeThread::SlotTimerEvent);
    connect(m_pOnlineRequestTimer, &QTimer::timeout, this,
            &QProrotocolExeThread::SlotAnchorOnlineRequestTimerEvent);
    connect(m_pOnlineResTimer, &QTimer::timeout, this,
            &QProrotocolExeThread::SlotAnchorOnlineResTimerEvent);
    m_pTimer->start(kWatchdogIntervalMs);
    m_pOnlineRequestTimer->start(kLiveRequestIntervalMs);
    m_pOnlineResTimer->start(kLiveResultIntervalMs);
}

bool QProrotocolExeThread::companionPresent()
{
    return QFileInfo(tessiva::companion::executablePath(tessiva::companion::pipwickExecutable()))
            .isFile();
}

bool QProrotocolExeThread::canStart() const
{
    return !m_strRoomId.isEmpty() && !m_strQuota.isEmpty();
}

void QProrotocolExeThread::setExeParams(const QString &roomId, const QString &quota)
{
    // Empty arguments keep earlier values: after setExeParams("", "500"), a later
    // setExeParams("123", "") still starts, because the quota and the start in force stay.
    if (!roomId.isEmpty())
        m_strRoomId = roomId;
    if (!quota.isEmpty()) {
        m_strQuota = quota;
        m_bStartInForce = true;
    }
    if (m_bStartInForce && canStart())
        startExe();
}

void QProrotocolExeThread::startExe()
{
    if (!m_pBrennick || !canStart())
        return;
    // Armed before launching so the watchdog can relaunch it; launchExe undoes this when the file
    // is missing.
    m_bActive = true;
    if (launchExe())
        emit sigSendOnLineState(Started);
}

bool QProrotocolExeThread::launchExe()
{
    if (!companionPresent()) {
        m_bActive = false;
        m_bStartInForce = false;
        emit sigSendOnLineState(StartFailed);
        return false;
    }
    if (m_pBrennick) {
        // Marked before sending, so the destructor also stops a launch made here.
        m_bLaunched = true;
        m_pBrennick->send_start_Pipwick_exe(m_strRoomId, m_strQuota);
    }
    return true;
}

void QProrotocolExeThread::stopExe()
{
    m_bStartInForce = false;
    haltExe();
}

void QProrotocolExeThread::haltExe()
{
    if (m_pBrennick)
        m_pBrennick->send_stop_Pipwick_exe();
    // The start in force is left as it is, unlike in stopExe.
    m_bLaunched = false;
    m_bActive = false;
}

void QProrotocolExeThread::SlotTimerEvent()
{
    if (!m_bActive || !canStart())
        return;
    // A process of that name is already running, whoever started it.
    if (!tessiva::process::findByName(tessiva::companion::pipwickExecutable()).isEmpty())
        return;
    launchExe();
}

void QProrotocolExeThread::SlotAnchorOnlineRequestTimerEvent()
{
    if (!m_strRoomId.isEmpty() && m_pMiddleData)
        m_pMiddleData->isRoomLinkMic_request(m_strRoomId);
}

bool QProrotocolExeThread::liveReplyObject(const QString &reply, QString &object)
{
    if (QJsonAssist::isJsonObject(reply)) {
        object = reply;
        return true;
    }
    // Static, so it is compiled once; the greedy group takes text up to the last closing
    // parenthesis and may span lines, so "cb({\"live\":1});" gives "{\"live\":1}".
    static const QRegularExpression call(
            QStringLiteral("^\\s*[A-Za-z_$][A-Za-z0-9_$.]*\\s*\\((.*)\\)\\s*;?\\s*$"),
            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = call.match(reply);
    if (!match.hasMatch() || !QJsonAssist::isJsonObject(match.captured(1)))
        return false;
    object = match.captured(1);
    return true;
}

void QProrotocolExeThread::SlotAnchorOnlineResTimerEvent()
{
    if (m_strRoomId.isEmpty() || !m_pHollisfer)
        return;
    const QString reply = m_pHollisfer->GetWebResultByFlag(kLiveCheckFlag);
    if (reply.isEmpty() || reply == kErrorResult)
        return;
    QString object;
    if (!liveReplyObject(reply, object))
        return;
    if (m_pJsonAssist->parseAnchorOnline(object)) {
        // Re-arms only while the user has not stopped the companion.
        if (m_bStartInForce)
            m_bActive = true;
        emit sigSendOnLineState(AnchorLive);
    } else {
        // Sends the stop even when the watchdog is not armed, then reports the offline state.
        haltExe();
        emit sigSendOnLineState(AnchorOffline);
    }
}
