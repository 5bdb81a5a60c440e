/*
 * Wraps one OpenSSL AES-128 ECB encryption context with padding turned off, so each run takes
 * whole 16-byte blocks and gives back exactly as many bytes. newEcbContext builds and keys a
 * context, and runBlocks restarts that context and encrypts one batch. The shared instance keeps
 * its context for as long as it lives, while encryptBlocks builds a context for a single call and
 * frees it afterwards.
 */
#include "qaescipher.h"

#include "textcodec.h"

#include <openssl/evp.h>

namespace brennick {

namespace {

const char kBuiltInKey[] = "{qr#=LOPfta,,k:}";

EVP_CIPHER_CTX *newEcbContext(const QByteArray &key)
{
    // Any key length other than 16 bytes gives a null context, and runBlocks turns a null context
    // into an empty result.
    if (key.size() != QAesCipher::kBlockSize)
        return nullptr;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return nullptr;
    // Padding is turned off so that OpenSSL adds no block of its own; the byte-count check in
    // runBlocks depends on this.
    if (EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), nullptr)
                != 1
        || EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

QByteArray runBlocks(EVP_CIPHER_CTX *ctx, const QByteArray &blocks)
{
    // A null context, an empty input or a last block that is only partly filled all give the empty
    // result.
    if (!ctx || blocks.isEmpty() || blocks.size() % QAesCipher::kBlockSize != 0)
        return QByteArray();
    // Restart on the expanded key without computing it again.
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nullptr) != 1)
        return QByteArray();
    QByteArray out(blocks.size(), Qt::Uninitialized);
    int written = 0;
    // No final call follows: with padding off and whole blocks, the update alone writes every
    // byte, and the written check confirms that it did.
    if (EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(blocks.constData()),
                          blocks.size())
                != 1
        || written != blocks.size())
        return QByteArray();
    return out;
}

} // namespace

QAesCipher::QAesCipher(const QByteArray &key) : m_ctx(newEcbContext(key)) { }

QAesCipher::~QAesCipher()
{
    EVP_CIPHER_CTX_free(m_ctx);
}

QAesCipher *QAesCipher::getInstance()
{
    static QAesCipher *const instance
            = new QAesCipher(QByteArray(kBuiltInKey, int(sizeof kBuiltInKey - 1)));
    return instance;
}

QByteArray QAesCipher::encrypt(const QByteArray &plain) const
{
    if (plain.isEmpty())
        return QByteArray();
    QByteArray blocks = plain;
    const int rest = plain.size() % kBlockSize;
    if (rest != 0) {
        // For example, a 20-byte text has rest 4, so 12 bytes of value 12 are added, and 32 bytes
        // are encrypted.
        const char fill = char(kBlockSize - rest);
        blocks.append(QByteArray(kBlockSize - rest, fill));
    }
    return runBlocks(m_ctx, blocks);
}

QString QAesCipher::protect(const QString &text) const
{
    return QString::fromLatin1(encrypt(tessiva::toLocal8Bit(text)).toBase64());
}

QByteArray QAesCipher::encryptBlocks(const QByteArray &key, const QByteArray &blocks)
{
    EVP_CIPHER_CTX *ctx = newEcbContext(key);
    const QByteArray out = runBlocks(ctx, blocks);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

} // namespace brennick
