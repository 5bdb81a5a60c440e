#include "messageview.h"
#include "roommessages.h"

#include <QtTest>

#include <cmath>

using brennick::MessageView;

namespace {

// The reading rules applied to the document's own values.
int documentInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (d < -2147483648.0 || d > 2147483647.0 || d != std::floor(d))
        return 0;
    return int(d);
}

QString documentText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

// The one-pass reader of room messages must give exactly what the parsed
// document gives, member by member, on the three levels it indexes.
class TstMessageView : public QObject
{
    Q_OBJECT
private slots:
    void sameAsTheDocument_data();
    void sameAsTheDocument();
    void roomStreamSameAsTheDocument();
    void plainCheck_data();
    void plainCheck();
    void plainTextsAreDocuments();

private:
    static void compareLevel(const QJsonObject &document, const MessageView::Fields &view,
                             int level, const QString &path);
    static void compareText(const QByteArray &utf8);
};

void TstMessageView::compareLevel(const QJsonObject &document, const MessageView::Fields &view,
                                  int level, const QString &path)
{
    for (auto it = document.constBegin(); it != document.constEnd(); ++it) {
        const QByteArray key = it.key().toLatin1();
        const MessageView::Value value = view.find(key.constData(), key.size());
        const QString where = path + '.' + it.key();
        QVERIFY2(value.kind != MessageView::Value::Absent, qPrintable(where));
        QCOMPARE(MessageView::toInt(value), documentInt(it.value()));
        QCOMPARE(MessageView::toText(value), documentText(it.value()));
        QCOMPARE(value.kind == MessageView::Value::String, it.value().isString());
        QCOMPARE(value.kind == MessageView::Value::Object, it.value().isObject());
        if (it.key() == QLatin1String("content") && level < 2) {
            compareLevel(it.value().toObject(), MessageView::objectOf(value), level + 1, where);
            if (QTest::currentTestFailed())
                return;
        }
    }
    QCOMPARE(view.find("no such key", 11).kind, MessageView::Value::Absent);
    if (level < 2 && !document.value(QLatin1String("content")).isObject())
        QVERIFY(MessageView::objectOf(view.value("content")).members.isEmpty());
}

void TstMessageView::compareText(const QByteArray &utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    QVERIFY2(document.isObject(), utf8.constData());
    const MessageView view(utf8);
    compareLevel(document.object(), view.message(), 0, QStringLiteral("message"));
}

void TstMessageView::sameAsTheDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("flat") << QByteArray(R"({"cmd":601,"time":1,"content":{"a":"b","n":3}})");
    QTest::newRow("white space everywhere") << QByteArray(
            " \r\n\t{ \"cmd\" : 501 ,\n\"content\" :\t{ \"content\" : { \"x\" : \"y\" } } }\n");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"cmd\":201,\"roomid\":7}");
    QTest::newRow("escapes") << QByteArray(
            R"({"t":"a\"b\\c\/d\b\f\n\r\t\u4e2d\u6587","q":"\\","e":"\\\"","z":"x\u0000y","u":"\x\q"})");
    QTest::newRow("surrogates") << QByteArray(R"({"pair":"\ud83d\ude00","lone":"\ud83d!"})");
    QTest::newRow("raw UTF-8 and tab") << QByteArray("{\"n\":\"小鱼儿\ttab\",\"cmd\":1}");
    QTest::newRow("escaped keys") << QByteArray(
            R"({"\u0063md":333,"cont\u0065nt":{"con\u0074ent":{"medalName":"m"}}})");
    QTest::newRow("last of equal keys counts") << QByteArray(
            R"({"a":1,"a":"two","content":{"x":1},"content":{"y":2,"content":{"z":3}}})");
    QTest::newRow("content not an object last") << QByteArray(R"({"content":{"x":1},"content":5})");
    QTest::newRow("numbers") << QByteArray(
            R"({"a":-0,"b":1.0,"c":1e2,"d":-1E+2,"e":1.5,"f":2147483647,"g":2147483648,)"
            R"("h":-2147483648,"i":-2147483649,"j":9223372036854775808,"l":0.1e1,)"
            R"("m":12345678901,"n":true,"o":null,"p":"12","q":.5,"r":1.,"s":-.0,"t":3.})");
    QTest::newRow("nested values skipped")
            << QByteArray(R"({"arr":[1,{"b":"}]"},"[{"],"obj":{"s":"\"}","t":{}},"cmd":501,)"
                          R"("content":{"list":[[],[{}]],"content":{"chatmsg":"\\"}}})");
    QTest::newRow("empty objects") << QByteArray(R"({"content":{"content":{}}})");
    QTest::newRow("deeper content not indexed")
            << QByteArray(R"({"content":{"content":{"content":{"x":1},"y":"z"}}})");
}

void TstMessageView::sameAsTheDocument()
{
    QFETCH(QByteArray, text);
    compareText(text);
}

