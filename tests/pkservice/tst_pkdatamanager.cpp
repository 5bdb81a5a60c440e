/*
 * Checks the PK gift intake, QtPkDataManager, on its own. Each test queues raw socket texts with
 * addSocketMessage and then calls the parse slot SlotJSonGiftTimerEvent itself, because both of
 * the intake's timers are set to kNever. Parsing turns cmd 601 objects into KV_PK_GiftModel
 * records and drops any whose key, msgId followed by offset, was already seen. takeGiftList hands
 * over the records and empties the list. SlotClearTimerEvent forgets the seen keys, so a later
 * copy of the same gift counts again. Messages that repeat a JSON key are counted and reported
 * once per parse in warn.log.
 */
#include "qtpkdatamanager.h"
#include "testkit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <ctime>

using kv_rodivod::KV_PK_GiftModel;
using vantrell::QtPkDataManager;

namespace {

// Long enough that the intake's own timers never tick during a test: the
// tests call the slots.
constexpr int kNever = 24 * 3600 * 1000;

// 2023-11-14 22:13:20 UTC, 06:13 the next day at UTC+8.
constexpr qint64 kTime = 1700000000;

// Compact JSON with no spaces. Tests use this exact text as a message key when msgId and offset
// are empty.
QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// With the defaults the record's key is "m1" + "7" = "m17". The giftid 52 and the time kTime feed
// the expected rows in records_data.
QJsonObject flatGift(const QString &msgId = QStringLiteral("m1"),
                     const QString &offset = QStringLiteral("7"))
{
    return QJsonObject {{"cmd", 601},
                        {"msgId", msgId},
                        {"offset", offset},
                        {"pvalue", 30},
                        {"price", 10},
                        {"time", kTime},
                        {"content",
                         QJsonObject {{"roomid", 100001},
                                      {"giftid", 52},
                                      {"giftname", QStringLiteral("小心心")},
                                      {"image", "http://img/52.png"},
                                      {"num", 3},
                                      {"sendername", QStringLiteral("观众甲")},
                                      {"receivername", QStringLiteral("主播乙")},
                                      {"receiverid", 300001},
                                      {"receiverkgid", 4000000001LL}}}};
}

// room|giftid|giftname|image|num|pvalue|sender|receiver|receiverid|receiverkgid|time|key
QString describe(const KV_PK_GiftModel &g)
{
    // Numbers are turned into text and everything is joined with '|', so a single string
    // comparison checks all twelve fields in the order the comment above gives.
    return QStringList {g.roomid,
                        QString::number(g.giftid),
                        g.giftname,
                        g.image,
                        QString::number(g.num),
                        QString::number(g.pvalue),
                        g.sendername,
                        g.receivername,
                        g.receiverid,
                        g.receiverkgid,
                        g.time,
                        g.msgKey}
            .join('|');
}

} // namespace

class TstPkDataManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void records_data();
    void records();
    void notGifts_data();
    void notGifts();
    void repeatedKeysOneWarnLineATick();
    void sameGiftOnTwoRoomsCountsOncePerClear();
    void giftsWithoutIdAreToldApartByTheirText();
    void takeClearsTheList();
    void timersParseOnTheirOwn();
};

void TstPkDataManager::initTestCase()
{
    // Times are written in local time: make that UTC+8 for this process.
    qputenv("TZ", "CST-8");
    // tzset makes the C library re-read TZ after qputenv, so local-time formatting uses UTC+8. In
    // the POSIX form "CST-8" the sign is inverted, so -8 means eight hours ahead of UTC.
    tzset();
}

