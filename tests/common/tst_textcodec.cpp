#include "credentials.h"
#include "gbkfixtures.h"
#include "textcodec.h"

#include <QtTest>

class TstTextCodec : public QObject
{
    Q_OBJECT
private slots:
    void gbkBothWays_data();
    void gbkBothWays();
    void gbkIgnoresTheLocale();
    void gbkCharactersKeepTheirBytes();
    void beyondGbk_data();
    void beyondGbk();
    void declaredCharset_data();
    void declaredCharset();
    void masking_data();
    void masking();
};

void TstTextCodec::gbkBothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    for (const auto &f : testkit::gbk::fixtures())
        QTest::newRow(f.name) << f.text << f.bytes;
    QTest::newRow("empty") << QString() << QByteArray();
}

void TstTextCodec::gbkBothWays()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(tessiva::toLocal8Bit(text), bytes);
    QCOMPARE(tessiva::fromLocal8Bit(bytes), text);
}

void TstTextCodec::gbkIgnoresTheLocale()
{
    // A UTF-8 locale must not change what goes over the wire.
    QTextCodec *before = QTextCodec::codecForLocale();
    QCOMPARE(tessiva::toLocal8Bit(testkit::gbk::sixteenByteText()).size(), 16);
    QCOMPARE(QTextCodec::codecForLocale(), before);
}

void TstTextCodec::gbkCharactersKeepTheirBytes()
{
    // Every character GBK can write is written with GBK's own bytes, so that
    // stored settings, log lines and request bodies of such texts stay as
    // they were; and it reads back as itself. GBK gave private-use characters
    // to some two-byte codes that have since got real characters (such as
    // "⺁"): those codes read as the real characters.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QVERIFY(gbk);
    QString all;
    QByteArray allBytes;
    int checked = 0;
    for (uint u = 1; u < 0x10000; ++u) {
        if (u >= 0xd800 && u < 0xe000)
            continue;
        const QString text {QChar(char16_t(u))};
        const QByteArray bytes = gbk->fromUnicode(text);
        if (bytes.isEmpty() || (bytes == "?" && u != '?'))
            continue; // not a GBK character
        QCOMPARE(tessiva::toLocal8Bit(text), bytes);
        const bool privateUse = u >= 0xe000 && u < 0xf900;
        if (!privateUse) {
            QCOMPARE(tessiva::fromLocal8Bit(bytes), text);
            all += text;
            allBytes += bytes;
        }
        ++checked;
    }
    QVERIFY(checked > 20000);
    QCOMPARE(tessiva::toLocal8Bit(all), allBytes);
    QCOMPARE(tessiva::fromLocal8Bit(allBytes), all);
}

void TstTextCodec::beyondGbk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("greeting with emoji")
            << QStringLiteral("欢迎【玩家名】🎉❤")
            << QByteArray::fromHex("bbb6d3ada1becde6bcd2c3fba1bf9439bd358137c538");
    QTest::newRow("emoji with skin tone")
            << QStringLiteral("👍🏻") << QByteArray::fromHex("9439d1319439c839");
    QTest::newRow("zero-width joiner")
            << QStringLiteral("a\u200db") << QByteArray::fromHex("618136a43962");
    QTest::newRow("supplementary ideographs")
            << QStringLiteral("𠀀𪚥") << QByteArray::fromHex("953282369835ee37");
    QTest::newRow("extension A") << QStringLiteral("㐀") << QByteArray::fromHex("8139ee39");
    QTest::newRow("radical on a former private-use code")
            << QStringLiteral("⺁") << QByteArray::fromHex("fe50");
    QTest::newRow("latin on a former private-use code")
            << QStringLiteral("ḿ") << QByteArray::fromHex("a8bc");
    QTest::newRow("tibetan and hangul")
            << QStringLiteral("ཀ걸") << QByteArray::fromHex("8132ee388237db35");
    QTest::newRow("euro sign between")
            << QStringLiteral("€5🎉€") << QByteArray::fromHex("80359439bd3580");
}

void TstTextCodec::beyondGbk()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(tessiva::toLocal8Bit(text), bytes);
    QCOMPARE(tessiva::fromLocal8Bit(bytes), text);
}

void TstTextCodec::declaredCharset_data()
{
    const QString name = QStringLiteral("对面的主播");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("application/json; charset=UTF-8") << name.toUtf8()
                           << name;
    QTest::newRow("quoted, other parameter after")
            << QByteArray("text/plain;Charset=\"utf-8\"; format=flowed") << name.toUtf8() << name;
    QTest::newRow("gbk") << QByteArray("application/json; charset=GBK")
                         << tessiva::toLocal8Bit(name) << name;
    const QString withEmoji = QStringLiteral("欢迎【玩家名】🎉");
    QTest::newRow("gbk beyond gbk") << QByteArray("application/json; charset=GBK")
                                    << tessiva::toLocal8Bit(withEmoji) << withEmoji;
    QTest::newRow("gb2312 beyond gb2312") << QByteArray("text/html; charset=gb2312")
                                          << tessiva::toLocal8Bit(withEmoji) << withEmoji;
    QTest::newRow("none: gbk") << QByteArray("application/json") << tessiva::toLocal8Bit(name)
                               << name;
    QTest::newRow("no header: gbk") << QByteArray() << tessiva::toLocal8Bit(name) << name;
    QTest::newRow("unknown: gbk") << QByteArray("application/json; charset=x-nonesuch")
                                  << tessiva::toLocal8Bit(name) << name;
    QTest::newRow("empty value: gbk")
            << QByteArray("application/json; charset=") << tessiva::toLocal8Bit(name) << name;
}

void TstTextCodec::declaredCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(tessiva::fromDeclaredCharset(contentType, bytes), text);
}

void TstTextCodec::masking_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("shown");
    QTest::newRow("token") << "abcdef123456"
                           << "abcd***";
    QTest::newRow("five") << "12345"
                          << "1234***";
    QTest::newRow("four") << "1234"
                          << "***";
    QTest::newRow("one") << "x"
                         << "***";
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("chinese") << "密码是很长的"
                             << "密码是很***";
}

void TstTextCodec::masking()
{
    QFETCH(QString, secret);
    QFETCH(QString, shown);
    QCOMPARE(tessiva::maskCredential(secret), shown);
}

QTEST_GUILESS_MAIN(TstTextCodec)
#include "tst_textcodec.moc"