void TstMessageView::roomStreamSameAsTheDocument()
{
    devserver::RoomMessageGenerator stream(QStringLiteral("100001"), 4242);
    for (int i = 0; i < 5000; ++i) {
        compareText(stream.next().toUtf8());
        if (QTest::currentTestFailed())
            return;
    }
}

void TstMessageView::plainCheck_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("plain");
    QTest::newRow("room message") << QByteArray(
            R"({"cmd":501,"content":{"content":{"a":[1,-2.5,true,false,null,{}]}}})")
                                  << true;
    QTest::newRow("white space") << QByteArray(" \r\n{ \"a\" : 1 }\t") << true;
    QTest::newRow("Chinese") << QByteArray("{\"n\":\"小鱼儿😀\"}") << true;
    QTest::newRow("escapes") << QByteArray(R"({"a":"\"\\\/\b\f\n\r\t\u4e2D"})") << true;
    QTest::newRow("15 digits") << QByteArray(R"({"a":123456789012345,"b":0.12345678901234})")
                               << true;
    // Left to the document, valid or not.
    QTest::newRow("16 digits") << QByteArray(R"({"a":1234567890123456})") << false;
    QTest::newRow("exponent") << QByteArray(R"({"a":1e2})") << false;
    QTest::newRow(".5") << QByteArray(R"({"a":.5})") << false;
    QTest::newRow("1.") << QByteArray(R"({"a":1.})") << false;
    QTest::newRow("leading zero") << QByteArray(R"({"a":01})") << false;
    QTest::newRow("unknown escape") << QByteArray(R"({"a":"\x"})") << false;
    QTest::newRow("short unicode escape") << QByteArray(R"({"a":"\u12"})") << false;
    QTest::newRow("tab in a string") << QByteArray("{\"a\":\"\t\"}") << false;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}") << false;
    QTest::newRow("overlong") << QByteArray("{\"a\":\"\xC0\x80\"}") << false;
    QTest::newRow("encoded surrogate") << QByteArray("{\"a\":\"\xED\xA0\xBD\"}") << false;
    QTest::newRow("noncharacter") << QByteArray("{\"a\":\"\xEF\xBF\xBF\"}") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("{\"a\":\"\xF4\x90\x80\x80\"}") << false;
    QTest::newRow("truncated sequence") << QByteArray("{\"a\":\"\xE4\xB8\"}") << false;
    QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})") << false;
    QTest::newRow("garbage after") << QByteArray(R"({"a":1}x)") << false;
    QTest::newRow("array at the top") << QByteArray(R"([{"a":1}])") << false;
    QTest::newRow("too deep")
            << QByteArray(70, '[').prepend("{\"a\":").append(QByteArray(70, ']')).append('}')
            << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TstMessageView::plainCheck()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, plain);
    QCOMPARE(MessageView::isPlainObject(text), plain);
    if (plain)
        QVERIFY(QJsonDocument::fromJson(text).isObject());
}

// Whatever the check calls plain, the document must accept as an object:
// room messages with random damage, thousands of them.
void TstMessageView::plainTextsAreDocuments()
{
    devserver::RoomMessageGenerator stream(QStringLiteral("100001"), 99);
    QRandomGenerator random(12345);
    const QByteArray pieces[] = {"\"",   "\\",   "{",    "}",       "[",
                                 "]",    ",",    ":",    "0",       "-",
                                 ".",    "e",    "E",    "+",       "u",
                                 " ",    "\t",   "x",    "\x80",    "\xC3",
                                 "\xED", "\xEF", "\xBF", "\xF4",    QByteArray(1, '\0'),
                                 "true", "nul",  "\\u",  "\\ud83d", "00",
                                 "1e400"};
    int plain = 0;
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray text = stream.next().toUtf8();
        const int edits = int(random.bounded(4u));
        for (int e = 0; e < edits; ++e) {
            const int at = int(random.bounded(quint32(text.size() + 1)));
            const QByteArray &piece
                    = pieces[random.bounded(quint32(sizeof pieces / sizeof pieces[0]))];
            switch (random.bounded(3u)) {
            case 0:
                text.insert(at, piece);
                break;
            case 1:
                text.remove(at, 1 + int(random.bounded(3u)));
                break;
            default:
                text.replace(at, 1, piece);
                break;
            }
        }
        const bool isPlain = MessageView::isPlainObject(text);
        const bool isDocument = QJsonDocument::fromJson(text).isObject();
        QVERIFY2(!isPlain || isDocument, text.toPercentEncoding().constData());
        plain += isPlain ? 1 : 0;
        accepted += isDocument ? 1 : 0;
    }
    // The damage must leave both kinds, or the check proves little.
    QVERIFY2(plain > 3000 && accepted - plain > 100,
             qPrintable(QStringLiteral("%1 plain, %2 documents").arg(plain).arg(accepted)));
}

QTEST_GUILESS_MAIN(TstMessageView)
#include "tst_messageview.moc"
