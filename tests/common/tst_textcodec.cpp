/*
 * Checks tessiva's text conversion. toLocal8Bit and fromLocal8Bit write GBK bytes where GBK has a
 * character and GB18030 bytes otherwise, read both back, and ignore the process locale. Fixtures
 * and hex rows pin exact byte sequences, while everyBasicPlaneCharacter sweeps the whole basic
 * plane against Qt's own GBK and GB18030 codecs. Other slots check single bytes that earlier texts
 * may hold, decoding by a Content-Type charset with GBK as the fallback, and how maskCredential
 * hides all but a short prefix.
 */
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
    void everyBasicPlaneCharacter();
    void beyondGbk_data();
    void beyondGbk();
    void earlierSingleBytes_data();
    void earlierSingleBytes();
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
    // An empty text converts to empty bytes and back.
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
    // Eight Chinese characters take two bytes each in GBK, so a size of 16 shows the locale codec
    // was not used.
    QCOMPARE(tessiva::toLocal8Bit(testkit::gbk::sixteenByteText()).size(), 16);
    // Converting must not replace the locale codec as a side effect.
    QCOMPARE(QTextCodec::codecForLocale(), before);
}

void TstTextCodec::everyBasicPlaneCharacter()
{
    // Every character of the basic plane goes out and comes back. Every one
    // GBK can write is written with GBK's own bytes, so that stored settings,
    // log lines and request bodies of such texts stay as they were; the others
    // with GB18030's. What is written is GB18030 that a reader takes (the euro
    // sign's 0x80 aside, GBK's own byte, which is read back too). GBK gave
    // private-use characters to some two-byte codes that have since got real
    // characters (such as "⺁"): those codes read as the real characters. No
    // character reads back as U+FFFD.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    // Both codecs must exist in this Qt build; without them the comparisons below mean nothing.
    QVERIFY(gbk && gb18030);
    // The private-use range checked here runs from U+E000 up to, but not including, U+F900.
    const auto isPrivateUse = [](QChar c) { return c.unicode() >= 0xe000 && c.unicode() < 0xf900; };
    QString all;
    QByteArray allBytes;
    int gbkCharacters = 0;
    // The loop starts at 1, skipping U+0000, and skips surrogates because a lone surrogate is not
    // a character.
    for (uint u = 1; u < 0x10000; ++u) {
        if (u >= 0xd800 && u < 0xe000)
            continue;
        const QString text {QChar(char16_t(u))};
        const QString where = QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0'));
        const QByteArray out = tessiva::toLocal8Bit(text);
        const QString back = tessiva::fromLocal8Bit(out);

        const QByteArray gbkBytes = gbk->fromUnicode(text);
        // Qt's GBK codec writes "?" for a character it cannot encode, so "?" counts as GBK only
        // for '?' itself.
        const bool inGbk = !gbkBytes.isEmpty() && (gbkBytes != "?" || u == '?');
        if (inGbk) {
            ++gbkCharacters;
            // GBK's single byte 0xFF for U+F8F5 is no GB18030.
            const QByteArray expected = u == 0xf8f5 ? gb18030->fromUnicode(text) : gbkBytes;
            QVERIFY2(out == expected,
                     qPrintable(where + QStringLiteral(" written as ")
                                + QString::fromLatin1(out.toHex())));
        } else {
            // Characters GBK lacks must match Qt's GB18030 bytes exactly.
            QVERIFY2(out == gb18030->fromUnicode(text), qPrintable(where));
        }
        // U+FFFD is excluded because it rightly reads back as itself.
        if (u != 0x20ac && u != 0xfffd)
            QVERIFY2(!gb18030->toUnicode(out).contains(QChar::ReplacementCharacter),
                     qPrintable(where + QStringLiteral(" written as ")
                                + QString::fromLatin1(out.toHex())));

        // Characters that round-trip are collected so the whole string can be converted in one
        // call at the end.
        if (back == text) {
            all += text;
            allBytes += out;
            continue;
        }
        // Only a private-use character on a code GB18030 gave to a real
        // character may come back as that character.
        QVERIFY2(inGbk && isPrivateUse(text.at(0)),
                 qPrintable(where + QStringLiteral(" read back as ") + back));
        // The substitute must be one real character: not private use and not U+FFFD.
        QVERIFY2(back.size() == 1 && !isPrivateUse(back.at(0))
                         && back.at(0) != QChar::ReplacementCharacter,
                 qPrintable(where + QStringLiteral(" read back as ") + back));
    }
    // A lower bound guards against a GBK codec that encodes almost nothing. That would send every
    // character through the GB18030 branch and leave the GBK expectation untested.
    QVERIFY(gbkCharacters > 20000);
    // Converting the long text must equal the concatenation of the single conversions, so
    // neighbouring characters never change each other's bytes.
    QCOMPARE(tessiva::toLocal8Bit(all), allBytes);
    QCOMPARE(tessiva::fromLocal8Bit(allBytes), all);
}

