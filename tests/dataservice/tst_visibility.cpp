#include <QtTest>

// Lists the dynamic symbols that a shared library defines and fails on any
// that is not a member of its facade class (or one the toolchain adds).
class TstVisibility : public QObject
{
    Q_OBJECT
private slots:
    void onlyTheFacadeIsExported_data();
    void onlyTheFacadeIsExported();
};

void TstVisibility::onlyTheFacadeIsExported_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("facade");
    QTest::newRow("Brennick") << BRENNICK_SO << "Brennick";
    QTest::newRow("Hollisfer") << HOLLISFER_SO << "Hollisfer";
    QTest::newRow("Vantrell") << VANTRELL_SO << "Vantrell";
}

void TstVisibility::onlyTheFacadeIsExported()
{
    QFETCH(QString, library);
    QFETCH(QString, facade);
    QVERIFY2(QFile::exists(library), qPrintable(library));

    QProcess nm;
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "-C", library});
    QVERIFY(nm.waitForFinished(60000));
    QCOMPARE(nm.exitCode(), 0);
    const QStringList lines
            = QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());

    const QSet<QString> toolchain = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    const QString member = facade + QStringLiteral("::");
    QStringList strays;
    int members = 0;
    for (const QString &line : lines) {
        // "<address> <type> <name>"
        const QString name = line.section(' ', 2);
        if (toolchain.contains(name))
            continue;
        // Members and the facade's own type information.
        if (name.startsWith(member) || name.endsWith(QStringLiteral(" for ") + facade)) {
            ++members;
            continue;
        }
        strays << line;
    }
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
    QVERIFY(members > 0);
}

QTEST_GUILESS_MAIN(TstVisibility)
#include "tst_visibility.moc"
