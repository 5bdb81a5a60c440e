#include "qprompter.h"

namespace tessiva {
namespace {

class MessageBoxBackend final : public PromptBackend
{
public:
    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::information(parent, title, text);
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::warning(parent, title, text);
    }
    QMessageBox::StandardButton question(QWidget *parent, const QString &title,
                                         const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        return QMessageBox::question(parent, title, text, buttons, defaultButton);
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