void TstTextCodec::beyondGbk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // These rows mix two-byte and four-byte sequences in one string, so the reader must tell the
    // lengths apart as it goes.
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
    // U+F8F5 gets GB18030's bytes rather than GBK's single 0xFF, as in the sweep.
    QTest::newRow("private use GBK wrote as 0xff")
            << QStringLiteral("a\uf8f5b") << QByteArray::fromHex("618339fe3062");
    QTest::newRow("private use on a GBK code")
            << QStringLiteral("\ue000\ue4c6") << QByteArray::fromHex("aaa1a140");
}

void TstTextCodec::beyondGbk()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(tessiva::toLocal8Bit(text), bytes);
    QCOMPARE(tessiva::fromLocal8Bit(bytes), text);
}

void TstTextCodec::earlierSingleBytes_data()
{
    // Texts written by earlier versions: GBK's single bytes read as GBK read
    // them, wherever they stand.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("euro sign") << QByteArray::fromHex("80") << QStringLiteral("€");
    QTest::newRow("0xff alone") << QByteArray::fromHex("ff") << QStringLiteral("\uf8f5");
    // 0xFF between or after multi-byte sequences must still be read as one character and must not
    // swallow the byte after it.
    QTest::newRow("0xff between two-byte characters")
            << QByteArray::fromHex("d6d0ffcec4") << QStringLiteral("中\uf8f5文");
    QTest::newRow("0xff after a four-byte character")
            << QByteArray::fromHex("9439bd35ff80") << QStringLiteral("🎉\uf8f5€");
}

void TstTextCodec::earlierSingleBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(tessiva::fromLocal8Bit(bytes), text);
}

void TstTextCodec::declaredCharset_data()
{
    const QString name = QStringLiteral("对面的主播");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The charset name is matched case-insensitively, quotes are removed, and later parameters are
    // ignored.
    QTest::newRow("utf-8") << QByteArray("application/json; charset=UTF-8") << name.toUtf8()
                           << name;
    QTest::newRow("quoted, other parameter after")
            << QByteArray("text/plain;Charset=\"utf-8\"; format=flowed") << name.toUtf8() << name;
    QTest::newRow("gbk") << QByteArray("application/json; charset=GBK")
                         << tessiva::toLocal8Bit(name) << name;
    const QString withEmoji = QStringLiteral("欢迎【玩家名】🎉");
    // GBK and gb2312 declarations are read with fromLocal8Bit's reader, so characters written as
    // GB18030 still come back.
    QTest::newRow("gbk beyond gbk") << QByteArray("application/json; charset=GBK")
                                    << tessiva::toLocal8Bit(withEmoji) << withEmoji;
    QTest::newRow("gb2312 beyond gb2312") << QByteArray("text/html; charset=gb2312")
                                          << tessiva::toLocal8Bit(withEmoji) << withEmoji;
    // No charset, no header, an unknown charset and an empty charset value all fall back to GBK.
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
    // Texts longer than four characters keep their first four plus "***"; texts of four or fewer
    // become "***".
    QTest::newRow("token") << "abcdef123456"
                           << "abcd***";
    QTest::newRow("five") << "12345"
                          << "1234***";
    QTest::newRow("four") << "1234"
                          << "***";
    QTest::newRow("one") << "x"
                         << "***";
    // An empty text stays empty, so an unset credential never shows as "***".
    QTest::newRow("empty") << QString() << QString();
    // Length counts characters, not bytes: six Chinese characters keep the first four.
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
