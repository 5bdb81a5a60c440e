#pragma once

#include <QLineEdit>
#include <QString>

class QDropEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

// A line edit that shows a hint as its own grey text until the user enters the
// field, and hides password input only once the hint is gone.
//
// While the hint shows, text() is the hint; userText() is what the user typed,
// empty while the hint shows. Forms read userText().
class QCustomLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit QCustomLineEdit(QWidget *parent = nullptr);

    // Kinds: 0 account, 2/6 mobile number, 3/7 verification code, 4/8 password,
    // 5/9 repeated password, 10 room number, 11 short verification code;
    // -1 (the start) and any other kind show no hint.
    void setKind(const int &kind);
    int kind() const { return m_kind; }

    // The hint of the current kind ("" for a kind without a hint).
    QString hintText() const;
    // True while the hint is shown as the field's text.
    bool isHintShown() const { return m_hintShown; }
    // The text the user entered; empty while the hint shows.
    QString userText() const;

    void showHint();
    void clearHint();
    void setHintStyle();
    void setInputStyle();

    static bool isPasswordKind(int kind);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Typing, pasting or dropping into a field that shows its hint replaces
    // the hint rather than editing it.
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onTextChanged();

    int m_kind = -1;
    QString m_hints[8];
    bool m_hintShown = false;
    bool m_settingHint = false;
};
