/*
 * Feeds raw room-message texts to QCmdDataManager with appendSocketData and runs its parse tick
 * with SlotJSonGiftTimerEvent, except in the last test, which leaves that to the manager's own
 * timer. Results are read back per command, either all at once with drain or through the
 * getSocketCmdList getters. Records for 201, 601 and 1901 are checked field by field in list
 * order. 321, 332, 333, 300103 and 501 become one text each, with the parts of 332 and 501 joined
 * by "@#&". Other tests pin what is dropped (unknown or mistyped commands, unparsable text, texts
 * repeating a key, texts seen within the retention window) and the counters that report it.
 */
#include "intakerecords.h"
#include "qcmddatamanager.h"
#include "testkit.h"

#include <QtTest>

using brennick::QCmdDataManager;
using intakekit::drain;
using intakekit::fieldsOf;

namespace {

// QJsonDocument keeps object keys sorted and merges repeated keys, so this both flattens
// multi-line literals and reorders their keys. Texts that do not parse pass through unchanged,
// which the repeated-key texts below rely on by not using it.
QString compact(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    return doc.isNull() ? QString::fromUtf8(json)
                        : QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

class TstCmdDataManager : public QObject
{
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void dropped_data();
    void dropped();
    void repeatedKeysDroppedWithOneWarnLineATick();
    void recordsStartEmptyNotNull();
    void repeatsDropped();
    void retentionWindowBoundsMemory();
    void gettersTakeAndClear();
    void parseTimerRunsByItself();
};

void TstCmdDataManager::records_data()
{
    // Each row holds one text, the command list it must land in, and the fields of its single
    // record in order.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("list");
    QTest::addColumn<QStringList>("fields");

    // --- 201 user enters: senderid, rodivodid, userid, nickname, richlevel,
    // time, wellcomes, roomid
    QTest::newRow("201 flat")
            << compact(R"({"cmd":201,"time":1700000000,"senderid":123,"roomid":100001,
                 "content":{"nickname":"小鱼儿","richlevel":3,"wellcomes":"欢迎%nick来到%nick的直播间",
                 "time":5,"content":{"nickname":"X","richlevel":9,"wellcomes":"inner","senderid":77}}})")
            << 201 << QStringList {"123",   "", "", "小鱼儿", "3", "1700000000", "欢迎来到的直播间",
                                   "100001"};
    // A top-level senderid of 0 falls through to the content's 55.
    QTest::newRow("201 sender id from the content")
            << compact(R"({"cmd":201,"time":1,"senderid":0,"roomid":2,
                 "content":{"nickname":"n","richlevel":1,"senderid":55,"content":{"senderid":77}}})")
            << 201 << QStringList {"55", "", "", "n", "1", "1", "", "2"};
    // With no senderid at the top or in the content, the inner 77 is used, while richlevel still
    // comes from the content (1, not 9).
    QTest::newRow("201 sender id from the inner content")
            << compact(R"({"cmd":201,"time":1,"roomid":2,
                 "content":{"nickname":"n","richlevel":1,"content":{"senderid":77,"richlevel":9}}})")
            << 201 << QStringList {"77", "", "", "n", "1", "1", "", "2"};
    // With no nickname in the content, nickname, richlevel (5, not 4) and wellcomes come from the
    // inner content; time comes from the content (1700000001), not the top level (1).
    QTest::newRow("201 nested") << compact(R"({"cmd":201,"time":1,"senderid":0,"roomid":100001,
                 "content":{"time":1700000001,"senderid":0,"richlevel":4,"wellcomes":"outer",
                 "content":{"nickname":"追风少年","richlevel":5,"senderid":88,"wellcomes":"欢迎%nick"}}})")
                                << 201 << QStringList {"88", "",           "",     "追风少年",
                                                       "5",  "1700000001", "欢迎", "100001"};
    // Numbers sent as strings read as 0, and a non-string wellcomes reads as empty.
    QTest::newRow("201 numbers as strings")
            << compact(R"({"cmd":201,"time":"1700000000","senderid":"123","roomid":"100001",
                 "content":{"nickname":"a","richlevel":"3","wellcomes":7}})")
            << 201 << QStringList {"0", "", "", "a", "0", "0", "", "0"};
    // A fraction (12.5) and a value past 2147483647 (3000000000) read as 0; negative whole numbers
    // are kept.
    QTest::newRow("201 fraction, out of range, negative")
            << compact(R"({"cmd":201,"time":-5,"senderid":12.5,"roomid":3000000000,
                 "content":{"nickname":"a","richlevel":-1}})")
            << 201 << QStringList {"0", "", "", "a", "-1", "-5", "", "0"};
    // Missing numbers read as "0" and missing strings as "".
    QTest::newRow("201 missing fields")
            << compact(R"({"cmd":201})") << 201 << QStringList {"0", "", "", "", "0", "0", "", "0"};

    // --- 601 gift: sendername, senderid, senderkgid, receiverkgid,
    // senderrichlevel, giftid, giftname, image, num, pvalue, time, userLogo,
    // roomid
    QTest::newRow("601 flat") << compact(R"({"cmd":601,"time":1700000002,"pvalue":520,"price":1,
                 "content":{"roomid":100001,"receiverkgid":400001,"senderid":501,"senderkgid":1000501,
                 "senderrichlevel":7,"num":1,"giftname":"告白气球","image":"g.png","sendername":"甜甜的西瓜",
                 "userLogo":"u.png","giftid":1005,"content":{"sendername":"inner","price":9}}})")
                              << 601
                              << QStringList {"甜甜的西瓜", "501",      "1000501", "400001", "7",
                                              "1005",       "告白气球", "g.png",   "1",      "520",
                                              "1700000002", "u.png",    "100001"};
    // pvalue 0 falls back to price 30; a gift id sent as a string is kept as text.
    QTest::newRow("601 pvalue 0 takes price, gift id as string")
            << compact(R"({"cmd":601,"time":3,"pvalue":0,"price":30,
                 "content":{"roomid":1,"sendername":"a","giftid":"1002","num":3}})")
            << 601
            << QStringList {"a", "0", "0", "0", "0", "1002", "", "", "3", "30", "3", "", "1"};
    // A numeric gift id of 0 gives an empty field.
    QTest::newRow("601 gift id number 0 is empty")
            << compact(R"({"cmd":601,"content":{"sendername":"a","giftid":0}})") << 601
            << QStringList {"a", "0", "0", "0", "0", "", "", "", "0", "0", "0", "", "0"};
    // An empty sender name with an image present still counts as the content's own record: the
    // inner content, including its price 99, is not used.
    QTest::newRow("601 empty sender name but an image: no fall-back")
            << compact(R"({"cmd":601,"time":4,"pvalue":10,
                 "content":{"roomid":1,"sendername":"","image":"i.png","giftid":7,
                 "content":{"sendername":"inner","image":"inner.png","price":99}}})")
            << 601
            << QStringList {"", "0", "0", "0", "0", "7", "", "i.png", "0", "10", "4", "", "1"};
    // Here the content has neither a sender name nor an image, so the fields come from the inner
    // content: receiverkgid 400001 over 1, and the value 3000 over the top-level pvalue 5. roomid
    // and time still come from the content.
    QTest::newRow("601 nested") << compact(R"({"cmd":601,"time":1,"pvalue":5,"roomid":9,
                 "content":{"roomid":100001,"time":1700000003,"receiverkgid":1,"sendername":"",
                 "content":{"price":3000,"receiverkgid":400001,"sendername":"北方的狼","senderid":42,
                 "senderkgid":1000042,"senderrichlevel":12,"giftname":"跑车","num":2,"giftid":"1006",
                 "image":"car.png","userLogo":"wolf.png","roomid":5}}})")
                                << 601 << QStringList {"北方的狼", "42",   "1000042",    "400001",
                                                       "12",       "1006", "跑车",       "car.png",
                                                       "2",        "3000", "1700000003", "wolf.png",
                                                       "100001"};
    // The content carries its own pvalue 0 and price 40, so 40 is the value rather than the inner
    // 3000.
    QTest::newRow("601 nested value from the content")
            << compact(R"({"cmd":601,"content":{"roomid":1,"time":2,"pvalue":0,"price":40,
                 "content":{"price":3000,"sendername":"s","giftid":0}}})")
            << 601 << QStringList {"s", "0", "0", "0", "0", "", "", "", "0", "40", "2", "", "1"};
    QTest::newRow("601 missing fields")
            << compact(R"({"cmd":601})") << 601
            << QStringList {"", "0", "0", "0", "0", "", "", "", "0", "0", "0", "", "0"};

    // --- 1901 song request: songName, nickName, userId, rodivodId, roomid,
    // level
    QTest::newRow("1901 level in the content")
            << compact(R"({"cmd":1901,"content":{"actionId":1805,"level":"s2","songName":"晴天",
                 "nickName":"听雨","userId":600001,"rodivodId":1600001,"roomid":"100001",
                 "content":{"level":"s9","songName":"inner"}}})")
            << 1901 << QStringList {"晴天", "听雨", "600001", "1600001", "100001", "s2"};
    // The content's level "vip" has no s, so the inner record with "S1" is used; userId as a
    // string reads 0, and a numeric roomid reads empty.
    QTest::newRow("1901 s in the inner content")
            << compact(R"({"cmd":1901,"content":{"actionId":1805,"level":"vip","songName":"outer",
                 "content":{"level":"S1","songName":"稻香","nickName":"麦兜","userId":"7",
                 "rodivodId":8,"roomid":100001}}})")
            << 1901 << QStringList {"稻香", "麦兜", "0", "8", "", "S1"};
    QTest::newRow("1901 lowercase s anywhere") << compact(
            R"({"cmd":1901,"content":{"actionId":1805,"level":"levels3","songName":"a"}})")
                                               << 1901
                                               << QStringList {"a", "", "0", "0", "", "levels3"};

    // --- text lists
    QTest::newRow("321 admin") << compact(
            R"({"cmd":321,"content":{"nickname":"outer","content":{"nickname":"阿狸"}}})")
                               << 321 << QStringList {"阿狸"};
    // Without a nickname an empty text is still queued.
    QTest::newRow("321 without nickname")
            << compact(R"({"cmd":321,"content":{"content":{}}})") << 321 << QStringList {""};
    // nickname and richName are joined by "@#&"; richlevel is not used.
    QTest::newRow("332 level-up") << compact(
            R"({"cmd":332,"content":{"content":{"nickname":"麦兜","richName":"伯爵","richlevel":13}}})")
                                  << 332 << QStringList {"麦兜@#&伯爵"};
    QTest::newRow("333 medal") << compact(
            R"({"cmd":333,"content":{"content":{"medalName":"铁杆粉丝"}}})")
                               << 333 << QStringList {"铁杆粉丝"};
    QTest::newRow("300103 seat") << compact(
            R"({"cmd":300103,"content":{"content":{"sendername":"星辰大海"}}})")
                                 << 300103 << QStringList {"星辰大海"};
    QTest::newRow("501 chat") << compact(
            R"({"cmd":501,"content":{"content":{"chatmsg":"垃圾主播","sendername":"路人甲","senderid":700001}}})")
                              << 501 << QStringList {"垃圾主播@#&路人甲@#&700001"};
    // As elsewhere, a sender id sent as a string becomes "0".
    QTest::newRow("501 sender id as string") << compact(
            R"({"cmd":501,"content":{"content":{"chatmsg":"hi","sendername":"a","senderid":"5"}}})")
                                             << 501 << QStringList {"hi@#&a@#&0"};
    QTest::newRow("501 missing fields")
            << compact(R"({"cmd":501})") << 501 << QStringList {"@#&@#&0"};

    // --- texts as a server may write them: white space, escapes (keys
    // included), numbers with a fraction or an exponent but a whole value
    QTest::newRow("321 escaped and spaced")
            << QStringLiteral("{ \"cmd\" : 321 ,\r\n \"content\" : { \"content\" : "
                              "{ \"nickname\" : \"\\u963f\\u72f8\\\"\" } } }")
            << 321 << QStringList {QStringLiteral("阿狸\"")};
    QTest::newRow("601 exponent value, escaped content key")
            << QStringLiteral("{\"cmd\":6.01e2,\"pvalue\":5.2E2,\"time\":1.0,"
                              "\"cont\\u0065nt\":{\"sendername\":\"a\",\"num\":2e0}}")
            << 601 << QStringList {"a", "0", "0", "0", "0", "", "", "", "2", "520", "1", "", "0"};
}