void TstPkDataManager::records_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // Key m17 is msgId "m1" followed by offset "7"; receiverkgid 4000000001 is written out in
    // full.
    QTest::newRow("flat") << text(flatGift())
                          << QStringLiteral(
                                     u"100001|52|小心心|http://img/52.png|3|30|观众甲|主播乙|"
                                     u"300001|4000000001|06:13|m17");

    // A pvalue of 0 falls back to price, so 50 appears in the pvalue column.
    QJsonObject priceOnly = flatGift();
    priceOnly.insert("pvalue", 0);
    priceOnly.insert("price", 50);
    QTest::newRow("pvalue 0 takes price")
            << text(priceOnly)
            << QStringLiteral(u"100001|52|小心心|http://img/52.png|3|50|观众甲|主播乙|300001|"
                              u"4000000001|06:13|m17");

    auto withContent = [](const QString &key, const QJsonValue &value) {
        QJsonObject m = flatGift();
        QJsonObject c = m.value("content").toObject();
        c.insert(key, value);
        m.insert("content", c);
        return text(m);
    };
    // A giftid given as digits is read as that number, 88. Text that is not a number reads as 0,
    // like the fraction 2.5 for num.
    QTest::newRow("gift id as digits")
            << withContent("giftid", "88")
            << QStringLiteral(u"100001|88|小心心|http://img/52.png|3|30|观众甲|主播乙|300001|"
                              u"4000000001|06:13|m17");
    QTest::newRow("gift id as other text")
            << withContent("giftid", "rose")
            << QStringLiteral(u"100001|0|小心心|http://img/52.png|3|30|观众甲|主播乙|300001|"
                              u"4000000001|06:13|m17");
    QTest::newRow("fraction and text read as 0")
            << withContent("num", 2.5)
            << QStringLiteral(u"100001|52|小心心|http://img/52.png|0|30|观众甲|主播乙|300001|"
                              u"4000000001|06:13|m17");

    QJsonObject noTime = flatGift();
    noTime.remove("time");
    // A missing time reads as 0; at UTC+8 the epoch is 08:00.
    QTest::newRow("no time is the epoch in local time")
            << text(noTime)
            << QStringLiteral(u"100001|52|小心心|http://img/52.png|3|30|观众甲|主播乙|300001|"
                              u"4000000001|08:00|m17");

    // Only the command and msgId are set. Missing numbers read as 0, missing text as empty, and
    // the key is "x" followed by an empty offset.
    QTest::newRow("bare gift: missing keys read empty or 0")
            << text(QJsonObject {{"cmd", 601}, {"msgId", "x"}})
            << QStringLiteral("0|0|||0|0|||0|0|08:00|x");

    // Value and time from the content object, the gift from the object in it
    // (whose price counts once both values are 0), the room from the content.
    const QJsonObject nested {
            {"cmd", 601},
            {"msgId", "n1"},
            {"offset", "2"},
            {"pvalue", 999},
            {"time", 0},
            {"content",
             QJsonObject {{"roomid", 100002},
                          {"pvalue", 0},
                          {"price", 0},
                          {"time", kTime + 3600},
                          {"sendername", ""},
                          {"image", ""},
                          {"giftname", "outer"},
                          {"content",
                           QJsonObject {{"giftid", "66"},
                                        {"giftname", QStringLiteral("火箭")},
                                        {"image", "http://img/66.png"},
                                        {"num", 1},
                                        {"price", 520},
                                        {"sendername", QStringLiteral("观众丙")},
                                        {"receivername", QStringLiteral("主播丁")},
                                        {"receiverid", 300002},
                                        {"receiverkgid", 400002}}}}}};
    // The outer pvalue of 999 and time of 0 are ignored. The content's time is kTime + 3600, one
    // hour after the flat case, so 07:13. The content's pvalue and price are both 0, so the inner
    // object's price of 520 is used. The inner gift fields replace the outer "giftname" and the
    // empty sender and image.
    QTest::newRow("nested") << text(nested)
                            << QStringLiteral(
                                       u"100002|66|火箭|http://img/66.png|1|520|观众丙|主播丁|"
                                       u"300002|400002|07:13|n12");
    // Same as nested, except that the content's own pvalue is 40, which then takes precedence over
    // the inner price of 520.
    QJsonObject nestedValue = nested;
    QJsonObject content = nested.value("content").toObject();
    content.insert("pvalue", 40);
    nestedValue.insert("content", content);
    // Read from the text as the document reads it.
    QTest::newRow("exponents, escapes, white space, byte order marks")
            << QStringLiteral("{ \"cmd\" : 6.01e2, \"msgId\":\"m\\u0031\", \"offset\":\"7\","
                              "\"pvalue\":3E1,\"time\":1.7e9,\"content\":{\"roomid\":1.00001e5,"
                              "\"giftid\":52,\"giftname\":\"\\u5c0f\uFEFF\\n\uFEFF心\","
                              "\"image\":\"\uFEFFi\",\"num\":3e0,\"sendername\":\"观众甲\","
                              "\"receivername\":\"主播乙\",\"receiverid\":300001,"
                              "\"receiverkgid\":4.000000001e9,\"\uFEFFreceiverid\":5}}")
            << QStringLiteral(u"100001|52|小\uFEFF\n\uFEFF心|i|3|30|观众甲|主播乙|300001|"
                              u"4000000001|06:13|m17");
    QTest::newRow("nested: the content's value before the inner price")
            << text(nestedValue)
            << QStringLiteral(u"100002|66|火箭|http://img/66.png|1|40|观众丙|主播丁|300002|400002|"
                              u"07:13|n12");
}

