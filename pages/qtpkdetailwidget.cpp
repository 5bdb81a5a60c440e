/*
 * Hosts the local PK list page and answers its bridge messages: the ready text gets the signed-in
 * account back, and JSON actions start or stop following PKs through the PK service or fetch
 * rooms' information. Two timers, created idle and started by those actions, poll the PK service
 * for gifts and the platform web library for room replies, and forward each item to the page as
 * its own compact JSON message. The bridge is registered in the constructor, before loadPage can
 * load the page.
 */
#include "qtpkdetailwidget.h"

#include "hollisfer.h"
#include "qjsonassist.h"
#include "qloadallurlclass.h"
#include "qmiddledataclass.h"
#include "tinteractobj.h"
#include "webpageview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

// The level handed to writeLogData with each action's log line.
const int kLogInfo = 1;

} // namespace

const QString QtPKDetailWidget::kReadyText = QStringLiteral("1234567890");
const QString QtPKDetailWidget::kRoomInfoEndMarker = QStringLiteral("1234098765678090967");

QtPKDetailWidget::QtPKDetailWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    tessiva::attachWebPage(webEngineView);
    m_bPageLoaded = false;
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pVantrell = Vantrell::getInstance();
    m_pLoader = QLoadAllUrlClass::getInstance();
    m_pHollisfer = Hollisfer::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    // Preparation comes first; the remote-access setting is added on top of it.
    tessiva::prepareWebPage(webEngineView);
    // The local page shows the anchors' pictures from the platform.
    webEngineView->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                            true);
    initPage();
}

QtPKDetailWidget::~QtPKDetailWidget() = default;

void QtPKDetailWidget::initPage()
{
    // Neither timer starts here: the gift poll starts on "create_pk_socket", the room poll on
    // "get_pk_anchor_info".
    m_pPkTimer = new QTimer(this);
    m_pPkTimer->setObjectName(QStringLiteral("pkGiftTimer"));
    connect(m_pPkTimer, &QTimer::timeout, this, &QtPKDetailWidget::SlotPkTimerEvent);
    m_pUserInfoTimer = new QTimer(this);
    m_pUserInfoTimer->setObjectName(QStringLiteral("roomInfoTimer"));
    connect(m_pUserInfoTimer, &QTimer::timeout, this, &QtPKDetailWidget::SlotUserInfoTimerEvent);

    // The interaction object is published to the page as "context" through this channel; both are
    // children of this widget.
    m_pWebChannel = new QWebChannel(this);
    m_pInteractObj = new TInteractObj(this);
    m_pWebChannel->registerObject(QStringLiteral("context"), m_pInteractObj);
    webEngineView->page()->setWebChannel(m_pWebChannel);

    connect(m_pInteractObj, &TInteractObj::SigReceivedMessFromJS, this,
            &QtPKDetailWidget::OnReceiveMessageFromJS);
}

void QtPKDetailWidget::loadPage()
{
    // Marked before loading, so a second call never reloads the page and resets its state.
    if (m_bPageLoaded || !m_pLoader)
        return;
    m_bPageLoaded = true;
    m_pLoader->loadUrl(webEngineView, QLoadAllUrlClass::PkListPage);
}

void QtPKDetailWidget::OnReceiveMessageFromJS(QString strParameter)
{
    // Only this exact text counts; anything else must parse as a JSON object to be handled.
    if (strParameter == kReadyText) {
        tessiva::prepareWebPage(webEngineView);
        // The account's mobile and token go to the page as they are stored, empty if no one is
        // signed in.
        const LoginInfo login = m_pMiddleData->getLoginInfo();
        QJsonObject answer {{QStringLiteral("action"), QStringLiteral("userinfo")},
                            {QStringLiteral("mobile"), login.mobile},
                            {QStringLiteral("token"), login.token}};
        send_msg_to_web(answer);
        return;
    }

    QJsonObject message;
    // Text that is no JSON object is dropped without a log line.
    if (!QJsonAssist::objectOf(strParameter, message))
        return;
    const QString action = message.value(QStringLiteral("action")).toString();

    if (action == QLatin1String("create_pk_socket")) {
        m_pMiddleData->writeLogData(QStringLiteral("\tpk\tcreate_pk_socket"), kLogInfo);
        createPkSocket(message);
    } else if (action == QLatin1String("stop_pk_socket")) {
        m_pMiddleData->writeLogData(QStringLiteral("\tpk\tstop_pk_socket"), kLogInfo);
        stopPkSocket(message);
    } else if (action == QLatin1String("get_pk_anchor_info")) {
        m_pMiddleData->writeLogData(QStringLiteral("\tpk\tget_pk_anchor_info"), kLogInfo);
        getPkAnchorInfo(message);
        // Starting a running timer restarts it, so each request polls again at 200 ms until the
        // end marker arrives.
        m_pUserInfoTimer->start(kRoomInfoPollMs);
    }
}

