/*
 * Base of the registration and password-reset dialogs. The constructor fetches the shared service
 * objects and a poll timer. The subclass then calls setUpFields with its four fields. requestCode,
 * or a subclass request followed by awaitReply, sets the awaited flag and starts the timer. Each
 * tick asks the web client for that flag's reply. The first non-empty reply goes to replyArrived,
 * the timer stops, the reply's text is shown, and the flag returns to idle. Mouse events are
 * handed to WindowDrag so the frameless window can be moved.
 */
#include "qaccountdialog.h"

#include "brennick.h"
#include "qcustomlineedit.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qprompter.h"

#include <QMouseEvent>
#include <QTimer>

QAccountDialog::QAccountDialog(QWidget *parent)
    : QWidget(parent), m_drag(accountform::kDragBandHeight)
{
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pBrennick = Brennick::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QAccountDialog::SlotTimerEvent);
}

QAccountDialog::~QAccountDialog() = default;

void QAccountDialog::setUpFields(const Fields &fields, int firstKind, int codeType)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::Tool);
    m_fields = fields;
    m_codeType = codeType;
    // The kinds are consecutive: a firstKind of 5 gives the account 5, the code 6, the password 7
    // and the repeated password 8.
    m_fields.account->setKind(firstKind);
    m_fields.code->setKind(firstKind + 1);
    m_fields.password->setKind(firstKind + 2);
    m_fields.passwordAgain->setKind(firstKind + 3);
}

void QAccountDialog::requestCode()
{
    // A field that still shows its hint holds no number.
    const QString mobile = m_fields.account->userText();
    if (mobile.isEmpty())
        return;
    // The awaited flag is set before the request goes out, so the first poll already asks for this
    // request's reply.
    awaitReply(accountform::kCodeFlag);
    m_pBrennick->GetCodeFromKv(mobile, m_codeType, accountform::kCodeFlag);
}

bool QAccountDialog::checkInput()
{
    const QString error = accountform::inputError(
            m_fields.account->userText(), m_fields.code->userText(),
            m_fields.password->userText(), m_fields.passwordAgain->userText());
    if (error.isEmpty())
        return true;
    tessiva::Prompter::information(this, QStringLiteral("提醒"), error);
    return false;
}

void QAccountDialog::awaitReply(int flag)
{
    // A second call replaces the awaited flag; the earlier request is no longer polled.
    m_requestFlag = flag;
    m_pTimer->start(accountform::kPollIntervalMs);
}

// Does nothing by default; a subclass overrides it.
void QAccountDialog::replyArrived(const QString &)
{
}

void QAccountDialog::SlotTimerEvent()
{
    // Nothing awaited: the timer is stopped instead of polling idly.
    if (m_requestFlag == accountform::kIdleFlag) {
        m_pTimer->stop();
        return;
    }
    const QString reply = m_pBrennick->GetKVWebRequestRes(m_requestFlag);
    // An empty reply means it has not arrived, and the timer keeps running.
    if (reply.isEmpty())
        return; // pending
    replyArrived(reply);
    // Stopped before the message box opens, so no further poll runs while it is shown.
    m_pTimer->stop();
    if (accountform::isReplyFlag(m_requestFlag))
        tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                       accountform::replyText(m_pJsonAssist, reply, m_requestFlag));
    // Cleared only after the reply is handled, so requestFlag() reports the request until then.
    m_requestFlag = accountform::kIdleFlag;
}

void QAccountDialog::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QWidget::mousePressEvent(event);
}

void QAccountDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}

void QAccountDialog::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QAccountDialog::paintEvent(QPaintEvent *event)
{
    // A frameless window paints its style-sheet background itself.
    tessiva::paintStyleSheetBackground(this);
    QWidget::paintEvent(event);
}
