/*
 * Runs nm on each built shared library and fails if any defined dynamic symbol is neither a member
 * of the library's facade class nor on an allowance list. The allowances are linker-defined
 * markers, sanitizer additions, and weak copies of inline members of Qt classes. The Qt class set
 * is built by reading the library's NEEDED entries with objdump, resolving them under Qt's library
 * directory and listing their symbols with nm. A second test pins Brennick's exported members to
 * an exact list of names and argument types. The library paths come from the BRENNICK_SO,
 * HOLLISFER_SO and VANTRELL_SO macros, which must be defined at compile time.
 */
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Lists the dynamic symbols that a shared library defines and fails on any
// that is not a member of its facade class (or one the toolchain adds).
class TstVisibility : public QObject
{
    Q_OBJECT
private slots:
    void onlyTheFacadeIsExported_data();
    void onlyTheFacadeIsExported();
    void brennickExportTable();

private:
    // Returns one nm line per defined symbol, or an empty list if nm cannot run, times out or
    // exits nonzero.
    static QStringList definedSymbols(const QString &library);
    static bool addedBySanitizers(const QString &line, const QString &name);
    static QSet<QString> qtClassesLinkedBy(const QString &library);
};

void TstVisibility::onlyTheFacadeIsExported_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("facade");
    // Each row pairs a library with the one class whose members alone it may export.
    QTest::newRow("Brennick") << BRENNICK_SO << "Brennick";
    QTest::newRow("Hollisfer") << HOLLISFER_SO << "Hollisfer";
    QTest::newRow("Vantrell") << VANTRELL_SO << "Vantrell";
}

QStringList TstVisibility::definedSymbols(const QString &library)
{
    QProcess nm;
    // -D reads only the dynamic table, --defined-only drops imports, and -C demangles, so names
    // read like "Brennick::getInstance()" and the text comparisons below work.
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "-C", library});
    if (!nm.waitForFinished(60000) || nm.exitCode() != 0)
        return {};
    // SkipEmptyParts drops the empty piece after nm's final newline.
    return QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The classes of the Qt libraries the library links (the part of their
// symbols' names before the first "::").
QSet<QString> TstVisibility::qtClassesLinkedBy(const QString &library)
{
    QSet<QString> classes;
    QProcess objdump;
    // objdump -p prints the dynamic section, where each linked library appears on a NEEDED line.
    objdump.start(QStringLiteral("objdump"), {"-p", library});
    if (!objdump.waitForFinished(60000) || objdump.exitCode() != 0)
        return classes;
    const QString qtLibraries = QLibraryInfo::location(QLibraryInfo::LibrariesPath);
    // Matches lines such as "  NEEDED  libQt5Core.so.5" and captures the file name;
    // MultilineOption makes ^ and $ anchor at each line.
    const QRegularExpression needed(QStringLiteral("^\\s*NEEDED\\s+(libQt5\\S+)$"),
                                    QRegularExpression::MultilineOption);
    auto it = needed.globalMatch(QString::fromUtf8(objdump.readAllStandardOutput()));
    while (it.hasNext()) {
        // The NEEDED name is joined to Qt's library directory, so a Qt library installed elsewhere
        // yields no symbols and adds no classes.
        const QString qt = qtLibraries + QLatin1Char('/') + it.next().captured(1);
        for (const QString &line : definedSymbols(qt)) {
            // Everything from the third field on, so demangled names that contain spaces stay
            // whole.
            const QString name = line.section(' ', 2);
            const int scope = name.indexOf(QLatin1String("::"));
            // "QObject::event(QEvent*)" adds "QObject", while "typeinfo for QObject" has no scope
            // and "non-virtual thunk to QObject::x()" has a space in its prefix, so neither adds
            // anything.
            if (scope > 0 && !name.left(scope).contains(QLatin1Char(' ')))
                classes << name.left(scope);
        }
    }
    return classes;
}

// A sanitizer build adds its own: AddressSanitizer's marker of each exported
// global, and the weak type information UndefinedBehaviorSanitizer's
// dynamic type checks need for Qt's classes.
bool TstVisibility::addedBySanitizers(const QString &line, const QString &name)
{
#ifdef TESSIVA_SANITIZE
    if (name.startsWith(QLatin1String("__odr_asan.")))
        return true;
    // nm's type letter V marks a weak object; only weak type information is excused.
    const bool weak = line.section(' ', 1, 1) == QLatin1String("V");
    return weak
            && (name.startsWith(QLatin1String("typeinfo for Q"))
                || name.startsWith(QLatin1String("typeinfo name for Q")));
#else
    Q_UNUSED(line)
    Q_UNUSED(name)
    return false;
#endif
}

void TstVisibility::onlyTheFacadeIsExported()
{
    QFETCH(QString, library);
    QFETCH(QString, facade);
    QVERIFY2(QFile::exists(library), qPrintable(library));

    const QStringList lines = definedSymbols(library);
    QVERIFY(!lines.isEmpty());

    // Symbols the linker defines in every shared object.
    const QSet<QString> toolchain = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    // An unoptimised build keeps the inline members of Qt's exported classes
    // as functions of their own, which their class's export attribute makes
    // visible: weak copies of Qt's code, not ours.
    const QSet<QString> qtClasses = qtClassesLinkedBy(library);
    // An empty set means objdump failed or no Qt library was found, and it would silently excuse
    // nothing.
    QVERIFY(!qtClasses.isEmpty());
    const QString member = facade + QStringLiteral("::");
    QStringList strays;
    int members = 0;
    for (const QString &line : lines) {
        // "<address> <type> <name>"
        const QString name = line.section(' ', 2);
        if (toolchain.contains(name) || addedBySanitizers(line, name))
            continue;
        // A weak function (W) whose first scope names a Qt class, for example
        // "QString::~QString()", is an inlined Qt copy; a name without "::" is compared whole.
        if (line.section(' ', 1, 1) == QLatin1String("W")
            && qtClasses.contains(name.section(QStringLiteral("::"), 0, 0)))
            continue;
        // Members and the facade's own type information.
        if (name.startsWith(member) || name.endsWith(QStringLiteral(" for ") + facade)) {
            // Counting members makes a library that exports nothing fail at the check below
            // instead of passing.
            ++members;
            continue;
        }
        strays << line;
    }
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join('\n')));
    QVERIFY(members > 0);
}

