/*
 * Helpers for widget and web-view tests. RecordingPrompter installs itself as the Prompter backend
 * for its lifetime and records each box, answering questions from a queue. The rest take
 * screenshots on demand, point HOME at a temporary folder, read list rows, run page scripts
 * synchronously and set up the environment before the application object exists.
 */
#include "guikit.h"

#include <QDir>
#include <QListWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace testkit {

QString saveScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TESSIVA_SCREENSHOT_DIR");
    if (dir.isEmpty() || !widget)
        return QString();
    QDir().mkpath(dir);
    // A hidden widget is shown, and events are processed so it lays out and paints before grab().
    if (!widget->isVisible())
        widget->show();
    QApplication::processEvents();
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget->grab().save(file, "PNG") ? file : QString();
}

RecordingPrompter::RecordingPrompter()
{
    tessiva::Prompter::setBackend(this);
}

// Clears the backend so the prompter never calls into a destroyed object.
RecordingPrompter::~RecordingPrompter()
{
    tessiva::Prompter::setBackend(nullptr);
}

QStringList RecordingPrompter::texts() const
{
    QStringList all;
    for (const Box &b : boxes)
        all << b.text;
    return all;
}

void RecordingPrompter::information(QWidget *, const QString &title, const QString &text)
{
    boxes.append({QStringLiteral("information"), title, text});
    emit shown();
}

void RecordingPrompter::warning(QWidget *, const QString &title, const QString &text)
{
    boxes.append({QStringLiteral("warning"), title, text});
    emit shown();
}

QMessageBox::StandardButton RecordingPrompter::question(QWidget *, const QString &title,
                                                        const QString &text,
                                                        QMessageBox::StandardButtons,
                                                        QMessageBox::StandardButton)
{
    boxes.append({QStringLiteral("question"), title, text});
    emit shown();
    // Answers are used front first. The buttons and default button passed in are ignored.
    return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
}

bool useTemporaryHome(const QString &path)
{
    if (path.isEmpty())
        return false;
    qputenv("HOME", path.toUtf8());
    // With these unset, XDG lookups fall back to folders under the new HOME.
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qunsetenv(variable);
    return true;
}

QStringList rowTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QVariant runScript(QWebEngineView *view, const QString &script, int timeoutMs)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    // qWaitFor runs the event loop, which delivers the callback. The result is an invalid value on
    // time-out.
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        return QVariant();
    return result;
}

void prepareGuiApplication()
{
    // The web engine's sandbox cannot run under root (a container's user):
    // web views in tests go without it, however the test was started.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace testkit
