#pragma once

#include <QByteArray>
#include <QString>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace brennick {

// AES-128 in ECB mode under the library's built-in key, used to protect texts
// that leave the process (data-store uploads, companion arguments). Only
// encrypts. A last partial block of r bytes is filled with 16 - r bytes of
// value 16 - r; a text whose length is a multiple of 16 gets no fill at all.
class QAesCipher
{
public:
    static QAesCipher *getInstance();

    // An empty input gives an empty result.
    QByteArray encrypt(const QByteArray &plain) const;

    // The protected form of a text: local 8-bit bytes, encrypt, Base64.
    QString protect(const QString &text) const;

    // Plain AES-128 ECB of whole blocks under any 16-byte key; empty when the
    // key or the length is not right.
    static QByteArray encryptBlocks(const QByteArray &key, const QByteArray &blocks);

    static constexpr int kBlockSize = 16;
    static constexpr int kKeyBits = 128;

    QAesCipher(const QAesCipher &) = delete;
    QAesCipher &operator=(const QAesCipher &) = delete;

private:
    explicit QAesCipher(const QByteArray &key);
    ~QAesCipher();

    // Holds the key schedule, expanded once at creation.
    EVP_CIPHER_CTX *m_ctx = nullptr;
};

} // namespace brennick
