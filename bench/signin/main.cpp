// Sign-in to filled panels: from the click on the login window's sign-in
// button until the main window shows the platform user (account panel) and the
// bound room with its star tags (room panel), against the devserver on
// loopback. Five runs with an empty picture cache; prints the median and the
// slowest step of the session chain.
//
//   xvfb-run -a build/bin/bench_signin
#include "demodata.h"
#include "devserver.h"
#include "makerservice.h"
#include "qanchorstartagwidget.h"
#include "qcustomlineedit.h"
#include "qloginwidget.h"
#include "qtessivaassistant.h"
#include "sharedtables.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Times, over five runs against a devserver started in this process on loopback, the path from a
// click on the login window's sign-in button to a main window whose account and room panels are
// filled. main points the program at that devserver, gives the demo account a cookie and a bound
// room, then empties the picture folders before each call to runOnce. runOnce polls the main
// window's request flag and charges the time between flag changes to the step that was running, so
// each Run holds a total and per-step times. The runs are sorted by total, and the median run's
// steps are printed in chain order with the slowest one named.
constexpr int kRuns = 5;
constexpr int kRunTimeoutMs = 30000;
// The poll interval sets how finely step boundaries are seen: a flag that comes and goes between
// two polls is never charged, and its time goes to a neighbouring step.
constexpr int kObserveMs = 1;
constexpr qint64 kGoalMs = 2000;

// Keys are request flags, plus -2 for the time before the main window exists, which runOnce
// charges to the maker sign-in.
const QMap<int, QString> &stepNames()
{
    static const QMap<int, QString> names {
            {-2, QStringLiteral("maker sign-in")},
            {QTessivaAssistant::kUserConfigFlag, QStringLiteral("robot settings")},
            {QTessivaAssistant::kRodIvodUserFlag, QStringLiteral("platform user")},
            {QTessivaAssistant::kUserImagesFlag, QStringLiteral("user pictures")},
            {QTessivaAssistant::kAnchorInfoFlag, QStringLiteral("room and anchor")},
            {QTessivaAssistant::kAnchorImagesFlag, QStringLiteral("anchor pictures")},
            {QTessivaAssistant::kStarTagsFlag, QStringLiteral("star tags")},
    };
    return names;
}

struct Run
{
    bool done = false;
    qint64 totalMs = 0;
    // A step the flag returns to adds each of its stays to the same entry.
    QMap<int, qint64> stepMs; // step -> time spent in it
};

// Removing and recreating each folder makes every run fetch its pictures again rather than read
// them from the previous run.
void emptyPictureCache(const QString &configDir)
{
    for (const QString &folder :
         {tessiva::RichLevelImgDir, tessiva::StarIconImgDir, tessiva::UserLogoImgDir}) {
        QDir dir(configDir + folder);
        dir.removeRecursively();
        QDir().mkpath(dir.path());
    }
}

