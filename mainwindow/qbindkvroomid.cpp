/*
 * Drives the room binding dialog through three requests that share one poll timer and
 * m_requestFlag. A verify sends the typed room number and, on success, records the typed text, the
 * platform's room id and its customId. Bind first asks for the verified room's announcement; when
 * it holds the code this dialog generated and names that room, it sends the registration under
 * kBindFlag. SlotTimerEvent polls every kPollIntervalMs, reading kBindFlag replies from the
 * Brennick instance and the others from the Hollisfer instance by flag, and calls stopRequest
 * before handing the first non-empty reply to its handler. A missing code locks the bind button
 * for kRetryLockSeconds, counted down by a second timer.
 */
#include "qbindkvroomid.h"

#include "brennick.h"
#include "hollisfer.h"
#include "qbindroomhelpwidget.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qprompter.h"
#include "qtassisthelperclass.h"
#include "settings.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kRoomKind = 10;
constexpr int kCodeKind = 11;

// Built once on the first call and shared by every reminder after that.
const QString &reminderTitle()
{
    static const QString t = QStringLiteral("提醒");
    return t;
}

QString bindText()
{
    return QStringLiteral("绑定直播间");
}

QString bindingText()
{
    return QStringLiteral("绑定中，请稍候");
}

QString countdownText(int seconds)
{
    return QStringLiteral("绑定直播间(%1S)").arg(seconds);
}

// Only ASCII digits count, so a full-width digit, a space or a sign rejects the text, and the
// empty text is no room number: "12345" passes, "12 345" and "" do not.
bool isRoomNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A room id as a number, whether the reply writes it as a JSON number or as
// a text of digits; -1 when it is neither (a fraction, a sign, other text).
qint64 roomNumberOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        constexpr double exact = 9007199254740992.0; // 2^53: every integer below is exact
        // Example: 123.0 gives 123, while 123.5, -1.0 and 2^53 all give -1.
        return d >= 0 && d < exact && d == std::floor(d) ? qint64(d) : -1;
    }
    // A value that is neither a number nor a string gives an empty text here, which isRoomNumber
    // rejects.
    const QString text = value.toString();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // toLongLong alone would accept a sign, so isRoomNumber must also pass: "+5" gives -1. Digits
    // beyond the qint64 range fail ok and give -1 as well.
    return isRoomNumber(text) && ok ? n : -1;
}

} // namespace

// Every slot reads the shared instances, so they are fetched first; both timers are created here
// but not started.
QBindKVRoomId::QBindKVRoomId(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::Tool);

    m_pHollisfer = Hollisfer::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    m_pBrennick = Brennick::getInstance();
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pHelper = QtAssistHelperClass::getInstance();

    // Plain text, so the address appended from the settings is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("直播间地址： ") + tessiva::Settings::platformHome());

    lineEdit_roomid->setKind(kRoomKind);
    lineEdit_code->setKind(kCodeKind);

    // The same values as the members' defaults: no request pending and no lock running.
    m_countdown = kRetryLockSeconds;
    m_requestFlag = kIdleFlag;
    initTimers();
}

QBindKVRoomId::~QBindKVRoomId()
{
    // The help window is made without a parent, so the dialog deletes it itself; the timers are
    // its children and go with it.
    delete m_pHelpWidget;
}

void QBindKVRoomId::initTimers()
{
    m_pPollTimer = new QTimer(this);
    connect(m_pPollTimer, &QTimer::timeout, this, &QBindKVRoomId::SlotTimerEvent);
    m_pCountdownTimer = new QTimer(this);
    connect(m_pCountdownTimer, &QTimer::timeout, this, &QBindKVRoomId::SlotButtonTimerEvent);
}

// Form slots ---------------------------------------------------------------------

void QBindKVRoomId::on_pushButton_close_clicked()
{
    hide();
    // The parentless help window would otherwise stay on screen after the dialog is gone.
    if (m_pHelpWidget)
        m_pHelpWidget->hide();
}

void QBindKVRoomId::on_pushButton_roomid_clicked()
{
    // The number is kept in m_checkingRoom, so the reply is matched against what was sent rather
    // than what the field holds by the time it arrives.
    const QString room = typedRoom();
    if (!acceptRoom(room) || !m_pMiddleData)
        return;
    // The server is registering a room already: its answer is awaited.
    if (m_requestFlag == kBindFlag)
        return;
    // A verify replaces a pending announcement check.
    if (m_requestFlag == kAnnouncementFlag)
        restoreBindButton();
    m_checkingRoom = room;
    m_pMiddleData->check_room_id_exist(room);
    // startRequest overwrites the flag, so a reply still coming for an earlier announcement check
    // is no longer polled.
    startRequest(kCheckRoomFlag);
}

