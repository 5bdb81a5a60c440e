/*
 * Reads JSON messages in two ways without building a document. MessageView scans an object in one
 * pass and records each member's key and the byte range of its value as pointers into the caller's
 * array. It descends only into objects under a "content" key, with one Fields slot per level, and
 * leaves every other value as a raw range that toInt, toText and objectOf decode when asked.
 * isPlainObject, through PlainCheck, is a separate strict reader: it answers true only when the
 * whole text is one well-formed object within a narrow subset, and false whenever it is not sure.
 * The view itself checks nothing, so the array must outlive it unchanged.
 */
#include "messageview.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace brennick {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char *skipSpace(const char *p, const char *end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// p on the opening quote; returns one past the closing quote.
const char *skipString(const char *p, const char *end)
{
    const char *from = p + 1;
    for (;;) {
        // Each quote found is judged by the run of backslashes right before it: an even run
        // escapes itself and the quote closes the string, an odd run escapes the quote.
        const void *hit = std::memchr(from, '"', size_t(end - from));
        if (!hit)
            return end;
        const char *quote = static_cast<const char *>(hit);
        const char *run = quote;
        // The count stops at from, which after an escaped quote lies just past it, so no backslash
        // is counted for two quotes.
        while (run > from && run[-1] == '\\')
            --run;
        // For "x\\" the two backslashes pair off and the quote closes; in "a\"b" the first inner
        // quote is escaped and the search goes on to the last one.
        if (((quote - run) & 1) == 0)
            return quote + 1;
        from = quote + 1;
    }
}

// p on '{' or '['; returns one past the matching bracket.
const char *skipNested(const char *p, const char *end)
{
    // Brackets inside strings are skipped along with the strings. Braces and square brackets count
    // together without being matched by kind, and an unbalanced value runs to end.
    int depth = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            p = skipString(p, end);
            continue;
        }
        ++p;
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return p;
        }
    }
    return end;
}

const char *scanScalarOrNested(const char *p, const char *end, MessageView::Value *value)
{
    using Value = MessageView::Value;
    value->begin = p;
    // The first byte picks the kind: quote, brace or bracket; otherwise t, f or n for a literal,
    // and any other byte counts as a number.
    switch (*p) {
    case '"':
        value->kind = Value::String;
        p = skipString(p, end);
        break;
    case '{':
        value->kind = Value::Object;
        p = skipNested(p, end);
        break;
    case '[':
        value->kind = Value::Array;
        p = skipNested(p, end);
        break;
    default:
        value->kind = (*p == 't' || *p == 'f' || *p == 'n') ? Value::Literal : Value::Number;
        // A literal or number runs to the next comma, closing bracket or white space, and its text
        // is not checked here; in 12, the range is just 12.
        while (p < end && *p != ',' && *p != '}' && *p != ']' && !isSpace(*p))
            ++p;
        break;
    }
    value->end = p;
    return p;
}

bool keyIs(const MessageView::Member &member, const char *key, int length)
{
    if (!member.keyEscaped)
        return member.keyLength == length && std::memcmp(member.key, key, size_t(length)) == 0;
    return MessageView::unescape(member.key, member.key + member.keyLength)
            == QLatin1String(key, length);
}

const MessageView::Fields &noFields()
{
    // One shared empty Fields, returned by reference for values with no scanned object, so the
    // reference stays valid after the call.
    static const MessageView::Fields empty;
    return empty;
}

// The plain-JSON check: a strict reader that answers "not sure" (false) for
// everything outside the narrow subset.
class PlainCheck
{
public:
    PlainCheck(const char *p, const char *end) : m_p(p), m_end(end) { }

    bool object()
    {
        space();
        if (m_p >= m_end || *m_p != '{' || !value(0))
            return false;
        space();
        return m_p == m_end;
    }

private:
    // Containers may nest 64 levels deep: value(d) opens one only while d is below 64, and
    // object() starts the top object at 0.
    static constexpr int kMaxDepth = 64;
    // At most 15 digits in all, integer and fraction together: 123456789012.345 passes and
    // 1234567890123456 does not.
    static constexpr int kMaxDigits = 15;

