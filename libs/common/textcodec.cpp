#include "textcodec.h"

#include <QTextCodec>

namespace tessiva {

namespace {

QTextCodec *gbk()
{
    // GB18030 is a superset of GBK and decodes every GBK byte sequence the same
    // way; it is the fallback should a Qt build lack the plain GBK name.
    static QTextCodec *const codec = [] {
        QTextCodec *c = QTextCodec::codecForName("GBK");
        if (!c)
            c = QTextCodec::codecForName("GB18030");
        return c;
    }();
    return codec;
}

} // namespace

QByteArray toLocal8Bit(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    QTextCodec *c = gbk();
    return c ? c->fromUnicode(text) : text.toUtf8();
}

QString fromLocal8Bit(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    QTextCodec *c = gbk();
    return c ? c->toUnicode(bytes) : QString::fromUtf8(bytes);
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
        if (QTextCodec *codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset))
            return codec->toUnicode(bytes);
    }
    return fromLocal8Bit(bytes);
}

} // namespace tessiva
