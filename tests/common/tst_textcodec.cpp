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