void TstPkDataManager::records()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // Each row gets a fresh intake, so earlier rows leave no seen keys behind.
    QtPkDataManager intake(kNever, kNever);
    intake.addSocketMessage(message);
    intake.SlotJSonGiftTimerEvent();
    const QList<KV_PK_GiftModel> gifts = intake.takeGiftList();
    QCOMPARE(gifts.size(), 1);
    QCOMPARE(describe(gifts.first()), expected);
    // The command survives as the integer 601 even when written as 6.01e2.
    QCOMPARE(gifts.first().cmd, 601);
}

void TstPkDataManager::notGifts_data()
{
    QTest::addColumn<QString>("message");
    QJsonObject cmdText = flatGift();
    // Only a numeric cmd of 601 counts as a gift; the text "601" does not.
    cmdText.insert("cmd", "601");
    QTest::newRow("cmd as text") << text(cmdText);
    QJsonObject other = flatGift();
    other.insert("cmd", 602);
    QTest::newRow("other command") << text(other);
    QTest::newRow("not json") << QStringLiteral("hello");
    QTest::newRow("array") << QStringLiteral("[{\"cmd\":601}]");
    // Dropping the last character removes the closing brace.
    QTest::newRow("truncated") << text(flatGift()).chopped(1);
    // Never handed to a document, which would lose memory on it.
    QTest::newRow("a key repeated with an object")
            << QStringLiteral(R"({"cmd":601,"msgId":"m","offset":"1","pvalue":1e1,"content":{"x":1},)"
                              R"("content":{"sendername":"s","num":1}})");
    QTest::newRow("a key repeated with plain values")
            << QStringLiteral(R"({"cmd":601,"msgId":"m","offset":"1","offset":"2","content":{}})");
}

void TstPkDataManager::notGifts()
{
    QFETCH(QString, message);
    QtPkDataManager intake(kNever, kNever);
    intake.addSocketMessage(message);
    intake.SlotJSonGiftTimerEvent();
    QVERIFY(intake.takeGiftList().isEmpty());
    // The expected repeat count is worked out from the row tag: 1 for the two rows whose tag says
    // "repeated" and 0 for every other row.
    QCOMPARE(intake.repeatingKeyCount(),
             quint64(QByteArray(QTest::currentDataTag()).contains("repeated") ? 1 : 0));
}

void TstPkDataManager::repeatedKeysOneWarnLineATick()
{
    testkit::TestConfig config;
    QtPkDataManager intake(kNever, kNever);
    // Each of the three messages repeats "content" and has its own msgId, so they are told apart
    // and all three are counted.
    const QString hostile = QStringLiteral(R"({"cmd":601,"msgId":"%1","content":{"x":1},)"
                                           R"("content":{"sendername":"s"}})");
    for (int i = 0; i < 3; ++i)
        intake.addSocketMessage(hostile.arg(i));
    intake.addSocketMessage(text(flatGift()));
    intake.SlotJSonGiftTimerEvent();
    QCOMPARE(intake.takeGiftList().size(), 1);
    // Splitting on '\n' leaves an empty element after the final newline, so one log line gives two
    // elements.
    const QList<QByteArray> lines = testkit::readFile(config.logDir() + "/warn.log").split('\n');
    QCOMPARE(lines.size(), 2); // one line and its end
    QVERIFY2(lines.first().contains("\tfunction (QtPkDataManager::SlotJSonGiftTimerEvent)\tline ")
                     && lines.first().endsWith("\tdropped 3 PK message(s) that repeat a key"),
             lines.first().constData());
}

