#pragma once

#include "windowframe.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>

class QDialogButtonBox;
class QLabel;

// The program's own message box: a frameless dark window with its title in a
// title bar of its own, a drawn sign for the kind of message, the text and
// the standard buttons. It opens centred over the window it belongs to and
// stays above it.
class QPromptBox : public QDialog
{
    Q_OBJECT
public:
    enum Kind { Information, Warning, Question };

    // owner: the window the box belongs to; nullptr for none.
    QPromptBox(Kind kind, const QString &title, const QString &text,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
               QWidget *owner);
    ~QPromptBox() override;

    // Shows the box modally and gives the button that closed it (the escape
    // button of the set when it was closed with Escape).
    static QMessageBox::StandardButton ask(Kind kind, QWidget *parent, const QString &title,
                                           const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

    // The window a box for parent belongs to: parent's window while it shows,
    // else the active window of the program; nullptr when there is none.
    static QWidget *ownerFor(QWidget *parent);

    // A standard button's text without its keyboard mark: "是(&Y)" -> "是",
    // "&Yes" -> "Yes".
    static QString plainButtonText(const QString &text);

    QMessageBox::StandardButton answer() const { return m_answer; }
    QDialogButtonBox *buttonBox() const { return m_buttons; }
    QString titleText() const;
    QString messageText() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void reject() override;

private:
    QMessageBox::StandardButton escapeButton() const;

    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QMessageBox::StandardButtons m_standardButtons;
    QMessageBox::StandardButton m_answer = QMessageBox::NoButton;
    tessiva::WindowDrag m_drag;
};
