/*
 * Checks the Brennick facade at compile time and at run time. Static assertions pin the exact type
 * of each exported member, including both save_user_config overloads, and assert that the class
 * has no virtual functions. At run time the test uses the one instance over a TestConfig held for
 * the whole run. It checks that the instance opens the info, warn and error logs, the exact line
 * writeLogData appends for each type, and that texts are written byte for byte. It also checks
 * which reply route a flag selects and that unused flags give empty replies.
 */
#include "brennick.h"
#include "filelogger.h"
#include "gbkfixtures.h"
#include "replyrouting.h"
#include "testkit.h"

#include <QtTest>

#include <type_traits>

// The exports as the program calls them: results and argument types. Result
// types are not part of the exported names, so a wrong one would link and
// then break at run time; the compiler checks them here.
#define EXPORT_TYPE(member, type)                                                                  \
    static_assert(std::is_same<decltype(&Brennick::member), type>::value, #member)
using S = const QString &;
using I = const int &;
// An overloaded member has no single decltype, so save_user_config is checked with hasOverload
// instead.
EXPORT_TYPE(getInstance, Brennick *(*)());
EXPORT_TYPE(GetKVWebRequestRes, QString (Brennick::*)(I));
EXPORT_TYPE(writeLogData, void (Brennick::*)(S, I));
EXPORT_TYPE(CheckAppVersionSystem, void (Brennick::*)(I));
EXPORT_TYPE(LoginSystem, void (Brennick::*)(S, S, I));
EXPORT_TYPE(GetCodeFromKv, void (Brennick::*)(S, I, I));
EXPORT_TYPE(RegisterAccount, void (Brennick::*)(S, S, S, I));
EXPORT_TYPE(save_new_account_pwd, void (Brennick::*)(S, S, S, I));
EXPORT_TYPE(send_bindMobileRoom, void (Brennick::*)(S, S, S, I));
EXPORT_TYPE(get_user_config_request, void (Brennick::*)(S, S, I));
// Overloads: the call compiles only for a member of exactly this type.
template<typename Member> constexpr bool hasOverload(Member)
{
    // The call compiles only if the overload set converts to Member, which picks exactly that
    // overload; otherwise compilation fails.
    return true;
}
static_assert(hasOverload<void (Brennick::*)(S, S, S)>(&Brennick::save_user_config),
              "save_user_config");
static_assert(hasOverload<void (Brennick::*)(S, S, S, I)>(&Brennick::save_user_config),
              "save_user_config with a flag");
EXPORT_TYPE(save_rodivod_user_cookie, void (Brennick::*)(S, S, S));
EXPORT_TYPE(get_popularProrotocolAssistantFromServer, void (Brennick::*)(S, S, I));
EXPORT_TYPE(getGiftShint, void (Brennick::*)(I));
EXPORT_TYPE(getNewGameHunt, void (Brennick::*)(I));
EXPORT_TYPE(send_data_local_server, void (Brennick::*)(S, S));
EXPORT_TYPE(del_oss_object_file, void (Brennick::*)(S));
EXPORT_TYPE(chat_createRoom, void (Brennick::*)(S, S, I, S));
EXPORT_TYPE(getRoomTooken_quinlo, void (Brennick::*)(S, S, S, I));
EXPORT_TYPE(updateRoomPassword, void (Brennick::*)(S, S, I, S));
EXPORT_TYPE(chat_getRoomMemers, void (Brennick::*)(S, S, S));
EXPORT_TYPE(chat_getRoomInfo, void (Brennick::*)(S, S, S, S));
EXPORT_TYPE(kickRoomMember, void (Brennick::*)(S, S, S));
EXPORT_TYPE(deleteChatRoom, void (Brennick::*)(S, S));
EXPORT_TYPE(CreateSslEchoClient, void (Brennick::*)(S, S, S, S, S));
EXPORT_TYPE(closeSslEchoClient, void (Brennick::*)());
EXPORT_TYPE(getIsNeedReConnect, bool (Brennick::*)());
EXPORT_TYPE(getIsRoomLoggedIn, bool (Brennick::*)());
EXPORT_TYPE(send_data_rodivod, void (Brennick::*)(S));
EXPORT_TYPE(clear_stop_auto_speak, void (Brennick::*)());
EXPORT_TYPE(getSocketCmdList_601, QList<kv_rodivod::KV_Gift_Model> (Brennick::*)());
EXPORT_TYPE(getSocketCmdList_201, QList<kv_rodivod::KV_RoomIn_Model> (Brennick::*)());
EXPORT_TYPE(getSocketCmdList_321, QList<QString> (Brennick::*)());
EXPORT_TYPE(getSocketCmdList_332, QList<QString> (Brennick::*)());
EXPORT_TYPE(getSocketCmdList_333, QList<QString> (Brennick::*)());
EXPORT_TYPE(getSocketCmdList_300103, QList<QString> (Brennick::*)());
EXPORT_TYPE(getSocketCmdList_501, QList<QString> (Brennick::*)());
EXPORT_TYPE(getSocketCmdList_1901, QList<kv_rodivod::KV_Sing_Model> (Brennick::*)());
EXPORT_TYPE(send_start_Pipwick_exe, void (Brennick::*)(S, S));
EXPORT_TYPE(send_stop_Pipwick_exe, void (Brennick::*)());
// Not polymorphic means Brennick has no virtual functions.
static_assert(!std::is_polymorphic<Brennick>::value, "a plain class");
#undef EXPORT_TYPE

// The facade is one object per process: this test creates it once, on a
// temporary configuration location, and checks what it writes there.
class TstBrennick : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneInstanceOpensTheThreeLogs();
    void exactLogLine();
    void typeChoosesFileAndLine_data();
    void typeChoosesFileAndLine();
    void textsAsTheyAre_data();
    void textsAsTheyAre();
    void routing_data();
    void routing();
    void repliesEmptyForUnusedFlags();

private:
    QByteArray lastLine(const QString &file) const;

    // A member, so the configuration outlives every slot; the instance is created once and keeps
    // writing its logs under it.
    testkit::TestConfig m_config;
};