void TstCmdDataManager::records()
{
    QFETCH(QString, message);
    QFETCH(int, list);
    QFETCH(QStringList, fields);

    // A fresh intake for each row, so the memory of seen texts cannot drop a row that matches an
    // earlier one.
    QCmdDataManager intake;
    intake.appendSocketData(message);
    intake.SlotJSonGiftTimerEvent();
    // drain must return exactly one list holding exactly one record.
    const auto all = drain(intake);
    QCOMPARE(all.keys(), QList<int> {list});
    QCOMPARE(all.value(list).size(), 1);
    QCOMPARE(all.value(list).first(), fields);
}

void TstCmdDataManager::dropped_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("cmd 200") << compact(R"({"cmd":200,"content":{"nickname":"a"}})");
    QTest::newRow("cmd 202") << compact(R"({"cmd":202,"content":{"nickname":"a"}})");
    QTest::newRow("cmd 600") << compact(R"({"cmd":600,"content":{"sendername":"a"}})");
    QTest::newRow("cmd 1900") << compact(R"({"cmd":1900,"content":{"actionId":1805,"level":"s"}})");
    // cmd must be a number; a string "201" is not read as 201.
    QTest::newRow("cmd as string") << compact(R"({"cmd":"201","content":{"nickname":"a"}})");
    QTest::newRow("no cmd") << compact(R"({"content":{"nickname":"a"}})");
    QTest::newRow("1901 no s anywhere") << compact(
            R"({"cmd":1901,"content":{"actionId":1805,"level":"v1","content":{"level":"v2"}}})");
    // Only actionId 1805 is taken for 1901.
    QTest::newRow("1901 action 1806")
            << compact(R"({"cmd":1901,"content":{"actionId":1806,"level":"s1","songName":"a"}})");
    QTest::newRow("1901 action as string")
            << compact(R"({"cmd":1901,"content":{"actionId":"1805","level":"s1"}})");
    QTest::newRow("not JSON") << QStringLiteral("H");
    QTest::newRow("truncated") << QStringLiteral("{\"cmd\":501,\"content\":");
    QTest::newRow("array") << QStringLiteral("[{\"cmd\":501}]");
    QTest::newRow("empty") << QString();
}

