#pragma once

#include "accountform.h"
#include "windowframe.h"

#include <QString>
#include <QWidget>

class Brennick;
class QCustomLineEdit;
class QJsonAssist;
class QMiddleDataClass;
class QMouseEvent;
class QPaintEvent;
class QTimer;

// What the registration dialog and the password-reset dialog have in common:
// a frameless tool window with a mobile number, a verification code and a
// password given twice; one request at a time whose reply is polled and shown.
class QAccountDialog : public QWidget
{
    Q_OBJECT
public:
    ~QAccountDialog() override;

    // The flag of the request awaited, accountform::kIdleFlag when none.
    int requestFlag() const { return m_requestFlag; }

public slots:
    // One poll of the awaited reply.
    void SlotTimerEvent();

protected:
    struct Fields
    {
        QCustomLineEdit *account;
        QCustomLineEdit *code;
        QCustomLineEdit *password;
        QCustomLineEdit *passwordAgain;
    };

    explicit QAccountDialog(QWidget *parent = nullptr);

    // Called by the subclass once its form is built: the four fields with the
    // first of their four consecutive kinds, and the code type of the service.
    void setUpFields(const Fields &fields, int firstKind, int codeType);

    // Asks the service for a verification code for the number in the field.
    void requestCode();
    // Checks the fields and shows the first failure; true when all pass.
    bool checkInput();
    // Starts polling for the reply of flag.
    void awaitReply(int flag);
    // The reply is in; the subclass may log it before it is shown.
    virtual void replyArrived(const QString &reply);

    const Fields &fields() const { return m_fields; }
    Brennick *m_pBrennick = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Fields m_fields {};
    int m_codeType = 0;
    tessiva::WindowDrag m_drag;
    QTimer *m_pTimer = nullptr;
    int m_requestFlag = accountform::kIdleFlag;
};