void TstBrennick::initTestCase()
{
    QVERIFY(m_config.isValid());
    // No info.log exists before the instance does, so the next slot's check shows that getInstance
    // created it.
    QVERIFY(!QFile::exists(m_config.logDir() + "/info.log"));
}

void TstBrennick::oneInstanceOpensTheThreeLogs()
{
    Brennick *first = Brennick::getInstance();
    QVERIFY(first);
    QCOMPARE(Brennick::getInstance(), first);
    for (const char *name : {"info.log", "warn.log", "error.log"})
        QVERIFY2(QFile::exists(m_config.logDir() + '/' + name), name);
    QVERIFY(brennick::FileLogger::isOpen(brennick::LogInfo));
    QVERIFY(brennick::FileLogger::isOpen(brennick::LogWarn));
    QVERIFY(brennick::FileLogger::isOpen(brennick::LogError));
}

QByteArray TstBrennick::lastLine(const QString &file) const
{
    QByteArray all = testkit::readFile(m_config.logDir() + '/' + file);
    if (all.endsWith('\n'))
        all.chop(1);
    // One trailing newline is dropped, then the text after the last newline left is returned:
    // "a\nb\n" gives "b", and a single line comes back whole.
    return all.mid(all.lastIndexOf('\n') + 1);
}

void TstBrennick::exactLogLine()
{
    const QByteArray before = testkit::readFile(m_config.logDir() + "/info.log");
    Brennick::getInstance()->writeLogData(QStringLiteral("main run"), 1);
    const QByteArray after = testkit::readFile(m_config.logDir() + "/info.log");
    // The added bytes are taken by size difference, which relies on writeLogData appending.
    const QByteArray added = after.mid(before.size());

    const QRegularExpression line(
            QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})\tfunction "
                           "\\(Brennick::writeLogData\\)\tline 71\tmain run\n$"));
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(added));
    QVERIFY2(m.hasMatch(), added.constData());
    // captured(0) is the whole match, and its first 19 characters are the timestamp.
    const QDateTime stamp = QDateTime::fromString(m.captured(0).left(19), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(stamp.isValid());
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 5);
}

void TstBrennick::typeChoosesFileAndLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    // Type 0 goes to warn.log with 67, type 1 to info.log with 71, and any other value, negatives
    // included, to error.log with 75.
    QTest::newRow("0 warn") << 0 << "warn.log" << 67;
    QTest::newRow("1 info") << 1 << "info.log" << 71;
    QTest::newRow("2 error") << 2 << "error.log" << 75;
    QTest::newRow("3 error") << 3 << "error.log" << 75;
    QTest::newRow("-1 error") << -1 << "error.log" << 75;
}

void TstBrennick::typeChoosesFileAndLine()
{
    QFETCH(int, type);
    QFETCH(QString, file);
    QFETCH(int, line);
    const QString text = QStringLiteral("type %1 line").arg(type);
    Brennick::getInstance()->writeLogData(text, type);
    const QByteArray last = lastLine(file);
    QVERIFY2(last.endsWith("\tfunction (Brennick::writeLogData)\tline " + QByteArray::number(line)
                           + '\t' + text.toLatin1()),
             last.constData());
    // The text must land only in its own file.
    for (const char *other : {"info.log", "warn.log", "error.log"}) {
        if (file != QLatin1String(other))
            QVERIFY(!lastLine(other).endsWith(text.toLatin1()));
    }
}

void TstBrennick::textsAsTheyAre_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    for (const auto &f : testkit::gbk::fixtures())
        QTest::newRow(f.name) << f.text << f.bytes;
    QTest::newRow("empty") << QString() << QByteArray();
    // The text is cut at the first zero character.
    QTest::newRow("zero byte ends the text")
            << QString::fromLatin1("before\0after", 12) << QByteArray("before");
}

void TstBrennick::textsAsTheyAre()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    Brennick::getInstance()->writeLogData(text, 1);
    const QByteArray last = lastLine("info.log");
    // On failure the line is shown in hex, so GBK bytes stay readable.
    QVERIFY2(last.endsWith("\tline 71\t" + written), last.toHex().constData());
}

void TstBrennick::routing_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("chat");
    // Flags from 100 upward go to the chat client, and flags below 100, negatives included, go to
    // the web route.
    QTest::newRow("99 web") << 99 << false;
    QTest::newRow("0 web") << 0 << false;
    QTest::newRow("-1 web") << -1 << false;
    QTest::newRow("100 chat") << 100 << true;
    QTest::newRow("106 chat") << 106 << true;
    QTest::newRow("99999 chat") << 99999 << true;
}

void TstBrennick::routing()
{
    QFETCH(int, flag);
    QFETCH(bool, chat);
    QCOMPARE(brennick::routeForFlag(flag) == brennick::ReplyRoute::ChatClient, chat);
}

void TstBrennick::repliesEmptyForUnusedFlags()
{
    // Flags with no stored reply give an empty string on both sides of the 100 boundary.
    for (int flag : {0, 12, 99, 100, 99999, -1})
        QCOMPARE(Brennick::getInstance()->GetKVWebRequestRes(flag), QString());
}

QTEST_GUILESS_MAIN(TstBrennick)
#include "tst_brennick.moc"
