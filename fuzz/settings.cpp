// The robot settings document as the server gives it back: read into its four
// sections, each applied to its page (basic robot, abuse-keyword monitor,
// automatic speech; the sound board's section as a kept section). A document
// read back in must give the same text again.
#include "fuzzkit.h"
#include "qjsonassist.h"
#include "qspraymonitoringwidget.h"
#include "qtbasicrobotwidget.h"
#include "qtrobotautospeakwidget.h"
#include "robotsection.h"

#include <QString>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzkit::init(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString basic, monitor, speech, soundBoard;
    QJsonAssist::getInstance()->parseRobotConfig(QString::fromUtf8(bytes), basic, monitor, speech,
                                                 soundBoard);

    // The pages live on (making them costs more than the rest); only their
    // lists would carry over from one input to the next.
    static QtBasicRobotWidget *const basicPage = new QtBasicRobotWidget;
    static QSprayMonitoringWidget *const monitorPage = QSprayMonitoringWidget::getInstance();
    static QtRobotAutoSpeakWidget *const speechPage = new QtRobotAutoSpeakWidget;
    monitorPage->listWidget->clear();
    speechPage->listWidget->clear();
    tessiva::RobotSection soundSection;

    const auto apply = [&soundSection](const QString &b, const QString &m, const QString &s,
                                       const QString &e) {
        basicPage->setConfig(b);
        monitorPage->setSprayMonitorConfig(m);
        speechPage->setAutoSpeakConfig(s);
        soundSection.setText(e);
    };
    const auto texts = [&soundSection] {
        return QStringList {basicPage->getConfig(), monitorPage->getSprayMonitorConfig(),
                            speechPage->getAutoSpeakConfig(), soundSection.text()};
    };
    apply(basic, monitor, speech, soundBoard);
    const QStringList once = texts();
    apply(once.at(0), once.at(1), once.at(2), once.at(3));
    FUZZ_CHECK(texts() == once, bytes);
    return 0;
}
