#include "qregisterwidget.h"
#include "ui_qregisterwidget.h"

#include "brennick.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qprompter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

QRegisterWidget::QRegisterWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QRegisterWidget>()), m_drag(accountform::kDragBandHeight)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::Tool);

    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pBrennick = Brennick::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();

    ui->lineEdit_account->setKind(2);
    ui->lineEdit_code->setKind(3);
    ui->lineEdit_pwd->setKind(4);
    ui->lineEdit_pwd_again->setKind(5);

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QRegisterWidget::SlotTimerEvent);
}

QRegisterWidget::~QRegisterWidget() = default;

void QRegisterWidget::on_pushButton_code_clicked()
{
    // A field that still shows its hint holds no number.
    const QString mobile = ui->lineEdit_account->userText();
    if (mobile.isEmpty())
        return;
    m_requestFlag = accountform::kCodeFlag;
    m_pTimer->start(accountform::kPollIntervalMs);
    m_pBrennick->GetCodeFromKv(mobile, accountform::kRegistrationCodeType, accountform::kCodeFlag);
}

bool QRegisterWidget::checkInput()
{
    const QString error = accountform::inputError(
            ui->lineEdit_account->userText(), ui->lineEdit_code->userText(),
            ui->lineEdit_pwd->userText(), ui->lineEdit_pwd_again->userText());
    if (error.isEmpty())
        return true;
    tessiva::Prompter::information(this, QStringLiteral("提醒"), error);
    return false;
}

void QRegisterWidget::on_pushButton_register_clicked()
{
    if (!checkInput())
        return;
    m_requestFlag = accountform::kRegisterFlag;
    m_pTimer->start(accountform::kPollIntervalMs);
    m_pBrennick->RegisterAccount(ui->lineEdit_account->userText(), ui->lineEdit_pwd->userText(),
                                 ui->lineEdit_code->userText(), accountform::kRegisterFlag);
}

void QRegisterWidget::on_pushButton_close_clicked()
{
    hide();
}

void QRegisterWidget::on_pushButton_back_login_clicked()
{
    hide();
}

void QRegisterWidget::SlotTimerEvent()
{
    if (m_requestFlag == accountform::kIdleFlag) {
        m_pTimer->stop();
        return;
    }
    const QString reply = m_pBrennick->GetKVWebRequestRes(m_requestFlag);
    if (reply.isEmpty())
        return; // pending
    // Every reply is logged, the code reply too; the service may echo the
    // account's credentials, which never stand in the log in clear.
    m_pMiddleData->writeLogData(
            QStringLiteral("账号注册结果：%1").arg(accountform::maskedReply(reply)), 1);
    m_pTimer->stop();
    if (accountform::isReplyFlag(m_requestFlag))
        tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                       accountform::replyText(m_pJsonAssist, reply, m_requestFlag));
    m_requestFlag = accountform::kIdleFlag;
}

void QRegisterWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QWidget::mousePressEvent(event);
}

void QRegisterWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}

void QRegisterWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QRegisterWidget::paintEvent(QPaintEvent *event)
{
    // A frameless window paints its style-sheet background itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
