/*
 * Checks how Settings resolves each named value: an environment override beats an INI value, and
 * an INI value beats a built-in loopback default. Each slot builds its own testkit::TestConfig,
 * whose directory and settings file are the ones Settings reports. It then sets or clears INI
 * values and overrides before calling a Settings function. Other slots cover the HTTP timeout's
 * fallback for unusable values, lookup of an unknown name, and how companion executable names and
 * paths are derived.
 */
#include "companions.h"
#include "settings.h"
#include "testkit.h"

#include <QtTest>

using tessiva::Settings;

class TstSettings : public QObject
{
    Q_OBJECT
private slots:
    void strengthOrder_data();
    void strengthOrder();
    void everyOriginDefaultsToLoopback();
    void configDirAndSettingsFile();
    void timeoutFallsBackOnBadValues_data();
    void timeoutFallsBackOnBadValues();
    void unknownNameIsEmpty();
    void companionNames_data();
    void companionNames();
};

void TstSettings::strengthOrder_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("expected");
    // A null QString in a column means nothing is written, so this row gets the built-in default.
    QTest::newRow("default") << QString() << QString() << "http://127.0.0.1:18081";
    QTest::newRow("ini over default") << "http://10.0.0.5:81" << QString() << "http://10.0.0.5:81";
    QTest::newRow("environment over ini") << "http://10.0.0.5:81"
                                          << "http://127.0.0.1:9"
                                          << "http://127.0.0.1:9";
    QTest::newRow("environment alone") << QString() << "http://127.0.0.1:9/"
                                       << "http://127.0.0.1:9";
}

void TstSettings::strengthOrder()
{
    QFETCH(QString, ini);
    QFETCH(QString, env);
    QFETCH(QString, expected);
    testkit::TestConfig config;
    // Clears any MAKER_WEB override the test configuration may carry, so rows without an
    // environment value fall through to the INI value or the default.
    config.clearOverride(QStringLiteral("MAKER_WEB"));
    if (!ini.isEmpty())
        config.setIniValue(QStringLiteral("MAKER_WEB"), ini);
    if (!env.isEmpty())
        config.setOverride(QStringLiteral("MAKER_WEB"), env);
    QCOMPARE(Settings::makerWeb(), expected);
}

void TstSettings::everyOriginDefaultsToLoopback()
{
    testkit::TestConfig config;
    // Every origin must be a distinct loopback URL, so no default leaves the machine and no two
    // services default to the same address.
    const QStringList origins
            = {Settings::makerWeb(),      Settings::makerApi(),        Settings::dataStore(),
               Settings::platformWeb(),   Settings::platformService(), Settings::socketScheduler(),
               Settings::platformLogin(), Settings::soundServer(),
               Settings::heartbeat()};
    QSet<QString> seen;
    for (const QString &o : origins) {
        QVERIFY2(o.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(o));
        QVERIFY2(!seen.contains(o), qPrintable(o + " is used twice"));
        seen.insert(o);
    }
    QCOMPARE(Settings::relayHost(), QStringLiteral("127.0.0.1"));
    QVERIFY(Settings::relayPort() > 0);
    // 30000 ms is the default, and also the fallback value in timeoutFallsBackOnBadValues.
    QCOMPARE(Settings::httpTimeoutMs(), 30000);
}

void TstSettings::configDirAndSettingsFile()
{
    testkit::TestConfig config;
    QCOMPARE(Settings::configDir(), config.configDir());
    QCOMPARE(Settings::settingsFile(), config.settingsFile());

    // The configuration location may also come from the INI file.
    config.clearOverride(QStringLiteral("CONFIG_DIR"));
    // Clearing the CONFIG_DIR override lets the INI value take effect, following the same strength
    // order as MAKER_WEB.
    config.setIniValue(QStringLiteral("CONFIG_DIR"), config.path(QStringLiteral("elsewhere")));
    QCOMPARE(Settings::configDir(), config.path(QStringLiteral("elsewhere")));
}

void TstSettings::timeoutFallsBackOnBadValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("set") << "1500" << 1500;
    // Only a positive integer is used. Zero, a negative number and non-numeric text all fall back
    // to 30000.
    QTest::newRow("zero") << "0" << 30000;
    QTest::newRow("negative") << "-5" << 30000;
    QTest::newRow("not a number") << "soon" << 30000;
}

void TstSettings::timeoutFallsBackOnBadValues()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    testkit::TestConfig config;
    config.setOverride(QStringLiteral("HTTP_TIMEOUT_MS"), value);
    QCOMPARE(Settings::httpTimeoutMs(), expected);
}

void TstSettings::unknownNameIsEmpty()
{
    testkit::TestConfig config;
    QVERIFY(Settings::value(QStringLiteral("NO_SUCH_THING")).isEmpty());
    // An unknown name gives an empty string rather than an error, while names() lists the known
    // ones.
    QVERIFY(Settings::names().contains(QStringLiteral("SOCKET_SCHEDULER")));
}

void TstSettings::companionNames_data()
{
    QTest::addColumn<QString>("value"); // null: not set
    QTest::addColumn<QString>("pipwick");
    QTest::addColumn<QString>("plugin");
    // With no value, the defaults "Pipwick" and "plugin_kv" are used.
    QTest::newRow("not set") << QString() << "Pipwick"
                             << "plugin_kv";
    // Surrounding spaces are trimmed, and the same value serves both companions.
    QTest::newRow("set") << " Pipwick-run 7 "
                         << "Pipwick-run 7"
                         << "Pipwick-run 7";
    QTest::newRow("blank") << "  "
                           << "Pipwick"
                           << "plugin_kv";
    // A value that contains a path, and ".." below, is rejected and falls back to the default
    // name.
    QTest::newRow("a path") << "../bin/Pipwick"
                            << "Pipwick"
                            << "plugin_kv";
    QTest::newRow("dot dot") << ".."
                             << "Pipwick"
                             << "plugin_kv";
}

void TstSettings::companionNames()
{
    QFETCH(QString, value);
    QFETCH(QString, pipwick);
    QFETCH(QString, plugin);
    testkit::TestConfig config;
    // The test configuration gives the companions names of this run's own.
    QVERIFY(tessiva::companion::pipwickExecutable().startsWith(QLatin1String("Pipwick-")));
    QVERIFY(tessiva::companion::pluginExecutable().startsWith(QLatin1String("plugin_kv-")));
    QVERIFY(tessiva::companion::pipwickExecutable() != tessiva::companion::pluginExecutable());
    // Both companion names are set the same way, so each row checks both lookups against one
    // value.
    for (const QString name : {"COMPANION_PIPWICK", "COMPANION_PLUGIN"}) {
        config.clearOverride(name);
        if (!value.isNull())
            config.setIniValue(name, value);
    }
    QCOMPARE(tessiva::companion::pipwickExecutable(), pipwick);
    QCOMPARE(tessiva::companion::pluginExecutable(), plugin);
    config.setOverride(QStringLiteral("COMPANION_DIR"), QStringLiteral("/opt/tessiva"));
    // executablePath joins COMPANION_DIR and the name with a single '/'.
    QCOMPARE(tessiva::companion::executablePath(pipwick), "/opt/tessiva/" + pipwick);
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