void TstCmdDataManager::dropped()
{
    QFETCH(QString, message);
    QCmdDataManager intake;
    intake.appendSocketData(message);
    intake.SlotJSonGiftTimerEvent();
    QVERIFY(drain(intake).isEmpty());
    // Every text is remembered, including the empty and unparsable ones.
    QCOMPARE(intake.rememberedCount(), 1); // remembered even when it does not parse
}

// Qt's JSON parser loses memory on such texts: none reaches it, and however
// many a sender makes, a tick writes one line about them.
void TstCmdDataManager::repeatedKeysDroppedWithOneWarnLineATick()
{
    QCmdDataManager intake;
    // The three texts differ in n, so none is dropped as a repeat; each is dropped for its second
    // content key. The literal is not passed through compact, which would merge the keys.
    const QString hostile = QStringLiteral(R"({"cmd":601,"pvalue":1e1,"n":%1,"content":{"x":1},)"
                                           R"("content":{"sendername":"s","num":1}})");
    for (int i = 0; i < 3; ++i)
        intake.appendSocketData(hostile.arg(i));
    intake.appendSocketData(QStringLiteral(R"({"cmd":333,"a":1,"a":2,"content":{}})"));
    intake.appendSocketData(compact(R"({"cmd":321,"content":{"content":{"nickname":"n"}}})"));
    // Everything the tick writes to file descriptor 2 during its run is captured.
    const QByteArray log = testkit::captureFd(2, [&] { intake.SlotJSonGiftTimerEvent(); });
    QCOMPARE(drain(intake), (QMap<int, QList<QStringList>> {{321, {{"n"}}}}));
    // Three 601 texts plus the 333 with a repeated "a" make 4.
    QCOMPARE(intake.repeatingKeyCount(), quint64(4));
    QCOMPARE(log.count('\n'), 1);
    QVERIFY2(log.contains("\tfunction (QCmdDataManager::SlotJSonGiftTimerEvent)\tline ")
                     && log.endsWith("\tdropped 4 room message(s) that repeat a key\n"),
             log.constData());

    // A tick without such texts writes nothing.
    intake.appendSocketData(compact(R"({"cmd":333,"content":{"content":{"medalName":"m"}}})"));
    // A tick with no repeated-key text writes nothing to stderr.
    QVERIFY(testkit::captureFd(2, [&] { intake.SlotJSonGiftTimerEvent(); }).isEmpty());
}