void QBindKVRoomId::on_pushButton_code_clicked()
{
    if (!m_pHelper)
        return;
    m_generatedCode = m_pHelper->getRandomCode();
    // The hint is cleared before the code is set, so the field holds the code as user text, which
    // holdsGeneratedCode compares later.
    lineEdit_code->clearHint();
    lineEdit_code->setText(m_generatedCode);
    lineEdit_code->setStyleSheet(QStringLiteral("QLineEdit{color: black;font-size : 15px;}"));
}

void QBindKVRoomId::on_pushButton_bind_clicked()
{
    // Refused while the retry lock counts down or a registration is pending; a second press during
    // the announcement check sends that check again.
    if (m_pCountdownTimer->isActive() || m_requestFlag == kBindFlag || !m_pMiddleData)
        return;
    const QString room = typedRoom();
    if (!acceptRoom(room))
        return;
    // Only the room that was verified can be bound, and only by the code
    // that this dialog generated.
    if (m_checkedRoomId.isEmpty()
        || (room != m_checkedText && room != m_checkedRoomId && room != m_checkedCustomId)) {
        remind(QStringLiteral("请先点击「验 证」确认您的直播间号码！！"));
        return;
    }
    if (!holdsGeneratedCode()) {
        remind(QStringLiteral("请先点击「获取验证码」，并将验证码填写到您的房间公告！！"));
        return;
    }
    // Kept as typed, e.g. a custom id, so sigBindRoomOk reports the number the user entered while
    // every request uses m_checkedRoomId.
    m_bindingText = room;
    startRequest(kAnnouncementFlag);
    m_pMiddleData->send_bind_room_id_request(m_checkedRoomId);
    pushButton_bind->setText(bindingText());
}

void QBindKVRoomId::on_pushButton_help_clicked()
{
    // Created once on first use, without a parent, and reused after that; the destructor deletes
    // it.
    if (!m_pHelpWidget)
        m_pHelpWidget = new QBindRoomHelpWidget(nullptr);
    tessiva::bringToFront(m_pHelpWidget, this);
}

// Timers ---------------------------------------------------------------------------

void QBindKVRoomId::SlotTimerEvent()
{
    // Only the registration reply is read from the Brennick instance; every other pending flag is
    // read from the Hollisfer instance.
    if (m_requestFlag == kBindFlag) {
        if (!m_pBrennick)
            return;
        const QString reply = m_pBrennick->GetKVWebRequestRes(kBindFlag);
        if (reply.isEmpty())
            return;
        stopRequest();
        onBindMobileRoomReply(reply);
        return;
    }
    if (m_requestFlag == kIdleFlag || !m_pHollisfer)
        return;
    const QString reply = m_pHollisfer->GetWebResultByFlag(m_requestFlag);
    if (reply.isEmpty())
        return;
    // Copied because stopRequest resets m_requestFlag to kIdleFlag before the handler is chosen.
    const int flag = m_requestFlag;
    stopRequest();
    if (flag == kCheckRoomFlag)
        onCheckRoomReply(reply);
    else if (flag == kAnnouncementFlag)
        onBindRoomReply(reply);
}

// Ticks once a second during the lock: from 180 the button shows 179S down to 1S, and the tick
// that reaches 0 stops the timer, resets the count and enables the button again.
void QBindKVRoomId::SlotButtonTimerEvent()
{
    --m_countdown;
    if (m_countdown > 0) {
        pushButton_bind->setText(countdownText(m_countdown));
        return;
    }
    m_pCountdownTimer->stop();
    m_countdown = kRetryLockSeconds;
    pushButton_bind->setEnabled(true);
    pushButton_bind->setText(bindText());
}

// Replies --------------------------------------------------------------------------

void QBindKVRoomId::onCheckRoomReply(const QString &reply)
{
    const QString room = m_checkingRoom;
    // Cleared at once, so no later reply can be matched against this number again.
    m_checkingRoom.clear();
    bool found = false;
    // The checked room's anchor belongs to this dialog: the session's anchor
    // changes only when a room is bound.
    AnchorInfo anchor;
    if (m_pJsonAssist && m_pJsonAssist->readAnchorInfo(reply, anchor)) {
        // Example: typing 888 for room id 12345 counts when the reply's customId is 888; an anchor
        // with an empty roomId never counts.
        found = !anchor.roomId.isEmpty()
                && (room == anchor.roomId
                    || (!anchor.customId.isEmpty() && room == anchor.customId));
        if (found) {
            m_checkedText = room;
            m_checkedRoomId = anchor.roomId;
            m_checkedCustomId = anchor.customId;
        }
    }
    if (found) {
        remind(QStringLiteral("该直播间存在，可以绑定！！"));
    } else {
        // A failed verify also drops the earlier result, so bind asks for a new verify.
        m_checkedText.clear();
        m_checkedRoomId.clear();
        m_checkedCustomId.clear();
        remind(QStringLiteral("该直播间不存在，请重新填写！！"));
    }
}