    void space()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }

    bool literal(const char *word, int length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, word, size_t(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    bool value(int depth)
    {
        if (m_p >= m_end)
            return false;
        switch (*m_p) {
        case '{':
            return depth < kMaxDepth && members(depth + 1);
        case '[':
            return depth < kMaxDepth && elements(depth + 1);
        case '"':
            return string();
        case 't':
            return literal("true", 4);
        case 'f':
            return literal("false", 5);
        case 'n':
            return literal("null", 4);
        default:
            return number();
        }
    }

    bool members(int depth)
    {
        ++m_p; // '{'
        space();
        // An empty object closes at once. Otherwise each round needs a string key, a colon and a
        // value, so a trailing comma as in {"a":1,} fails on the missing key. Duplicate keys pass.
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            if (m_p >= m_end || *m_p != '"' || !string())
                return false;
            space();
            if (m_p >= m_end || *m_p != ':')
                return false;
            ++m_p;
            space();
            if (!value(depth))
                return false;
            space();
            if (m_p >= m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
            space();
        }
    }

    bool elements(int depth)
    {
        ++m_p; // '['
        space();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            // [1,] fails here, because value on ']' goes to number, which needs a digit.
            if (!value(depth))
                return false;
            space();
            if (m_p >= m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
            space();
        }
    }

    bool number()
    {
        int digits = 0;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end || *m_p < '0' || *m_p > '9')
            return false;
        // A leading zero takes a single digit; in 05 the 5 is left to the caller, whose comma or
        // bracket check then fails, so leading zeros never pass.
        if (*m_p == '0') {
            ++m_p;
            ++digits;
        } else {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                ++m_p;
                ++digits;
            }
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            const int before = digits;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                ++m_p;
                ++digits;
            }
            // A decimal point needs at least one digit after it, so 1. fails.
            if (digits == before)
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E'))
            return false; // exponents are left to the document
        return digits <= kMaxDigits;
    }

    static bool isHex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    static bool inRange(uchar c, uchar low, uchar high) { return c >= low && c <= high; }

    // One well-formed UTF-8 sequence of two to four bytes that is no
    // noncharacter (those are left to the document).
    bool multiByte()
    {
        const uchar *u = reinterpret_cast<const uchar *>(m_p);
        const qptrdiff left = m_end - m_p;
        const uchar lead = u[0];
        // The byte ranges leave out overlong forms (C0, C1, and E0 or F0 with too low a second
        // byte), UTF-16 surrogates (ED with a second byte above 9F) and code points above U+10FFFF
        // (F4 above 8F, and any lead byte past F4).
        if (inRange(lead, 0xC2, 0xDF)) {
            if (left < 2 || !inRange(u[1], 0x80, 0xBF))
                return false;
            m_p += 2;
            return true;
        }
        if (inRange(lead, 0xE0, 0xEF)) {
            if (left < 3)
                return false;
            const uchar low = lead == 0xE0 ? 0xA0 : 0x80;
            const uchar high = lead == 0xED ? 0x9F : 0xBF;
            if (!inRange(u[1], low, high) || !inRange(u[2], 0x80, 0xBF))
                return false;
            if (lead == 0xEF
                && ((u[1] == 0xB7 && inRange(u[2], 0x90, 0xAF)) // U+FDD0..U+FDEF
                    || (u[1] == 0xBF && u[2] >= 0xBE))) // U+FFFE, U+FFFF
                return false;
            m_p += 3;
            return true;
        }
        if (inRange(lead, 0xF0, 0xF4)) {
            if (left < 4)
                return false;
            const uchar low = lead == 0xF0 ? 0x90 : 0x80;
            const uchar high = lead == 0xF4 ? 0x8F : 0xBF;
            if (!inRange(u[1], low, high) || !inRange(u[2], 0x80, 0xBF)
                || !inRange(u[3], 0x80, 0xBF))
                return false;
            // In four bytes, the low 16 bits are FFFE or FFFF exactly when the second byte's low
            // nibble is F, the third byte is BF and the fourth is BE or BF; U+1FFFF, for example,
            // is F0 9F BF BF.
            if ((u[1] & 0x0F) == 0x0F && u[2] == 0xBF && u[3] >= 0xBE) // U+xFFFE, U+xFFFF
                return false;
            m_p += 4;
            return true;
        }
        return false;
    }

    bool string()
    {
        ++m_p; // '"'
        while (m_p < m_end) {
            const uchar c = uchar(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c == '\\') {
                if (m_end - m_p < 2)
                    return false;
                const char e = m_p[1];
                if (e == 'u') {
                    if (m_end - m_p < 6 || !isHex(m_p[2]) || !isHex(m_p[3]) || !isHex(m_p[4])
                        || !isHex(m_p[5]))
                        return false;
                    m_p += 6;
                    continue;
                }
                if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n'
                    && e != 'r' && e != 't')
                    return false;
                m_p += 2;
                continue;
            }
            // Printable ASCII passes byte by byte; any byte from 0x80 up must begin a whole
            // sequence that multiByte accepts.
            if (c >= 0x20 && c < 0x7F) {
                ++m_p;
                continue;
            }
            if (c < 0x80 || !multiByte())
                return false; // control characters and DEL are left to the document
        }
        // Running out before the closing quote means an unterminated string.
        return false;
    }

    const char *m_p;
    const char *m_end;
};

} // namespace

