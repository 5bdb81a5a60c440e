#pragma once

#include <QWidget>

#include <memory>

class QPaintEvent;

namespace Ui {
class QLoginChooseWidget;
}

// The popup that asks how to sign in to the platform: QQ (0), WeChat (1) or a
// platform account (2). A frameless tool window of its owner (the main
// window), 133 by 84 pixels; it stays up after a choice until the receiver of
// sigLoginType or a click on the owner hides it.
class QLoginChooseWidget : public QWidget
{
    Q_OBJECT
public:
    // The choices sigLoginType reports.
    enum LoginType { QQLogin = 0, WeChatLogin = 1, AccountLogin = 2 };

    explicit QLoginChooseWidget(QWidget *parent = nullptr);
    ~QLoginChooseWidget() override;

signals:
    void sigLoginType(const int &type);

public slots:
    // Hides the popup when it is visible.
    void SlotParentMouseClick();

private slots:
    void on_pushButton_qq_clicked();
    void on_pushButton_wx_clicked();
    void on_pushButton_user_account_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::QLoginChooseWidget> ui;
};