void QBindKVRoomId::onBindRoomReply(const QString &reply)
{
    // The code is read when the announcement arrives: a code made after bind
    // was pressed is the one looked for.
    if (!holdsGeneratedCode()) {
        restoreBindButton();
        remind(QStringLiteral("请先点击「获取验证码」，并将验证码填写到您的房间公告！！"));
        return;
    }
    const QString code = lineEdit_code->userText();
    bool holds = m_pJsonAssist && m_pJsonAssist->checkPublicMesg(reply, code);
    if (holds && m_pJsonAssist) {
        // The announcement must be the verified room's.
        const QJsonObject data = m_pJsonAssist->parseDataObject(reply);
        const QJsonValue named = data.value(QStringLiteral("roomId"));
        // A reply that names no roomId is accepted on the code alone. One that names a room must
        // name the verified one as a number, so "12345" and 12345 match while "abc" never does.
        if (!named.isUndefined()
            && (roomNumberOf(named) < 0 || roomNumberOf(named) != roomNumberOf(m_checkedRoomId)))
            holds = false;
    }
    // Either failure locks bind for kRetryLockSeconds; startRetryLock also stops the poll.
    if (!holds || m_checkedRoomId.isEmpty()) {
        remind(QStringLiteral("RodIvod直播间公告更新需3分钟，请于3分钟后再次点击绑定！"));
        startRetryLock();
        return;
    }

    // The registration goes out for the verified room id, not the typed text, and is polled under
    // kBindFlag.
    startRequest(kBindFlag);
    if (m_pMiddleData) {
        m_pMiddleData->writeLogData(
                QStringLiteral("直播间绑定： %1 绑定的房间号 %2")
                        .arg(m_pMiddleData->getLoginInfo().mobile, m_checkedRoomId),
                1);
        m_pMiddleData->send_bindMobileRoom(m_checkedRoomId, kBindFlag);
    }
}

void QBindKVRoomId::onBindMobileRoomReply(const QString &reply)
{
    const ResultInfo result = m_pJsonAssist ? m_pJsonAssist->parseCodeMsg(reply) : ResultInfo();
    // The button text is reset on success and failure alike, since "binding" no longer applies.
    restoreBindButton();
    // Only a code of "1" counts as bound; on success the dialog and its help window both hide.
    if (result.code == QLatin1String("1")) {
        emit sigBindRoomOk(m_bindingText);
        hide();
        if (m_pHelpWidget)
            m_pHelpWidget->hide();
        return;
    }
    // The server's own message is shown when it gives one.
    remind(result.msg.isEmpty() ? QStringLiteral("绑定失败，请稍后再试！！") : result.msg);
}

// Helpers --------------------------------------------------------------------------

QString QBindKVRoomId::typedRoom() const
{
    return lineEdit_roomid->userText().trimmed();
}

// Returns false without a reminder only for an empty field the user is editing; a hint that still
// shows, or any text with a non-digit, raises the reminder.
bool QBindKVRoomId::acceptRoom(const QString &room)
{
    if (isRoomNumber(room))
        return true;
    // An empty field that the user is editing asks for nothing yet.
    if (room.isEmpty() && !lineEdit_roomid->isHintShown() && lineEdit_roomid->text().isEmpty())
        return false;
    remind(QStringLiteral("请填写正确的直播间号码！！"));
    return false;
}

bool QBindKVRoomId::holdsGeneratedCode() const
{
    const QString code = lineEdit_code->userText();
    // False before any code was generated, so an empty field never matches an empty
    // m_generatedCode.
    return !m_generatedCode.isEmpty() && code == m_generatedCode;
}

void QBindKVRoomId::startRequest(int flag)
{
    m_requestFlag = flag;
    // Starting a running QTimer restarts its interval, and only one request is tracked at a time.
    m_pPollTimer->start(kPollIntervalMs);
}

void QBindKVRoomId::stopRequest()
{
    m_pPollTimer->stop();
    m_requestFlag = kIdleFlag;
}

void QBindKVRoomId::startRetryLock()
{
    // Called from a reply handler, so the poll stops before the button is locked.
    stopRequest();
    pushButton_bind->setEnabled(false);
    m_countdown = kRetryLockSeconds;
    pushButton_bind->setText(countdownText(m_countdown));
    m_pCountdownTimer->start(kCountdownIntervalMs);
}

void QBindKVRoomId::restoreBindButton()
{
    pushButton_bind->setText(bindText());
}

void QBindKVRoomId::remind(const QString &text)
{
    tessiva::Prompter::information(nullptr, reminderTitle(), text);
}

// Frame ----------------------------------------------------------------------------

void QBindKVRoomId::mousePressEvent(QMouseEvent *event)
{
    // The drag helper sees every press, release and move before the base handlers run.
    m_drag.press(event);
    QWidget::mousePressEvent(event);
}

void QBindKVRoomId::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}

void QBindKVRoomId::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QBindKVRoomId::paintEvent(QPaintEvent *)
{
    // A plain QWidget subclass draws no style sheet background in its own paintEvent, so the
    // helper draws it here.
    tessiva::paintStyleSheetBackground(this);
}
