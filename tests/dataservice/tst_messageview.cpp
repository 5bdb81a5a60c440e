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

QTEST_GUILESS_MAIN(TstMessageView)
#include "tst_messageview.moc"
