/*
 * Resets an account password in four hint fields (account, code, new password, repeat). The code
 * button calls requestCode. Save first needs checkInput to pass, then calls awaitReply and sends
 * the typed account, new password and code to m_pBrennick's save_new_account_pwd with
 * kSavePasswordFlag. The fields are read through userText, so a hint is never sent, and close only
 * hides the dialog.
 */
#include "qfindpasswordwidget.h"
#include "ui_qfindpasswordwidget.h"

#include "brennick.h"

QFindPasswordWidget::QFindPasswordWidget(QWidget *parent)
    : QAccountDialog(parent), ui(std::make_unique<Ui::QFindPasswordWidget>())
{
    ui->setupUi(this);
    setUpFields({ui->lineEdit_account, ui->lineEdit_code, ui->lineEdit_pwd, ui->lineEdit_pwd_again},
                6, accountform::kPasswordResetCodeType);
}

QFindPasswordWidget::~QFindPasswordWidget() = default;

void QFindPasswordWidget::on_pushButton_code_clicked()
{
    requestCode();
}

void QFindPasswordWidget::on_pushButton_save_pwd_clicked()
{
    if (!checkInput())
        return;
    awaitReply(accountform::kSavePasswordFlag);
    m_pBrennick->save_new_account_pwd(ui->lineEdit_account->userText(),
                                      ui->lineEdit_pwd->userText(), ui->lineEdit_code->userText(),
                                      accountform::kSavePasswordFlag);
}

void QFindPasswordWidget::on_pushButton_close_clicked()
{
    hide();
}
