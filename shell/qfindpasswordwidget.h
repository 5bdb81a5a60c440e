#pragma once

#include "accountform.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include "windowframe.h"

#include <memory>

namespace Ui {
class QFindPasswordWidget;
}

class Brennick;
class QJsonAssist;
class QMouseEvent;
class QPaintEvent;
class QTimer;

// Sets a new password for an existing account of the maker's account service
// from the mobile number, a verification code sent to it and the new password.
// The twin of QRegisterWidget: the same form, check and polling (see
// accountform.h); it writes no log line.
class QFindPasswordWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QFindPasswordWidget(QWidget *parent = nullptr);
    ~QFindPasswordWidget() override;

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
    void on_pushButton_save_pwd_clicked();
    void on_pushButton_close_clicked();

private:
    bool checkInput();

    std::unique_ptr<Ui::QFindPasswordWidget> ui;
    tessiva::WindowDrag m_drag;
    QTimer *m_pTimer = nullptr;
    int m_requestFlag = accountform::kIdleFlag;
    Brennick *m_pBrennick = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
};
