/*
 * Checks QAesCipher's AES-128 block encryption against a standard vector, the sizes and fill of
 * encrypt's output, and fixed base64 forms from protect. It also checks that encryption is ECB
 * under one fixed key and comes from a single shared instance. A local helper decrypts with
 * OpenSSL without removing padding, so the tests see exactly which fill bytes encrypt appended.
 */
#include "gbkfixtures.h"
#include "qaescipher.h"
#include "textcodec.h"

#include <QtTest>

#include <openssl/evp.h>

using brennick::QAesCipher;

namespace {

// Undoes the raw encryption, to look at the fill that went in.
QByteArray decryptRaw(const QByteArray &cipher)
{
    // This key must equal the cipher's own; otherwise every sizesAndFill row fails on the
    // decrypted bytes.
    const QByteArray key("{qr#=LOPfta,,k:}");
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char *>(key.constData()), nullptr);
    // Padding is off so the fill bytes stay in the output for comparison instead of being checked
    // and stripped.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(cipher.size(), Qt::Uninitialized);
    int n = 0;
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                      reinterpret_cast<const unsigned char *>(cipher.constData()), cipher.size());
    EVP_CIPHER_CTX_free(ctx);
    // n is the count of bytes OpenSSL produced; with padding off and whole blocks it equals the
    // input size.
    return out.left(n);
}

} // namespace

class TstAesCipher : public QObject
{
    Q_OBJECT
private slots:
    void fips197Vector();
    void sizesAndFill_data();
    void sizesAndFill();
    void knownProtectedForms_data();
    void knownProtectedForms();
    void ecbUnderAFixedKey();
    void oneSharedInstance();
};

void TstAesCipher::fips197Vector()
{
    // FIPS-197, appendix C.1.
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    QCOMPARE(QAesCipher::encryptBlocks(key, plain).toHex(),
             QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));
    // encryptBlocks returns empty for a key that is not 16 bytes or input that is not whole
    // blocks, rather than filling it.
    QVERIFY(QAesCipher::encryptBlocks(key.left(15), plain).isEmpty());
    QVERIFY(QAesCipher::encryptBlocks(key, plain.left(15)).isEmpty());
}

void TstAesCipher::sizesAndFill_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("encrypted");
    QTest::addColumn<int>("base64");
    QTest::addColumn<QByteArray>("filled");
    QTest::newRow("empty") << QByteArray() << 0 << 0 << QByteArray();
    // Each of the n missing bytes is filled with the value n: 1 byte gets fifteen bytes of 15, and
    // 15 bytes get one 0x01. An exact block gets no fill, and empty input stays empty. Base64 of
    // 16 bytes is 24 characters; of 32 bytes, 44.
    QTest::newRow("1 byte") << QByteArray("a") << 16 << 24 << "a" + QByteArray(15, 15);
    QTest::newRow("15 bytes") << QByteArray(15, 'b') << 16 << 24 << QByteArray(15, 'b') + '\x01';
    QTest::newRow("16 bytes, no fill") << QByteArray(16, 'c') << 16 << 24 << QByteArray(16, 'c');
    QTest::newRow("17 bytes") << QByteArray(17, 'd') << 32 << 44
                              << QByteArray(17, 'd') + QByteArray(15, 15);
    QTest::newRow("32 bytes, no fill") << QByteArray(32, 'e') << 32 << 44 << QByteArray(32, 'e');
    // Sixteen GBK bytes fill one block exactly, so nothing is appended.
    QTest::newRow("eight Chinese characters")
            << tessiva::toLocal8Bit(testkit::gbk::sixteenByteText()) << 16 << 24
            << tessiva::toLocal8Bit(testkit::gbk::sixteenByteText());
}

void TstAesCipher::sizesAndFill()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, encrypted);
    QFETCH(int, base64);
    QFETCH(QByteArray, filled);
    const QByteArray out = QAesCipher::getInstance()->encrypt(plain);
    QCOMPARE(out.size(), encrypted);
    QCOMPARE(out.toBase64().size(), base64);
    QCOMPARE(decryptRaw(out), filled);
}

void TstAesCipher::knownProtectedForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("protectedForm");
    // The forms are pinned exactly, so a change to key, mode, fill or text conversion shows here.
    // One block gives 24 characters, two give 44.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("shorter than a block") << "main run"
                                          << "QdL0gMGP/3nTMgfoIZAyTg==";
    QTest::newRow("one block") << "0123456789abcdef"
                               << "/Ue5z8WAnHgg1mzpAibdEA==";
    QTest::newRow("one block of GBK")
            << testkit::gbk::sixteenByteText() << "4Ea2awnEKu09Xm+AyuVeWQ==";
    QTest::newRow("one byte over") << "0123456789abcdefX"
                                   << "/Ue5z8WAnHgg1mzpAibdEModkIENsl8CN5trKqyAgaQ=";
}

void TstAesCipher::knownProtectedForms()
{
    QFETCH(QString, text);
    QFETCH(QString, protectedForm);
    QCOMPARE(QAesCipher::getInstance()->protect(text), protectedForm);
}

void TstAesCipher::ecbUnderAFixedKey()
{
    QAesCipher *aes = QAesCipher::getInstance();
    const QByteArray a = aes->encrypt("0123456789abcdef-first");
    const QByteArray b = aes->encrypt("0123456789abcdef-second one");
    // With ECB and no IV, equal 16-byte prefixes give equal first blocks, and equal inputs give
    // equal outputs.
    QCOMPARE(a.left(16), b.left(16));
    QVERIFY(a.mid(16) != b.mid(16));
    QCOMPARE(aes->encrypt("repeat"), aes->encrypt("repeat"));
}

void TstAesCipher::oneSharedInstance()
{
    QCOMPARE(QAesCipher::getInstance(), QAesCipher::getInstance());
}

QTEST_GUILESS_MAIN(TstAesCipher)
#include "tst_aescipher.moc"