bool MessageView::isPlainObject(const QByteArray &utf8)
{
    // The whole array must be one object with only white space around it, so a byte order mark in
    // front gives false.
    return PlainCheck(utf8.constData(), utf8.constData() + utf8.size()).object();
}

MessageView::MessageView(const QByteArray &utf8)
{
    const char *begin = utf8.constData();
    const char *end = begin + utf8.size();
    // Only a byte order mark or white space stands before the object.
    const void *brace = std::memchr(begin, '{', size_t(utf8.size()));
    // Without any brace, nothing is scanned.
    if (brace)
        scanObject(static_cast<const char *>(brace), end, 0);
}

const char *MessageView::scanObject(const char *p, const char *end, int level)
{
    // Each level has a single Fields slot, cleared here, so a later "content" object at the same
    // level replaces the members of an earlier one; this matches find, which returns the last of
    // duplicate keys.
    Fields &fields = m_levels[level];
    fields.members.clear();
    p = skipSpace(p + 1, end);
    while (p < end && *p == '"') {
        Member member;
        member.key = p + 1;
        p = skipString(p, end);
        // p is one past the closing quote, so the key is the bytes between the quotes, with any
        // escapes still in it.
        member.keyLength = int(p - 1 - member.key);
        member.keyEscaped = std::memchr(member.key, '\\', size_t(member.keyLength)) != nullptr;
        p = skipSpace(p, end);
        // The colon is stepped over without being checked.
        p = skipSpace(p + 1, end); // ':'
        // Only an object under the key content is scanned into the next level, and only while one
        // is left below kLevels; any other object or array, and content nested too deep, stays a
        // raw range.
        if (p < end && *p == '{' && level + 1 < kLevels && keyIs(member, "content", 7)) {
            member.value.kind = Value::Object;
            member.value.begin = p;
            p = scanObject(p, end, level + 1);
            member.value.end = p;
            member.value.object = &m_levels[level + 1];
        } else if (p < end) {
            p = scanScalarOrNested(p, end, &member.value);
        }
        fields.members.append(member);
        p = skipSpace(p, end);
        // A missing comma ends the members without any error, so damaged input simply yields fewer
        // members.
        if (p >= end || *p != ',')
            break;
        p = skipSpace(p + 1, end);
    }
    // Past the closing brace.
    p = skipSpace(p, end);
    // The byte after the members is taken as the closing brace without a check.
    return p < end ? p + 1 : end;
}

