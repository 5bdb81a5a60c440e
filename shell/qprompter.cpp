/*
 * Routes every Prompter call to one PromptBackend: the one set with setBackend(), or a built-in
 * backend that shows QPromptBox boxes when none is set. information() and warning() show a box
 * whose only button is Ok and ignore its answer. question() passes its buttons and default on and
 * returns whatever QPromptBox::ask() gives.
 */
#include "qprompter.h"

#include "qpromptbox.h"

namespace tessiva {
namespace {

// The real boxes: the program's own dark box, over the window it belongs to
// (the parent's, or the active window when none is given).
class MessageBoxBackend final : public PromptBackend
{
public:
    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        // No default is passed; with Ok as the only button, the box makes Ok the default itself.
        QPromptBox::ask(QPromptBox::Information, parent, title, text, QMessageBox::Ok,
                        QMessageBox::NoButton);
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        QPromptBox::ask(QPromptBox::Warning, parent, title, text, QMessageBox::Ok,
                        QMessageBox::NoButton);
    }
    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        // An empty button set becomes Ok inside QPromptBox.
        return QPromptBox::ask(QPromptBox::Question, parent, title, text, buttons, defaultButton);
    }
};

// Lives for the whole program, so current() can always fall back to it.
MessageBoxBackend g_messageBoxes;
// Not owned: setBackend() only stores the pointer, so the caller must keep the backend alive while
// it is set.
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
    // Gives the built-in backend when none is set, so it never returns null.
    return current();
}

} // namespace tessiva
