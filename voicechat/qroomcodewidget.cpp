/*
 * Asks for a room's password. OK or Return sends the room-info request through the middle layer
 * and starts a timer that polls Brennick's result for that request flag. The first non-empty
 * result stops the polling. It then accepts the room, warns of a wrong password, or shows the
 * service's message or a network error. Closing the dialog or setting a new room stops the
 * polling.
 */
#include "qroomcodewidget.h"

#include "accountform.h"
#include "brennick.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qprompter.h"

#include <QCloseEvent>
#include <QTimer>

QRoomCodeWidget::QRoomCodeWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    // A dialog of a fixed size: nothing to maximise.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    m_pJson = QJsonAssist::getInstance();
    m_pBrennick = Brennick::getInstance();
    m_pMiddle = QMiddleDataClass::getInstance();
    initWidget();
}

QRoomCodeWidget::~QRoomCodeWidget() = default;

void QRoomCodeWidget::initWidget()
{
    m_requestTimer = new QTimer(this);
    m_requestTimer->setObjectName(QStringLiteral("requestTimer"));
    connect(m_requestTimer, &QTimer::timeout, this, &QRoomCodeWidget::SlotWebTimerEvent);
    connect(lineEdit_code, &QLineEdit::returnPressed, this,
            &QRoomCodeWidget::SlotLineEditCodeReturned);
}

void QRoomCodeWidget::setRoomId(const QString &room)
{
    // Stopping first keeps a result still awaited for the old room from being read as the answer
    // for the new one.
    stopRequest();
    m_room = room;
    lineEdit_code->clear();
}

void QRoomCodeWidget::startRequest(const int &flag)
{
    m_flag = flag;
    m_requestTimer->start(kRequestPollMs);
}

void QRoomCodeWidget::stopRequest()
{
    m_flag = kIdle;
    m_requestTimer->stop();
}

void QRoomCodeWidget::on_pushButton_ok_clicked()
{
    const QString password = lineEdit_code->text();
    if (password.isEmpty())
        return;
    stopRequest();
    startRequest(kRoomInfoFlag);
    m_pMiddle->chat_getRoomInfo(m_room, password);
}

void QRoomCodeWidget::SlotLineEditCodeReturned()
{
    on_pushButton_ok_clicked();
}

void QRoomCodeWidget::on_pushButton_cancel_clicked()
{
    close();
}

void QRoomCodeWidget::closeEvent(QCloseEvent *event)
{
    stopRequest();
    QWidget::closeEvent(event);
}

void QRoomCodeWidget::SlotWebTimerEvent()
{
    const QString reply = m_pBrennick->GetKVWebRequestRes(m_flag);
    // An empty result means no answer yet, so the timer keeps polling every kRequestPollMs. The
    // flag check ignores results while no room request is active.
    if (reply.isEmpty() || m_flag != kRoomInfoFlag)
        return;
    stopRequest();

    // Only the service's "1" lets the user in; a reply that is no room
    // information (a network error) is no acceptance.
    QString code;
    QString msg;
    QString creator;
    int mode = 2;
    // For a reply that is no JSON object, code and msg stay empty, which leads to the
    // network-error text below.
    if (QJsonAssist::isJsonObject(reply))
        m_pJson->parseChatRoomInfo(reply, code, msg, creator, mode);
    if (code == QLatin1String("1")) {
        emit sigRoomCodeOK(2);
        close();
        return;
    }
    if (code == QLatin1String("2")) {
        tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                       QStringLiteral("密码错误，请联系管理房主！"));
        return;
    }
    tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                   msg.isEmpty() ? accountform::networkErrorText() : msg);
}