MessageView::Value MessageView::Fields::find(const char *key, int length) const
{
    // Searching from the last member makes the last of duplicate keys win: {"a":1,"a":2} gives 2
    // for a.
    for (int i = members.size() - 1; i >= 0; --i) {
        if (keyIs(members.at(i), key, length))
            return members.at(i).value;
    }
    return Value();
}

const MessageView::Fields &MessageView::objectOf(const Value &value)
{
    // Only values of scanned content objects carry an object here; every other value reads as an
    // object with no members.
    return value.object ? *value.object : noFields();
}

int MessageView::toInt(const Value &value)
{
    // Anything but a number, including a quoted "5", gives 0.
    if (value.kind != Value::Number)
        return 0;
    const char *p = value.begin;
    const char *end = value.end;
    bool whole = true;
    for (const char *q = p; q < end; ++q) {
        if (*q == '.' || *q == 'e' || *q == 'E') {
            whole = false;
            break;
        }
    }
    if (whole) {
        const bool negative = *p == '-';
        if (negative)
            ++p;
        // With no leading zeros, an int has at most 10 digits, so 11 or more are out of range. Ten
        // digits fit in qint64 and are checked below: 2147483647 reads back, 2147483648 gives 0,
        // and -2147483648 is kept.
        if (end - p > 10) // JSON has no leading zeros: beyond the range
            return 0;
        qint64 number = 0;
        for (; p < end; ++p)
            number = number * 10 + (*p - '0');
        if (negative)
            number = -number;
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return 0;
        return int(number);
    }
    bool ok = false;
    const double d = QByteArray::fromRawData(value.begin, int(end - value.begin)).toDouble(&ok);
    if (!ok || d < double(std::numeric_limits<int>::min())
        || d > double(std::numeric_limits<int>::max()) || d != std::floor(d))
        return 0;
    return int(d);
}

QString MessageView::toText(const Value &value)
{
    // Literals, numbers, objects and arrays all read as empty text.
    if (value.kind != Value::String)
        return QString(QLatin1String(""));
    return unescape(value.begin + 1, value.end - 1);
}

QString MessageView::unescape(const char *begin, const char *end)
{
    const void *backslash = std::memchr(begin, '\\', size_t(end - begin));
    if (!backslash)
        return QString::fromUtf8(begin, int(end - begin));

    QString text;
    // Each UTF-8 byte gives at most one UTF-16 unit and every escape shrinks, so the byte count is
    // an upper bound for the reserve.
    text.reserve(int(end - begin));
    const char *p = begin;
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\\')
            ++p;
        if (p > run)
            text.append(QString::fromUtf8(run, int(p - run)));
        // A backslash as the last byte has nothing after it to escape and is dropped.
        if (p + 1 >= end)
            break;
        const char escape = p[1];
        p += 2;
        switch (escape) {
        case 'b':
            text.append(QChar(0x08));
            break;
        case 'f':
            text.append(QChar(0x0c));
            break;
        case 'n':
            text.append(QChar(0x0a));
            break;
        case 'r':
            text.append(QChar(0x0d));
            break;
        case 't':
            text.append(QChar(0x09));
            break;
        case 'u': {
            ushort unit = 0;
            for (int i = 0; i < 4 && p < end; ++i, ++p) {
                const char h = *p;
                unit = ushort(unit << 4);
                if (h >= '0' && h <= '9')
                    unit |= ushort(h - '0');
                else if (h >= 'a' && h <= 'f')
                    unit |= ushort(h - 'a' + 10);
                else if (h >= 'A' && h <= 'F')
                    unit |= ushort(h - 'A' + 10);
            }
            text.append(QChar(unit));
            break;
        }
        // Any other escaped character is kept as itself, as a Latin-1 character.
        default: // '"', '\\', '/'
            text.append(QLatin1Char(escape));
            break;
        }
    }
    return text;
}

} // namespace brennick