void TstCmdDataManager::recordsStartEmptyNotNull()
{
    // The 13, 8 and 6 fields match the widths of the 601, 201 and 1901 records in records_data,
    // and each must start as an empty string that is not null.
    const QStringList all = fieldsOf(kv_rodivod::KV_Gift_Model())
            + fieldsOf(kv_rodivod::KV_RoomIn_Model()) + fieldsOf(kv_rodivod::KV_Sing_Model());
    QCOMPARE(all.size(), 13 + 8 + 6);
    for (const QString &field : all) {
        QVERIFY(field.isEmpty());
        QVERIFY(!field.isNull());
    }
}

void TstCmdDataManager::repeatsDropped()
{
    QCmdDataManager intake;
    const QString a = compact(R"({"cmd":321,"content":{"content":{"nickname":"a"}}})");
    const QString b = compact(R"({"cmd":321,"content":{"content":{"nickname":"b"}}})");
    const QString notJson = QStringLiteral("not json");

    // Twice before a tick: queued once.
    intake.appendSocketData(a);
    intake.appendSocketData(a);
    // Unparsable text is remembered too, so its repeat after the tick is dropped as well.
    intake.appendSocketData(notJson);
    intake.SlotJSonGiftTimerEvent();
    QCOMPARE(intake.getSocketCmdList_321(), QList<QString> {"a"});

    // Again after the tick: dropped; a new text still passes, in order.
    intake.appendSocketData(b);
    // a was seen at the first tick, so it is dropped even after that tick.
    intake.appendSocketData(a);
    intake.appendSocketData(notJson);
    intake.SlotJSonGiftTimerEvent();
    QCOMPARE(intake.getSocketCmdList_321(), QList<QString> {"b"});

    // Case matters: not a repeat.
    intake.appendSocketData(a.toUpper());
    intake.SlotJSonGiftTimerEvent();
    // Remembered: a, "not json", b and the upper-case a make 4; received counts all seven appends,
    // repeats included.
    QCOMPARE(intake.rememberedCount(), 4);
    QCOMPARE(intake.receivedCount(), quint64(7));
}

