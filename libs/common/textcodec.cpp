#include "textcodec.h"

#include <QTextCodec>

namespace tessiva {

namespace {

QTextCodec *gb18030()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

QTextCodec *gbk()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

constexpr char16_t kEuroSign = 0x20ac;
constexpr char kGbkEuroByte = '\x80';

// Characters whose GBK bytes GB18030 may write otherwise: the euro sign (GBK's
// single byte 0x80) and the private-use characters that GBK put on codes
// GB18030 has since given to real characters.
bool mayDifferFromGbk(QChar c)
{
    const char16_t u = c.unicode();
    return u == kEuroSign || (u >= 0xe000 && u < 0xf900);
}

// The GBK bytes of a character, or nothing when GBK cannot write it.
QByteArray gbkBytesOf(QChar c)
{
    QTextCodec *codec = gbk();
    if (!codec)
        return QByteArray();
    const QByteArray bytes = codec->fromUnicode(&c, 1);
    return bytes == "?" ? QByteArray() : bytes;
}

} // namespace

QByteArray toLocal8Bit(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    QTextCodec *codec = gb18030();
    if (!codec)
        return text.toUtf8();
    // GB18030 writes (almost) every GBK character with GBK's bytes and holds
    // every other character too; the few it writes otherwise keep GBK's bytes,
    // so that a text GBK could hold comes out exactly as it always did.
    QByteArray out;
    int runStart = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!mayDifferFromGbk(c))
            continue;
        const QByteArray gbkBytes = gbkBytesOf(c);
        if (gbkBytes.isEmpty())
            continue;
        out += codec->fromUnicode(text.constData() + runStart, i - runStart);
        out += gbkBytes;
        runStart = i + 1;
    }
    if (runStart == 0)
        return codec->fromUnicode(text);
    out += codec->fromUnicode(text.constData() + runStart, text.size() - runStart);
    return out;
}

QString fromLocal8Bit(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    QTextCodec *codec = gb18030();
    if (!codec)
        return QString::fromUtf8(bytes);
    if (!bytes.contains(kGbkEuroByte))
        return codec->toUnicode(bytes);
    // A lone 0x80 is GBK's euro sign, which GB18030 does not read; elsewhere
    // 0x80 is the second or a later byte of a character.
    QString out;
    int runStart = 0;
    int i = 0;
    while (i < bytes.size()) {
        const uchar b = uchar(bytes.at(i));
        if (b < 0x80 || b == 0xff) {
            ++i;
        } else if (b == 0x80) {
            out += codec->toUnicode(bytes.constData() + runStart, i - runStart);
            out += QChar(kEuroSign);
            runStart = ++i;
        } else {
            const bool fourBytes
                    = i + 1 < bytes.size() && bytes.at(i + 1) >= '0' && bytes.at(i + 1) <= '9';
            i += fourBytes ? 4 : 2;
        }
    }
    out += codec->toUnicode(bytes.constData() + runStart, bytes.size() - runStart);
    return out;
}

QString fromDeclaredCharset(const QByteArray &contentType, const QByteArray &bytes)
{
    const QByteArray type = contentType.toLower();
    const int at = type.indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = type.mid(at + 8);
        const int end = charset.indexOf(';');
        if (end >= 0)
            charset.truncate(end);
        charset = charset.trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        // The GBK family reads as the local 8-bit form, which holds them all.
        if (charset == "gbk" || charset == "gb2312" || charset == "gb18030")
            return fromLocal8Bit(bytes);
        if (QTextCodec *codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset))
            return codec->toUnicode(bytes);
    }
    return fromLocal8Bit(bytes);
}

} // namespace tessiva
