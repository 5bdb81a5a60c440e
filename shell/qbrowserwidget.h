#pragma once

#include <QWidget>

// The embedded platform login: opens the platform's login page for a type
// (0 QQ, 1 WeChat, other the account page) and reports the first "RodIv"
// cookie of each opening as "RodIv=<value>".
class QBrowserWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QBrowserWidget(QWidget *parent = nullptr);
    ~QBrowserWidget() override;

    void openLoginPage(const int &type);

signals:
    void sigBrowserCookie(const QString &cookie);
};
