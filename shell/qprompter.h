#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tessiva {

// What shows the program's message boxes. The program uses real boxes; tests
// install a backend that records each box and answers it at once.
class PromptBackend
{
public:
    virtual ~PromptBackend() = default;
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual QMessageBox::StandardButton question(QWidget *parent, const QString &title,
                                                 const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
};

// Every message box of the program goes through here.
class Prompter
{
public:
    static void information(QWidget *parent, const QString &title, const QString &text);
    static void warning(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton
    question(QWidget *parent, const QString &title, const QString &text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Replaces the backend (not owned); nullptr restores the real boxes.
    static void setBackend(PromptBackend *backend);
    static PromptBackend *backend();
};

} // namespace tessiva
