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
// GBK's single byte 0xFF stands for this private-use character; no GB18030
// reader takes that byte, so GB18030's own bytes are written for it.
constexpr char16_t kGbkFfCharacter = 0xf8f5;
constexpr char kGbkFfByte = '\xff';

// Characters whose GBK bytes GB18030 may write otherwise: the euro sign (GBK's
// single byte 0x80) and the private-use characters that GBK put on codes
// GB18030 has since given to real characters.
bool mayDifferFromGbk(QChar c)
{
    const char16_t u = c.unicode();
    return u == kEuroSign || (u >= 0xe000 && u < 0xf900);
}

// The GBK bytes of a character when they are what is written for it: the
// euro sign's 0x80, which fromLocal8Bit reads back, and any other GBK bytes a
// GB18030 reader takes. Nothing when GBK cannot write the character or its
// GBK bytes would not read back as a character.
QByteArray gbkBytesOf(QChar c)
{
    if (c.unicode() == kEuroSign)
        return QByteArray(1, kGbkEuroByte);
    QTextCodec *codec = gbk();
    if (!codec)
        return QByteArray();
    const QByteArray bytes = codec->fromUnicode(&c, 1);
    if (bytes == "?" || gb18030()->toUnicode(bytes).contains(QChar::ReplacementCharacter))
        return QByteArray();
    return bytes;
}

// What fromLocal8Bit reads a single byte 0x80 or 0xFF as: GBK's character.
bool isGbkSingleByte(uchar b)
{
    return b == uchar(kGbkEuroByte) || b == uchar(kGbkFfByte);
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
    if (!bytes.contains(kGbkEuroByte) && !bytes.contains(kGbkFfByte))
        return codec->toUnicode(bytes);
    // A lone 0x80 is GBK's euro sign and a lone 0xFF GBK's U+F8F5 (as earlier
    // versions wrote it), neither of which GB18030 reads; elsewhere 0x80 is
    // the second or a later byte of a character, and 0xFF never is.
    QString out;
    int runStart = 0;
    int i = 0;
    while (i < bytes.size()) {
        const uchar b = uchar(bytes.at(i));
        if (b < 0x80) {
            ++i;
        } else if (isGbkSingleByte(b)) {
            out += codec->toUnicode(bytes.constData() + runStart, i - runStart);
            out += QChar(b == uchar(kGbkEuroByte) ? kEuroSign : kGbkFfCharacter);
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
