#pragma once

#include <QPushButton>

class QEvent;

// A push button that shows the pointing hand while the mouse is over it. Its
// look comes from the style sheets of the forms.
class QtCustomPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QtCustomPushButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
