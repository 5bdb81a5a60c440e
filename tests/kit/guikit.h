#pragma once

#include "qprompter.h"

#include <QApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QtTest>

class QListWidget;
class QWebEngineView;
class QWidget;

namespace testkit {

// Saves a picture of the widget as <TESSIVA_SCREENSHOT_DIR>/<name>.png when
// that variable is set; does nothing otherwise. Returns the file written, or
// an empty text.
QString saveScreenshot(QWidget *widget, const QString &name);

// A prompter double: records every box and answers questions from a queue
// (Yes when the queue is empty). Installed while it lives.
class RecordingPrompter : public QObject, public tessiva::PromptBackend
{
    Q_OBJECT
public:
    struct Box
    {
        QString kind; // "information", "warning" or "question"
        QString title;
        QString text;
    };

    RecordingPrompter();
    ~RecordingPrompter() override;

    QList<Box> boxes;
    QList<QMessageBox::StandardButton> answers;

    // The texts of the boxes shown so far.
    QStringList texts() const;

    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    QMessageBox::StandardButton question(QWidget *parent, const QString &title,
                                         const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;

signals:
    void shown();
};

// Call before the application object of a test that may show a web view:
// switches the web engine's sandbox off unless QTWEBENGINE_DISABLE_SANDBOX is
// set.
void prepareGuiApplication();

// Points HOME at a temporary folder (and forgets the XDG folders) so that
// whatever the web engine might keep lands there, never in the user's home.
bool useTemporaryHome(const QString &path);

// Runs a script in the view's page and gives its result; an invalid value when
// none came within timeoutMs.
QVariant runScript(QWebEngineView *view, const QString &script, int timeoutMs = 15000);

// The texts of a list widget's rows, in order.
QStringList rowTexts(const QListWidget *list);

} // namespace testkit

// Test main for widget and web-view tests: shares the GL contexts (needed by
// the web engine) before the application object exists.
#define TESSIVA_GUI_TEST_MAIN(TestObject)                                                  \
    int main(int argc, char *argv[])                                                       \
    {                                                                                      \
        testkit::prepareGuiApplication();                                                  \
        QApplication app(argc, argv);                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                           \
        TestObject tc;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                         \
        return QTest::qExec(&tc, argc, argv);                                              \
    }
