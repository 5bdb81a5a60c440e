#pragma once

#include "qaccountdialog.h"

#include <memory>

namespace Ui {
class QRegisterWidget;
}

// Creates an account on the maker's account service from a mobile number, a
// verification code sent to it and a password. It shows the service's answer
// and leaves signing in to the login window.
class QRegisterWidget : public QAccountDialog
{
    Q_OBJECT
public:
    explicit QRegisterWidget(QWidget *parent = nullptr);
    ~QRegisterWidget() override;

protected:
    void replyArrived(const QString &reply) override;

private slots:
    void on_pushButton_code_clicked();
    void on_pushButton_register_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_back_login_clicked();

private:
    std::unique_ptr<Ui::QRegisterWidget> ui;
};