void TstCmdDataManager::retentionWindowBoundsMemory()
{
    QCmdDataManager intake;
    // A window of 3 keeps memory at three texts however many distinct ones arrive.
    intake.setSeenRetention(3);
    auto text = [](int i) {
        return QStringLiteral("{\"cmd\":333,\"content\":{\"content\":{\"medalName\":\"m%1\"}}}")
                .arg(i);
    };
    for (int i = 1; i <= 4; ++i) {
        intake.appendSocketData(text(i));
        intake.SlotJSonGiftTimerEvent();
    }
    QCOMPARE(intake.getSocketCmdList_333().size(), 4);
    // After four ticks only m2, m3 and m4 are remembered.
    QCOMPARE(intake.rememberedCount(), 3);

    // m2..m4 are within the window, m1 has been forgotten.
    for (int i = 4; i >= 1; --i)
        intake.appendSocketData(text(i));
    intake.SlotJSonGiftTimerEvent();
    // m4, m3 and m2 are still in the window and dropped; only the forgotten m1 passes.
    QCOMPARE(intake.getSocketCmdList_333(), QList<QString> {"m1"});
    QCOMPARE(intake.rememberedCount(), 3);

    // Many distinct texts later the memory is still the window.
    for (int i = 100; i < 1100; ++i)
        intake.appendSocketData(text(i));
    intake.SlotJSonGiftTimerEvent();
    QCOMPARE(intake.getSocketCmdList_333().size(), 1000);
    // All 1000 distinct texts pass, while the memory stays at the window's 3.
    QCOMPARE(intake.rememberedCount(), 3);
    intake.appendSocketData(text(1099));
    intake.SlotJSonGiftTimerEvent();
    // text(1099) was among the last three remembered, so it is dropped.
    QVERIFY(intake.getSocketCmdList_333().isEmpty());
}

void TstCmdDataManager::gettersTakeAndClear()
{
    QCmdDataManager intake;
    const QStringList texts = {
            compact(R"({"cmd":501,"content":{"content":{"chatmsg":"one","sendername":"a","senderid":1}}})"),
            compact(R"({"cmd":601,"content":{"sendername":"a"}})"),
            compact(R"({"cmd":501,"content":{"content":{"chatmsg":"two","sendername":"b","senderid":2}}})"),
    };
    for (const QString &t : texts)
        intake.appendSocketData(t);
    intake.SlotJSonGiftTimerEvent();
    // Order is kept across the 601 text between the two 501 texts, and a second call shows the
    // getter emptied its list.
    QCOMPARE(intake.getSocketCmdList_501(), (QList<QString> {"one@#&a@#&1", "two@#&b@#&2"}));
    QVERIFY(intake.getSocketCmdList_501().isEmpty());
    QCOMPARE(intake.getSocketCmdList_601().size(), 1);
    QVERIFY(intake.getSocketCmdList_601().isEmpty());
    // A list that nothing was added to returns empty.
    QVERIFY(intake.getSocketCmdList_201().isEmpty());
}

void TstCmdDataManager::parseTimerRunsByItself()
{
    QCmdDataManager intake;
    intake.appendSocketData(compact(R"({"cmd":321,"content":{"content":{"nickname":"a"}}})"));
    QList<QString> got;
    // No manual tick here: QTRY spins the event loop so the intake's own timer parses the text.
    // got accumulates because each getter call empties the list it returns.
    QTRY_VERIFY_WITH_TIMEOUT((got += intake.getSocketCmdList_321(), !got.isEmpty()), 3000);
    QCOMPARE(got, QList<QString> {"a"});
}

QTEST_GUILESS_MAIN(TstCmdDataManager)
#include "tst_cmddatamanager.moc"
