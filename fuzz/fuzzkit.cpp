/*
 * Sets up what every fuzz target shares: a temporary configuration folder named in the
 * environment, the offscreen platform unless one is already set, silenced Qt debug and warning
 * messages, and one application object. It also cuts an input into texts at zero bytes and aborts
 * with the percent-encoded input when a property fails.
 */
#include "fuzzkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzzkit {

void init(int *argc, char ***argv, bool widgets)
{
    // Static, so the folder lives for the whole run.
    static QTemporaryDir config(QDir::tempPath() + QStringLiteral("/tessiva-fuzz-XXXXXX"));
    qputenv("TESSIVA_CONFIG_DIR", config.path().toUtf8());
    qputenv("TESSIVA_SETTINGS", (config.path() + QStringLiteral("/tessiva.ini")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own messages would drown libFuzzer's.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    if (widgets)
        new QApplication(*argc, *argv);
    else
        new QCoreApplication(*argc, *argv);
}

QList<QByteArray> texts(const uint8_t *data, size_t size)
{
    // With no zero byte the input is one text; n zero bytes give n + 1 texts, which may be empty.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)).split('\0');
}

void fail(const char *what, const QByteArray &input)
{
    fprintf(stderr, "property failed: %s\ninput: %s\n", what,
            input.toPercentEncoding().constData());
    // The abort makes libFuzzer treat the run as a crash and keep the input.
    abort();
}

} // namespace fuzzkit

// Leaks of the system libraries that the widgets load (fonts) are not ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
