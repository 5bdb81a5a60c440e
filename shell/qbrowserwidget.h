#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "windowframe.h"

#include <memory>

class QMouseEvent;
class QNetworkCookie;
class QPaintEvent;
class QWebEngineCookieStore;

namespace Ui {
class QBrowserWidget;
}

// The embedded platform login: opens the platform's login page for a type
// (0 QQ, 1 WeChat, other the account page) and reports the first "RodIv"
// cookie of each opening as "RodIv=<value>".
//
// The web view runs on the program's web profile (QLoadAllUrlClass), whose
// cookie store is watched from an opening until the first "RodIv" cookie.
// Every opening deletes the store's cookies first, so a cookie of an earlier
// sign-in is reported again only when the page sets it anew. A frameless tool
// window, dragged by its top 30 pixels; the close button only hides it.
class QBrowserWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QBrowserWidget(QWidget *parent = nullptr);
    ~QBrowserWidget() override;

    // Deletes the store's cookies, turns the watch on for a type of 0 or more
    // and loads the login page of the type, its "clienttime" the current time
    // in seconds since 1970 (UTC).
    void openLoginPage(const int &type);

    // The login page address of a type for a client time: the QQ (0) and
    // WeChat (1) page with the time in place of %1, the account page for any
    // other type. The addresses are taken from the settings at construction.
    QString loginPageAddress(int type, quint64 clientTime) const;

    // The type of the last opening while the watch is on; -1 before the first
    // opening and after a report.
    int loginType() const { return m_loginType; }

signals:
    void sigBrowserCookie(const QString &cookie);

public slots:
    // Watches the cookie store: reports the first "RodIv" cookie (exact name)
    // while the watch is on, then ends the watch.
    void SlotCookieAdded(const QNetworkCookie &cookie);

private slots:
    void on_pushButton_close_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::QBrowserWidget> ui;
    tessiva::WindowDrag m_drag;
    int m_loginType = -1; // 0 or more: the watch is on
    QWebEngineCookieStore *m_cookieStore = nullptr; // of the view's profile
    QString m_weChatAddress; // with %1 for the client time
    QString m_qqAddress; // with %1 for the client time
    QString m_accountAddress;
};
