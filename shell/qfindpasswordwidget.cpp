#include "qfindpasswordwidget.h"
#include "ui_qfindpasswordwidget.h"

#include "brennick.h"
#include "qjsonassist.h"
#include "qprompter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

QFindPasswordWidget::QFindPasswordWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QFindPasswordWidget>()), m_drag(accountform::kDragBandHeight)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::Tool);

    m_pBrennick = Brennick::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();

    ui->lineEdit_account->setKind(6);
    ui->lineEdit_code->setKind(7);
    ui->lineEdit_pwd->setKind(8);
    ui->lineEdit_pwd_again->setKind(9);

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QFindPasswordWidget::SlotTimerEvent);
}

QFindPasswordWidget::~QFindPasswordWidget() = default;

void QFindPasswordWidget::on_pushButton_code_clicked()
{
    // A field that still shows its hint holds no number.
    const QString mobile = ui->lineEdit_account->userText();
    if (mobile.isEmpty())
        return;
    m_requestFlag = accountform::kCodeFlag;
    m_pTimer->start(accountform::kPollIntervalMs);
    m_pBrennick->GetCodeFromKv(mobile, accountform::kPasswordResetCodeType, accountform::kCodeFlag);
}

bool QFindPasswordWidget::checkInput()
{
    const QString error = accountform::inputError(
            ui->lineEdit_account->userText(), ui->lineEdit_code->userText(),
            ui->lineEdit_pwd->userText(), ui->lineEdit_pwd_again->userText());
    if (error.isEmpty())
        return true;
    tessiva::Prompter::information(this, QStringLiteral("提醒"), error);
    return false;
}

void QFindPasswordWidget::on_pushButton_save_pwd_clicked()
{
    if (!checkInput())
        return;
    m_requestFlag = accountform::kSavePasswordFlag;
    m_pTimer->start(accountform::kPollIntervalMs);
    m_pBrennick->save_new_account_pwd(ui->lineEdit_account->userText(),
                                      ui->lineEdit_pwd->userText(), ui->lineEdit_code->userText(),
                                      accountform::kSavePasswordFlag);
}

void QFindPasswordWidget::on_pushButton_close_clicked()
{
    hide();
}

void QFindPasswordWidget::SlotTimerEvent()
{
    if (m_requestFlag == accountform::kIdleFlag) {
        m_pTimer->stop();
        return;
    }
    const QString reply = m_pBrennick->GetKVWebRequestRes(m_requestFlag);
    if (reply.isEmpty())
        return; // pending
    m_pTimer->stop();
    if (accountform::isReplyFlag(m_requestFlag))
        tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                       accountform::replyText(m_pJsonAssist, reply, m_requestFlag));
    m_requestFlag = accountform::kIdleFlag;
}

void QFindPasswordWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QWidget::mousePressEvent(event);
}

void QFindPasswordWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}

void QFindPasswordWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QFindPasswordWidget::paintEvent(QPaintEvent *event)
{
    // A frameless window paints its style-sheet background itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
