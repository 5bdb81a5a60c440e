// Start-up: one copy of the program at a time, its log, JavaScript for the
// embedded pages, and the version window, which leads on to the login.
#include "brennick.h"
#include "qappversionwidget.h"
#include "qloginwidget.h"
#include "qttranslation.h"
#include "singleinstance.h"
#include "startup.h"

#include <QApplication>
#include <QWebEngineSettings>

namespace {
constexpr int kWarnLog = 0;
constexpr int kInfoLog = 1;

void setJavaScriptEnabled(bool enabled)
{
    QWebEngineSettings::globalSettings()->setAttribute(QWebEngineSettings::JavascriptEnabled,
                                                       enabled);
}
} // namespace

int main(int argc, char *argv[])
{
    const bool sandboxOff = tessiva::startup::switchOffSandboxUnderRoot();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessiva"));
    tessiva::installQtTranslation();

    // A second copy leaves at once, without a word.
    if (tessiva::anotherInstanceRuns())
        return 0;

    Brennick *brennick = Brennick::getInstance();
    brennick->writeLogData(QStringLiteral("main run"), kInfoLog);
    if (sandboxOff)
        brennick->writeLogData(tessiva::startup::sandboxOffWarning(), kWarnLog);
    setJavaScriptEnabled(true);
    {
        QAppVersionWidget versionWidget;
        // A signal (kill, Ctrl-C, a closed terminal) takes the exit's own
        // path: companions stopped, event loop left, "main end" logged.
        const tessiva::startup::ExitSignals exitSignals([&versionWidget] {
            if (QLoginWidget *login = versionWidget.loginWidget())
                login->SlotMainFormExit();
            else
                QCoreApplication::quit();
        });
        versionWidget.show();
        app.exec();
        setJavaScriptEnabled(false);
        brennick->writeLogData(QStringLiteral("main end\r\n"), kInfoLog);
    }
    return 0;
}
