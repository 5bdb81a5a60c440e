#pragma once

#include "accountform.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include "windowframe.h"

#include <memory>

namespace Ui {
class QRegisterWidget;
}

class Brennick;
class QJsonAssist;
class QMiddleDataClass;
class QMouseEvent;
class QPaintEvent;
class QTimer;

// Creates an account on the maker's account service from a mobile number, a
// verification code sent to it and a password. It shows the service's answer
// and leaves signing in to the login window.
class QRegisterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QRegisterWidget(QWidget *parent = nullptr);
    ~QRegisterWidget() override;

    // The flag of the request awaited, accountform::kIdleFlag when none.
    int requestFlag() const { return m_requestFlag; }

public slots:
    // One poll of the awaited reply.
    void SlotTimerEvent();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void on_pushButton_code_clicked();
    void on_pushButton_register_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_back_login_clicked();

private:
    bool checkInput();

    std::unique_ptr<Ui::QRegisterWidget> ui;
    tessiva::WindowDrag m_drag;
    QTimer *m_pTimer = nullptr;
    int m_requestFlag = accountform::kIdleFlag;
    QMiddleDataClass *m_pMiddleData = nullptr;
    Brennick *m_pBrennick = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
};
