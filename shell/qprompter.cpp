#include "qprompter.h"

namespace tessiva {
namespace {

// A box's text often carries a server's message: it is shown as plain text,
// never as markup.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

class MessageBoxBackend final : public PromptBackend
{
public:
    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        showBox(QMessageBox::Information, parent, title, text, QMessageBox::Ok,
                QMessageBox::NoButton);
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        showBox(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    }
    QMessageBox::StandardButton question(QWidget *parent, const QString &title,
                                         const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        return showBox(QMessageBox::Question, parent, title, text, buttons, defaultButton);
    }
};

MessageBoxBackend g_messageBoxes;
PromptBackend *g_backend = nullptr;

PromptBackend *current()
{
    return g_backend ? g_backend : &g_messageBoxes;
}

} // namespace

void Prompter::information(QWidget *parent, const QString &title, const QString &text)
{
    current()->information(parent, title, text);
}

void Prompter::warning(QWidget *parent, const QString &title, const QString &text)
{
    current()->warning(parent, title, text);
}

QMessageBox::StandardButton Prompter::question(QWidget *parent, const QString &title,
                                               const QString &text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    return current()->question(parent, title, text, buttons, defaultButton);
}

void Prompter::setBackend(PromptBackend *backend)
{
    g_backend = backend;
}

PromptBackend *Prompter::backend()
{
    return current();
}

} // namespace tessiva
