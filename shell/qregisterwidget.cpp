/*
 * Registration form built on QAccountDialog. The constructor hands the four fields to
 * setUpFields(); the code button calls requestCode(); the register button checks the input, calls
 * awaitReply() with the register flag, then sends the account, password and code texts to
 * m_pBrennick.
 */
#include "qregisterwidget.h"
#include "ui_qregisterwidget.h"

#include "brennick.h"
#include "qmiddledataclass.h"

QRegisterWidget::QRegisterWidget(QWidget *parent)
    : QAccountDialog(parent), ui(std::make_unique<Ui::QRegisterWidget>())
{
    ui->setupUi(this);
    setUpFields({ui->lineEdit_account, ui->lineEdit_code, ui->lineEdit_pwd, ui->lineEdit_pwd_again},
                2, accountform::kRegistrationCodeType);
}

QRegisterWidget::~QRegisterWidget() = default;

void QRegisterWidget::on_pushButton_code_clicked()
{
    requestCode();
}

void QRegisterWidget::on_pushButton_register_clicked()
{
    // Nothing is sent when checkInput() fails.
    if (!checkInput())
        return;
    awaitReply(accountform::kRegisterFlag);
    m_pBrennick->RegisterAccount(ui->lineEdit_account->userText(), ui->lineEdit_pwd->userText(),
                                 ui->lineEdit_code->userText(), accountform::kRegisterFlag);
}

void QRegisterWidget::on_pushButton_close_clicked()
{
    // Both close and back-to-login only hide the form; it is not deleted.
    hide();
}

void QRegisterWidget::on_pushButton_back_login_clicked()
{
    hide();
}

void QRegisterWidget::replyArrived(const QString &reply)
{
    // Every reply is logged, the code reply too; the service may echo the
    // account's credentials, which never stand in the log in clear.
    m_pMiddleData->writeLogData(
            QStringLiteral("账号注册结果：%1").arg(accountform::maskedReply(reply)), 1);
}
