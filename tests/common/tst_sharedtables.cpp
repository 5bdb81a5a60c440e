/*
 * Checks the fixed rich-level name table and the three picture folder paths against exact expected
 * values.
 */
#include "sharedtables.h"

#include <QtTest>

class TstSharedTables : public QObject
{
    Q_OBJECT
private slots:
    void richLevelNames_data();
    void richLevelNames();
    void pictureFolders();
};

void TstSharedTables::richLevelNames_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << QStringLiteral("平民");
    QTest::newRow("1") << 1 << QStringLiteral("1富");
    QTest::newRow("10") << 10 << QStringLiteral("10富");
    QTest::newRow("11") << 11 << QStringLiteral("男爵");
    QTest::newRow("23") << 23 << QStringLiteral("皇帝");
    QTest::newRow("30") << 30 << QStringLiteral("诸神之神");
    QTest::newRow("34") << 34 << QStringLiteral("自定义神");
    // Levels 0 to 34 index the 35-entry list. Level 35, negative levels and very large levels all
    // give one fallback name instead of reading past the list.
    QTest::newRow("35") << 35 << QStringLiteral("未知");
    QTest::newRow("-1") << -1 << QStringLiteral("未知");
    QTest::newRow("large") << 1000000 << QStringLiteral("未知");
}

void TstSharedTables::richLevelNames()
{
    QFETCH(int, level);
    QFETCH(QString, name);
    // Pins the table at 35 entries, so adding or removing a level fails here before any lookup
    // runs.
    QCOMPARE(tessiva::RichLevelNameList.size(), 35);
    QCOMPARE(tessiva::richLevelName(level), name);
}

void TstSharedTables::pictureFolders()
{
    // The folders are compared exactly, including the leading and trailing slashes.
    QCOMPARE(tessiva::RichLevelImgDir, QString("/live_control/zhiboimg/richlevel/"));
    QCOMPARE(tessiva::StarIconImgDir, QString("/live_control/zhiboimg/starIcon/"));
    QCOMPARE(tessiva::UserLogoImgDir, QString("/live_control/zhiboimg/userlogo/"));
}

QTEST_GUILESS_MAIN(TstSharedTables)
#include "tst_sharedtables.moc"
