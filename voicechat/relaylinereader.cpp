#include "relaylinereader.h"

#include <QTextCodec>

#include <cstring>

namespace {

// UTF-8 text, or false when the bytes are not UTF-8.
bool utf8Text(const QByteArray &bytes, QString &text)
{
    text = QString::fromUtf8(bytes);
    if (!text.contains(QChar::ReplacementCharacter))
        return true;
    // Either bad bytes or a replacement character sent as such.
    static QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    text = utf8->toUnicode(bytes.constData(), int(bytes.size()), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Whether a Base64 text can be a whole line: its last quantum decodes to a
// text ending in "\n". Cheaper than decoding it all.
bool mayEndALine(const QByteArray &base64)
{
    if (base64.size() < 4 || base64.size() % 4 != 0)
        return false;
    const QByteArray last = QByteArray::fromBase64(base64.right(4));
    return last.endsWith('\n');
}

} // namespace

bool RelayLineReader::decode(const QByteArray &base64, QStringList &out, bool wholeLineOnly)
{
    if (wholeLineOnly && !mayEndALine(base64))
        return false;
    const QByteArray::FromBase64Result decoded
            = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray &bytes = decoded.decoded;
    if (wholeLineOnly && !bytes.endsWith('\n'))
        return false;
    QString text;
    if (!utf8Text(bytes, text))
        return false;
    // As a rule the message is one line with its "\n".
    const char *first = static_cast<const char *>(memchr(bytes.constData(), '\n', size_t(bytes.size())));
    if (first && first == bytes.constData() + bytes.size() - 1) {
        if (bytes.size() > 1)
            out << text;
        return true;
    }
    int start = 0;
    while (start < text.size()) {
        int nl = text.indexOf(QLatin1Char('\n'), start);
        const bool ended = nl >= 0;
        if (!ended)
            nl = text.size();
        if (nl > start) {
            QString line = text.mid(start, nl - start + (ended ? 1 : 0));
            if (!ended)
                line += QLatin1Char('\n');
            out << line;
        }
        start = nl + 1;
    }
    return true;
}

QStringList RelayLineReader::feed(const QByteArray &bytes)
{
    QStringList out;
    int from = 0;
    if (m_skipToNewline) {
        // The rest of a message that outgrew the buffer.
        const int nl = bytes.indexOf('\n');
        if (nl < 0)
            return out;
        m_skipToNewline = false;
        from = nl + 1;
    }

    // Without a kept remainder the read is split where it stands.
    QByteArray joined;
    const char *data = bytes.constData() + from;
    int size = int(bytes.size()) - from;
    if (!m_buffer.isEmpty()) {
        joined = m_buffer;
        joined.append(data, size);
        m_buffer.clear();
        data = joined.constData();
        size = int(joined.size());
    }

    int start = 0;
    while (start < size) {
        const char *nl = static_cast<const char *>(memchr(data + start, '\n', size_t(size - start)));
        if (!nl)
            break;
        const int end = int(nl - data);
        int last = end;
        if (last > start && data[last - 1] == '\r')
            --last;
        if (end - start > kMaxBufferBytes)
            ++m_dropped;
        else if (last > start
                 && !decode(QByteArray::fromRawData(data + start, last - start), out, false))
            ++m_dropped;
        start = end + 1;
    }

    if (start < size) {
        QByteArray rest(data + start, size - start);
        // Without delimiters, messages follow each other: a padded Base64
        // text ends where its "=" end.
        int from = 0;
        for (int eq = rest.indexOf('='); eq >= 0; eq = rest.indexOf('=', from)) {
            int end = eq;
            while (end < rest.size() && rest.at(end) == '=')
                ++end;
            if (end == rest.size())
                break;
            if (!decode(rest.mid(from, end - from), out, false))
                ++m_dropped;
            from = end;
        }
        if (from > 0)
            rest.remove(0, from);
        if (decode(rest, out, true))
            return out; // a whole message without its delimiter
        if (rest.size() > kMaxBufferBytes) {
            ++m_dropped;
            m_skipToNewline = true;
        } else {
            m_buffer = rest;
        }
    }
    return out;
}

void RelayLineReader::clear()
{
    m_buffer.clear();
    m_skipToNewline = false;
}