Run runOnce()
{
    Run run;
    QLoginWidget login;
    login.show();
    auto *account = login.findChild<QCustomLineEdit *>(QStringLiteral("lineEdit_account"));
    auto *password = login.findChild<QLineEdit *>(QStringLiteral("lineEdit_pwd"));
    auto *button = login.findChild<QPushButton *>(QStringLiteral("pushButton_login"));
    // Without these widgets the run comes back with done false, and main stops with its timeout
    // message and exit code 1.
    if (!account || !password || !button)
        return run;
    account->clearHint();
    account->setText(QString::fromLatin1(devserver::demo::kMobile));
    password->setText(QString::fromLatin1(devserver::demo::kPassword));

    QEventLoop loop;
    QElapsedTimer clock;
    int step = -2; // until the main window exists
    qint64 stepStart = 0;
    QTimer observer;
    observer.setInterval(kObserveMs);
    QObject::connect(&observer, &QTimer::timeout, [&] {
        QTessivaAssistant *w = login.mainWindow();
        const int now = w ? w->requestFlag() : -2;
        if (now != step) {
            const qint64 t = clock.elapsed();
            // The time since the last change goes to the step that just ended. Example: the flag
            // moves from the platform user step to the user pictures step at 740 ms after a change
            // at 600 ms, so 140 ms is added to the platform user entry.
            run.stepMs[step] += t - stepStart;
            step = now;
            stepStart = t;
        }
        // Done once no request is pending, both stacked widgets show their second page and the
        // star tag widget holds at least one label.
        if (w && w->requestFlag() == QTessivaAssistant::kNoRequest
            && w->stackedWidget_log->currentIndex() == 1 && w->stackedWidget_2->currentIndex() == 1
            && !w->widget_zhubo_tag->tagLabels().isEmpty()) {
            run.done = true;
            run.totalMs = clock.elapsed();
            loop.quit();
        }
    });
    // If this fires first, the loop ends with done still false.
    QTimer::singleShot(kRunTimeoutMs, &loop, &QEventLoop::quit);
    clock.start();
    // The clock starts before the click, so the work the click does before returning is counted in
    // the total.
    button->click();
    observer.start();
    loop.exec();
    // Time charged to kNoRequest, spent between requests, stays out of the step figures.
    run.stepMs.remove(QTessivaAssistant::kNoRequest);
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    QTemporaryDir config;
    if (!home.isValid() || !config.isValid())
        return 1;
    // Everything the program and its web engine keep lands in temporary
    // folders.
    qputenv("HOME", home.path().toUtf8());
    qputenv("TESSIVA_CONFIG_DIR", config.path().toUtf8());
    qputenv("TESSIVA_SETTINGS", (config.path() + QStringLiteral("/tessiva.ini")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QDir().mkpath(config.path() + QStringLiteral("/log"));

    // Qt WebEngine needs this attribute set before the application object is built.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessiva"));

    devserver::DevServer server;
    QString error;
    if (!server.start(devserver::DevServer::Ports::Ephemeral, &error)) {
        std::fprintf(stderr, "bench_signin: devserver: %s\n", qPrintable(error));
        return 1;
    }
    server.applyToEnvironment();
    // The account keeps the demo anchor's platform cookie and is bound to
    // the demo room: every step of the chain runs.
    devserver::MakerService::Account *demo
            = server.maker()->account(QString::fromLatin1(devserver::demo::kMobile));
    QString cookie = QString::fromLatin1(devserver::demo::kCookie);
    demo->cookie = cookie.replace(QLatin1String("&"), QLatin1String("&amp;"));
    demo->roomId = QString::fromLatin1(devserver::demo::kRoomId);

    std::printf("sign-in to filled panels, devserver on loopback, %d runs, empty picture cache\n",
                kRuns);
    QList<Run> runs;
    for (int i = 0; i < kRuns; ++i) {
        emptyPictureCache(config.path());
        const Run run = runOnce();
        if (!run.done) {
            std::printf("run %d: panels not filled within %d ms\n", i + 1, kRunTimeoutMs);
            return 1;
        }
        std::printf("run %d: %lld ms\n", i + 1, static_cast<long long>(run.totalMs));
        runs << run;
    }

    std::sort(runs.begin(), runs.end(),
              [](const Run &a, const Run &b) { return a.totalMs < b.totalMs; });
    // With five runs sorted by total, index 2 is the third, the median.
    const Run &median = runs.at(kRuns / 2);
    std::printf("median: %lld ms (goal under %lld ms: %s)\n",
                static_cast<long long>(median.totalMs), static_cast<long long>(kGoalMs),
                median.totalMs < kGoalMs ? "met" : "missed");

    std::printf("steps of the median run:\n");
    int slowest = -2;
    // In the chain's order.
    const QList<int> order {-2,
                            QTessivaAssistant::kUserConfigFlag,
                            QTessivaAssistant::kRodIvodUserFlag,
                            QTessivaAssistant::kUserImagesFlag,
                            QTessivaAssistant::kAnchorInfoFlag,
                            QTessivaAssistant::kAnchorImagesFlag,
                            QTessivaAssistant::kStarTagsFlag};
    for (int step : order) {
        std::printf("  %-16s %5lld ms\n", qPrintable(stepNames().value(step)),
                    static_cast<long long>(median.stepMs.value(step)));
        // The -1 default lets the first listed step win even with 0 ms if -2 has no entry; the
        // strict comparison keeps the earlier step on a tie.
        if (median.stepMs.value(step) > median.stepMs.value(slowest, -1))
            slowest = step;
    }
    std::printf("slowest step: %s (%lld ms)\n", qPrintable(stepNames().value(slowest)),
                static_cast<long long>(median.stepMs.value(slowest)));
    return 0;
}
