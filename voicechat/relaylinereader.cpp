#include "relaylinereader.h"

#include <QTextCodec>

#include <algorithm>
#include <array>

namespace {

constexpr signed char kPad = 64;
constexpr signed char kEnd = 65; // "\n" or "\r"
constexpr signed char kOther = -1;

constexpr std::array<signed char, 256> classes()
{
    std::array<signed char, 256> t {};
    for (int i = 0; i < 256; ++i)
        t[i] = kOther;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = static_cast<signed char>(i);
        t['a' + i] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        t['0' + i] = static_cast<signed char>(52 + i);
    t['+'] = 62;
    t['/'] = 63;
    t['='] = kPad;
    t['\n'] = kEnd;
    t['\r'] = kEnd;
    return t;
}

constexpr std::array<signed char, 256> kClass = classes();

// The three bytes of a quantum of four 6-bit values.
inline void decodeFour(int a, int b, int c, int d, char *out)
{
    out[0] = char((a << 2) | (b >> 4));
    out[1] = char((b << 4) | (c >> 2));
    out[2] = char((c << 6) | d);
}

// UTF-8 text, or false when the bytes are not UTF-8.
bool utf8Text(const char *bytes, int size, QString &text)
{
    text = QString::fromUtf8(bytes, size);
    if (!text.contains(QChar::ReplacementCharacter))
        return true;
    // Either bad bytes or a replacement character sent as such.
    static QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    text = utf8->toUnicode(bytes, size, &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

QStringList RelayLineReader::feed(const QByteArray &bytes)
{
    QStringList out;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        if (m_state == State::Reading && m_fill == 0)
            p = readQuanta(p, end, out);
        if (p < end)
            feedByte(*p++, out);
    }
    // What cannot become a line does not outlast the read.
    if (m_state == State::Skipping)
        startMessage();
    return out;
}

const unsigned char *RelayLineReader::readQuanta(const unsigned char *p, const unsigned char *end,
                                                 QStringList &out)
{
    // The common case: whole quanta of a message, decoded straight into the
    // line, up to the quantum that holds its "\n".
    const int most = int(std::min<qint64>((end - p) / 4, (kMaxBufferBytes - m_chars) / 4));
    if (most <= 0)
        return p;
    const size_t old = m_line.size();
    m_line.resize(old + 3 * size_t(most));
    char *w = &m_line[old];
    int n = 0;
    bool ended = false;
    while (n < most) {
        const int a = kClass[p[0]], b = kClass[p[1]], c = kClass[p[2]], d = kClass[p[3]];
        if ((a | b | c | d) & ~63)
            break; // not four Base64 characters
        decodeFour(a, b, c, d, w);
        p += 4;
        w += 3;
        ++n;
        if (w[-3] == '\n' || w[-2] == '\n' || w[-1] == '\n') {
            ended = true;
            break;
        }
    }
    m_chars += 4 * n;
    m_quanta += n;
    if (!ended) {
        m_line.resize(old + 3 * size_t(n));
        return p;
    }
    const int k = w[-3] == '\n' ? 0 : w[-2] == '\n' ? 1 : 2;
    const char last[3] = {w[-3], w[-2], w[-1]};
    m_line.resize(old + 3 * size_t(n - 1) + size_t(k) + 1);
    emitLine(out);
    if (k == 2) {
        startMessage(); // the message ends with its line
        return p;
    }
    m_state = State::Rest;
    for (int i = k + 1; i < 3; ++i)
        restByte(last[i]);
    return p;
}

void RelayLineReader::feedByte(unsigned char c, QStringList &out)
{
    const int value = kClass[c];
    if (m_state == State::Skipping) {
        if (value == kEnd)
            startMessage();
        return;
    }
    if (value == kEnd) {
        endMessage();
        return;
    }
    // The rest after a message's line is decoded to count its lines, and
    // kept nowhere: only the line is bounded.
    if (value == kOther || (m_state == State::Reading && ++m_chars > kMaxBufferBytes)) {
        dropMessage();
        return;
    }
    if (value == kPad) {
        // "xx==" or "xxx=": padding only in the last two places of a quantum.
        if (m_fill < 2) {
            dropMessage();
            return;
        }
        m_quantum[m_fill++] = 0;
        ++m_padding;
    } else {
        if (m_padding > 0) {
            dropMessage();
            return;
        }
        m_quantum[m_fill++] = static_cast<unsigned char>(value);
    }
    if (m_fill == 4)
        decodeQuantum(3 - m_padding, out);
}

void RelayLineReader::decodeQuantum(int bytes, QStringList &out)
{
    char three[3];
    decodeFour(m_quantum[0], m_quantum[1], m_quantum[2], m_quantum[3], three);
    const bool padded = m_padding > 0;
    m_fill = 0;
    m_padding = 0;
    ++m_quanta;
    bool lineEndsQuantum = false;
    for (int i = 0; i < bytes; ++i) {
        if (m_state == State::Rest) {
            restByte(three[i]);
            continue;
        }
        if (three[i] != '\n') {
            m_line += three[i];
            continue;
        }
        m_line += '\n';
        emitLine(out);
        m_state = State::Rest;
        lineEndsQuantum = i == 2;
    }
    if (padded)
        endMessage();
    else if (lineEndsQuantum)
        startMessage(); // the message ends with its line
}

void RelayLineReader::restByte(char byte)
{
    if (byte != '\n') {
        ++m_restLine;
        return;
    }
    // Each further line of a message is dropped; empty ones carry nothing.
    if (m_restLine > 0)
        ++m_dropped;
    m_restLine = 0;
}

void RelayLineReader::emitLine(QStringList &out)
{
    if (m_line.size() > 1) {
        QString text;
        if (utf8Text(m_line.data(), int(m_line.size()), text))
            out << text;
        else
            ++m_dropped;
    }
    m_line.clear();
}

void RelayLineReader::endMessage()
{
    // A message without its line, or cut inside a quantum, gives nothing;
    // after its line, an unended last line of the rest is dropped too.
    if (m_state == State::Rest ? m_restLine > 0 || m_fill > 0 : m_chars > 0)
        ++m_dropped;
    startMessage();
}

void RelayLineReader::dropMessage()
{
    ++m_dropped;
    startMessage();
    m_state = State::Skipping;
}

void RelayLineReader::startMessage()
{
    m_state = State::Reading;
    m_line.clear();
    m_fill = 0;
    m_padding = 0;
    m_chars = 0;
    m_restLine = 0;
}

void RelayLineReader::clear()
{
    startMessage();
}