// The program links against these names and argument types: 45 member
// functions and the instance pointer, nothing more and nothing less.
void TstVisibility::brennickExportTable()
{
    // The spellings nm -C prints for these const reference arguments.
    const QString q = QStringLiteral("QString const&");
    const QString i = QStringLiteral("int const&");
    auto f = [](const QString &name, const QStringList &arguments = {}) {
        // f("writeLogData", {q, i}) gives "Brennick::writeLogData(QString const&, int const&)",
        // and f("getInstance") gives "Brennick::getInstance()".
        return QStringLiteral("Brennick::%1(%2)").arg(name, arguments.join(QStringLiteral(", ")));
    };
    const QSet<QString> expected = {
            f("Brennick"),
            f("operator=", {"Brennick const&"}),
            f("operator=", {"Brennick&&"}),
            f("getInstance"),
            QStringLiteral("Brennick::m_pBrennick"),
            f("GetKVWebRequestRes", {i}),
            f("writeLogData", {q, i}),
            f("newLogFileName", {q}),
            f("CheckAppVersionSystem", {i}),
            f("LoginSystem", {q, q, i}),
            f("GetCodeFromKv", {q, i, i}),
            f("RegisterAccount", {q, q, q, i}),
            f("save_new_account_pwd", {q, q, q, i}),
            f("send_bindMobileRoom", {q, q, q, i}),
            f("get_user_config_request", {q, q, i}),
            f("save_user_config", {q, q, q}),
            f("save_user_config", {q, q, q, i}),
            f("save_rodivod_user_cookie", {q, q, q}),
            f("get_popularProrotocolAssistantFromServer", {q, q, i}),
            f("getGiftShint", {i}),
            f("getNewGameHunt", {i}),
            f("send_data_local_server", {q, q}),
            f("del_oss_object_file", {q}),
            f("chat_createRoom", {q, q, i, q}),
            f("getRoomTooken_quinlo", {q, q, q, i}),
            f("updateRoomPassword", {q, q, i, q}),
            f("chat_getRoomMemers", {q, q, q}),
            f("chat_getRoomInfo", {q, q, q, q}),
            f("kickRoomMember", {q, q, q}),
            f("deleteChatRoom", {q, q}),
            f("CreateSslEchoClient", {q, q, q, q, q}),
            f("closeSslEchoClient"),
            f("getIsNeedReConnect"),
            f("getIsRoomLoggedIn"),
            f("send_data_rodivod", {q}),
            f("clear_stop_auto_speak"),
            f("getSocketCmdList_601"),
            f("getSocketCmdList_201"),
            f("getSocketCmdList_321"),
            f("getSocketCmdList_332"),
            f("getSocketCmdList_333"),
            f("getSocketCmdList_300103"),
            f("getSocketCmdList_501"),
            f("getSocketCmdList_1901"),
            f("send_start_Pipwick_exe", {q, q}),
            f("send_stop_Pipwick_exe"),
    };
    // A repeated entry would collapse in the set, and this count would then drop below 46.
    QCOMPARE(expected.size(), 46);

    QSet<QString> exported;
    for (const QString &line : definedSymbols(QStringLiteral(BRENNICK_SO))) {
        const QString name = line.section(' ', 2);
        // Only Brennick:: names are compared here; the facade's type information is checked by the
        // other test.
        if (name.startsWith(QLatin1String("Brennick::")))
            exported.insert(name);
    }
    // The differences are taken in both directions and sorted, so the failure message lists names
    // in a stable order.
    QStringList missing = (expected - exported).values();
    QStringList extra = (exported - expected).values();
    missing.sort();
    extra.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join("; ")));
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("extra: ") + extra.join("; ")));
}

QTEST_GUILESS_MAIN(TstVisibility)
#include "tst_visibility.moc"