void TstPkDataManager::sameGiftOnTwoRoomsCountsOncePerClear()
{
    QtPkDataManager intake(kNever, kNever);
    const QString gift = text(flatGift());
    // Both rooms of a PK bring the same message, in one batch and in the next.
    intake.addSocketMessage(gift);
    intake.addSocketMessage(gift);
    intake.SlotJSonGiftTimerEvent();
    intake.addSocketMessage(gift);
    intake.SlotJSonGiftTimerEvent();
    QCOMPARE(intake.takeGiftList().size(), 1);

    // The copies straddle a clear: two records.
    intake.addSocketMessage(gift);
    intake.SlotJSonGiftTimerEvent();
    intake.SlotClearTimerEvent();
    intake.addSocketMessage(gift);
    intake.SlotJSonGiftTimerEvent();
    QCOMPARE(intake.takeGiftList().size(), 1);

    // Another offset is another gift.
    intake.addSocketMessage(text(flatGift("m1", "8")));
    intake.SlotJSonGiftTimerEvent();
    QCOMPARE(intake.takeGiftList().size(), 1);
}

void TstPkDataManager::giftsWithoutIdAreToldApartByTheirText()
{
    QtPkDataManager intake(kNever, kNever);
    // With msgId and offset empty, the key is the message's whole compact text. A pvalue of 31
    // changes that text, so the second message is a different gift.
    QJsonObject first = flatGift(QString(), QString());
    QJsonObject second = first;
    second.insert("pvalue", 31);
    intake.addSocketMessage(text(first));
    intake.addSocketMessage(text(second));
    intake.addSocketMessage(text(first)); // the same text again: a repeat
    intake.SlotJSonGiftTimerEvent();
    const QList<KV_PK_GiftModel> gifts = intake.takeGiftList();
    QCOMPARE(gifts.size(), 2);
    QCOMPARE(gifts.at(0).pvalue, 30);
    QCOMPARE(gifts.at(1).pvalue, 31);
    QCOMPARE(gifts.at(0).msgKey, text(first));
}

void TstPkDataManager::takeClearsTheList()
{
    QtPkDataManager intake(kNever, kNever);
    intake.addSocketMessage(text(flatGift("a")));
    intake.addSocketMessage(text(flatGift("b")));
    intake.SlotJSonGiftTimerEvent();
    const QList<KV_PK_GiftModel> gifts = intake.takeGiftList();
    QCOMPARE(gifts.size(), 2);
    // The keys are msgId followed by offset "7".
    QCOMPARE(gifts.at(0).msgKey, QStringLiteral("a7")); // in arrival order
    QCOMPARE(gifts.at(1).msgKey, QStringLiteral("b7"));
    QVERIFY(intake.takeGiftList().isEmpty());
}

void TstPkDataManager::timersParseOnTheirOwn()
{
    // Short intervals, so both timers fire by themselves during the test. The lambda adds each
    // take to a running total, because every take empties the list.
    QtPkDataManager intake(10, 50);
    const QString gift = text(flatGift());
    int records = 0;
    auto take = [&] {
        records += intake.takeGiftList().size();
        return records;
    };
    intake.addSocketMessage(gift);
    QTRY_COMPARE(take(), 1);
    // Once the seen keys are cleared the same gift counts again.
    QTest::qWait(120);
    intake.addSocketMessage(gift);
    QTRY_COMPARE(take(), 2);
}

QTEST_GUILESS_MAIN(TstPkDataManager)
#include "tst_pkdatamanager.moc"
