#pragma once

#include "qaccountdialog.h"

#include <memory>

namespace Ui {
class QFindPasswordWidget;
}

// Sets a new password for an existing account of the maker's account service
// from the mobile number, a verification code sent to it and the new password.
// The twin of QRegisterWidget; it writes no log line.
class QFindPasswordWidget : public QAccountDialog
{
    Q_OBJECT
public:
    explicit QFindPasswordWidget(QWidget *parent = nullptr);
    ~QFindPasswordWidget() override;

private slots:
    void on_pushButton_code_clicked();
    void on_pushButton_save_pwd_clicked();
    void on_pushButton_close_clicked();

private:
    std::unique_ptr<Ui::QFindPasswordWidget> ui;
};