PkGroupMap QtPKDetailWidget::pkGroupsOf(const QJsonObject &message)
{
    PkGroupMap groups;
    // A missing "data" or "pklist" reads as an empty array, so such a message yields no PKs or a
    // PK with no rooms.
    const QJsonArray pks = message.value(QStringLiteral("data")).toArray();
    for (const QJsonValue &entry : pks) {
        const QJsonObject pk = entry.toObject();
        const int pkId = pk.value(QStringLiteral("pkid")).toInt();
        QList<QString> rooms;
        const QJsonArray list = pk.value(QStringLiteral("pklist")).toArray();
        for (const QJsonValue &room : list)
            rooms << room.toString();
        groups.insert(pkId, rooms); // a PK named again keeps its last list
    }
    return groups;
}

void QtPKDetailWidget::createPkSocket(QJsonObject &message)
{
    // Parsed before the service check; with no PK service the gift poll stays off.
    const PkGroupMap groups = pkGroupsOf(message);
    if (!m_pVantrell)
        return;
    // Restarted on each create message; one poll serves every PK followed.
    m_pPkTimer->start(kPkGiftPollMs);
    m_pVantrell->createRodIvodClient(groups);
}

void QtPKDetailWidget::stopPkSocket(QJsonObject &message)
{
    if (!m_pVantrell)
        return;
    // A "data" that is not a number stops PK 0.
    m_pVantrell->stopRodIvodClient(message.value(QStringLiteral("data")).toInt());
}

void QtPKDetailWidget::getPkAnchorInfo(QJsonObject &message)
{
    if (!m_pMiddleData)
        return;
    // The room list text is passed on unsplit, e.g. "room,room".
    m_pMiddleData->getAnchorImgByRoomId(message.value(QStringLiteral("data")).toString());
}

void QtPKDetailWidget::SlotPkTimerEvent()
{
    if (!m_pVantrell || !m_pInteractObj)
        return;
    // Each gift becomes its own "pk_gift_value" message, in the order the service returns them.
    const QList<kv_rodivod::KV_PK_GiftModel> gifts = m_pVantrell->GetRodIvodCmdData();
    for (const kv_rodivod::KV_PK_GiftModel &gift : gifts) {
        QJsonObject message {{QStringLiteral("action"), QStringLiteral("pk_gift_value")},
                             {QStringLiteral("data"), pkGiftModelToJson(gift)}};
        send_msg_to_web(message);
    }
}

void QtPKDetailWidget::SlotUserInfoTimerEvent()
{
    if (!m_pHollisfer)
        return;
    const QList<QString> replies = m_pHollisfer->GetRodIvodUserImgAndExperience();
    for (const QString &reply : replies) {
        // The marker stops the poll, but the loop goes on, so replies after it in the same batch
        // are still sent.
        if (reply == kRoomInfoEndMarker) {
            m_pUserInfoTimer->stop();
            continue;
        }
        QJsonObject message {{QStringLiteral("action"), QStringLiteral("pk_anchor_info")},
                             {QStringLiteral("data"), m_pJsonAssist->parseDataObject(reply)}};
        send_msg_to_web(message);
    }
}

void QtPKDetailWidget::send_msg_to_web(QJsonObject &_obj)
{
    // Compact UTF-8 text, so the page receives the object on one line.
    const QString text
            = QString::fromUtf8(QJsonDocument(_obj).toJson(QJsonDocument::Compact));
    TInteractObj::sendMessageToJS(webEngineView->page(), text);
}

QJsonObject QtPKDetailWidget::pkGiftModelToJson(const kv_rodivod::KV_PK_GiftModel &gift)
{
    // Some names differ from the model's: msgKey becomes "offsetMsgId" and receivername becomes
    // "anchorname".
    return QJsonObject {
            {QStringLiteral("offsetMsgId"), gift.msgKey},
            {QStringLiteral("anchorname"), gift.receivername},
            {QStringLiteral("cmd"), gift.cmd},
            {QStringLiteral("gift_id"), gift.giftid},
            {QStringLiteral("giftimg"), gift.image},
            {QStringLiteral("giftname"), gift.giftname},
            {QStringLiteral("num"), gift.num},
            {QStringLiteral("pvalue"), gift.pvalue},
            {QStringLiteral("roomid"), gift.roomid},
            {QStringLiteral("senderName"), gift.sendername},
            {QStringLiteral("receiverid"), gift.receiverid},
            {QStringLiteral("receiverkgid"), gift.receiverkgid},
            {QStringLiteral("time"), gift.time},
    };
}
