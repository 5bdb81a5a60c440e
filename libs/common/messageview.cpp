/*
 * Reads JSON messages from the network straight from their UTF-8 bytes, without building a tree,
 * and judges how QJsonDocument would take them. classify runs the strict PlainCheck first and
 * falls back to repeatsKey, a loose bracket scan, once the text leaves the plain subset;
 * jsonFromNetwork uses repeatsKey to refuse any text with a repeated key before QJsonDocument
 * parses it. The MessageView constructor records the members of the first object, descending into
 * "content" objects one slot of m_levels per level. toWhole, toInt, toText and unescape turn the
 * recorded byte ranges into numbers and text.
 */
#include "messageview.h"

#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessiva {

namespace {

// The largest whole number that a double holds together with every smaller
// one: 2^53.
constexpr double kWholeLimit = 9007199254740992.0;

// Only the four white-space bytes that JSON allows; form feed and vertical tab do not count.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Never reads past end; returns end when only white space remains.
const char *skipSpace(const char *p, const char *end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// The three-byte UTF-8 form of U+FEFF; fewer than three bytes left never match.
bool startsWithBom(const char *p, const char *end)
{
    return end - p >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBB && uchar(p[2]) == 0xBF;
}

// from: just past an opening quote. The closing quote, or end when the
// string does not close.
const char *closingQuote(const char *from, const char *end)
{
    // A quote closes the string when an even number of backslashes stands before it: in a\\"b the
    // two backslashes escape each other and the quote closes, in a\"b the one backslash escapes it
    // and the search goes on past it.
    for (;;) {
        const void *hit = std::memchr(from, '"', size_t(end - from));
        if (!hit)
            return end;
        const char *quote = static_cast<const char *>(hit);
        const char *run = quote;
        // The backslash run is counted only back to from, so it never reaches the opening quote or
        // an escaped quote already passed.
        while (run > from && run[-1] == '\\')
            --run;
        if (((quote - run) & 1) == 0)
            return quote;
        from = quote + 1;
    }
}

// Past a string whose opening quote is at p.
const char *skipString(const char *p, const char *end)
{
    // A string that never closes takes the rest of the text.
    const char *quote = closingQuote(p + 1, end);
    return quote < end ? quote + 1 : end;
}

// p on '{' or '['; returns one past the matching bracket.
const char *skipNested(const char *p, const char *end)
{
    // Both bracket kinds share one depth count, and strings are stepped over whole so brackets
    // inside them do not count. Example: for {"a":[1,2]} the depth goes 1, 2, 1, 0 and the return
    // points just past the last brace.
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

// p < end.
const char *scanScalarOrNested(const char *p, const char *end, MessageView::Value *value)
{
    using Value = MessageView::Value;
    // Strings keep the range between their quotes with escapes left in; objects and arrays keep
    // their brackets; true, false and null become Literal, and any other byte, even a stray one,
    // starts a Number that runs unchecked to the next comma, closing bracket or white space.
    switch (*p) {
    case '"': {
        value->kind = Value::String;
        value->begin = p + 1;
        const char *quote = closingQuote(p + 1, end);
        value->end = quote;
        // Returns here so that end stays on the closing quote instead of past it.
        return quote < end ? quote + 1 : end;
    }
    case '{':
        value->kind = Value::Object;
        value->begin = p;
        p = skipNested(p, end);
        break;
    case '[':
        value->kind = Value::Array;
        value->begin = p;
        p = skipNested(p, end);
        break;
    default:
        value->kind = (*p == 't' || *p == 'f' || *p == 'n') ? Value::Literal : Value::Number;
        value->begin = p;
        while (p < end && *p != ',' && *p != '}' && *p != ']' && !isSpace(*p))
            ++p;
        break;
    }
    value->end = p;
    return p;
}

// Appends UTF-8 text without escapes, every byte order mark kept (as the
// document keeps them in keys, and in strings with escapes); QString::fromUtf8
// drops one at the start of its input.
void appendUtf8(QString &text, const char *begin, const char *end)
{
    while (startsWithBom(begin, end)) {
        text.append(QChar(0xFEFF));
        begin += 3;
    }
    // Only leading marks are peeled off one by one; the rest goes to fromUtf8 in one piece.
    if (end > begin)
        text.append(QString::fromUtf8(begin, int(end - begin)));
}

// A key between its quotes, as the document compares keys: by their text,
// every character counting (a byte order mark too, wherever it stands).
struct Key
{
    const char *begin;
    int length;
    bool escaped;

    // escaped is set when any backslash lies in the key, so only keys without one are compared
    // byte for byte.
    static Key of(const char *begin, const char *end)
    {
        return Key {begin, int(end - begin),
                    std::memchr(begin, '\\', size_t(end - begin)) != nullptr};
    }

    QString text() const
    {
        if (escaped)
            return MessageView::unescape(begin, begin + length);
        QString text;
        appendUtf8(text, begin, begin + length);
        return text;
    }
};

bool sameKey(const Key &a, const Key &b)
{
    // Unescaped keys are equal as texts exactly when their bytes are (the
    // document refuses a text with bytes that are no UTF-8 at that key).
    if (!a.escaped && !b.escaped)
        return a.length == b.length && std::memcmp(a.begin, b.begin, size_t(a.length)) == 0;
    return a.text() == b.text();
}

// Whether the keys of one object hold one key twice.
bool repeats(const Key *keys, int count)
{
    // Pairs for the objects that messages are made of; sorted texts beyond,
    // so that a huge object costs no more than sorting its keys.
    constexpr int kPairwiseUpTo = 32;
    // Up to 32 keys every pair is compared, at most 496 comparisons for 32 keys.
    if (count <= kPairwiseUpTo) {
        for (int i = 1; i < count; ++i) {
            for (int j = 0; j < i; ++j) {
                if (sameKey(keys[i], keys[j]))
                    return true;
            }
        }
        return false;
    }
    // Beyond 32 keys every key is decoded and sorted, so equal texts end up side by side and
    // adjacent_find meets them.
    QVector<QString> texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i)
        texts.append(keys[i].text());
    std::sort(texts.begin(), texts.end());
    return std::adjacent_find(texts.cbegin(), texts.cend()) != texts.cend();
}

bool keyIs(const MessageView::Member &member, const char *key, int length)
{
    if (!member.keyEscaped)
        return member.keyLength == length && std::memcmp(member.key, key, size_t(length)) == 0;
    return MessageView::unescape(member.key, member.key + member.keyLength)
            == QLatin1String(key, length);
}

// Lets objectOf hand out a reference even for a Value with no scanned object behind it.
const MessageView::Fields &noFields()
{
    static const MessageView::Fields empty;
    return empty;
}


// The plain-JSON check: a strict reader that answers "not sure" for
// everything outside the narrow subset, and tells a repeated key as soon as
// the object holding it closes.
class PlainCheck
{
public:
    enum Result { Plain, NotPlain, Repeats };

    PlainCheck(const char *p, const char *end) : m_p(p), m_end(end) { }

    Result object()
    {
        space();
        // The outermost '{' is met by value(0), so its members are read at depth 1.
        const bool ok = m_p < m_end && *m_p == '{' && value(0);
        // A repeat also makes members return false, so it must be checked before ok or it would
        // read as NotPlain.
        if (m_repeats)
            return Repeats;
        if (!ok)
            return NotPlain;
        space();
        // Only white space may follow the object; any other trailing byte makes the answer
        // NotPlain.
        return m_p == m_end ? Plain : NotPlain;
    }

private:
    // Up to 64 nested brackets are followed; a 65th answers NotPlain and leaves the text to
    // repeatsKey.
    static constexpr int kMaxDepth = 64;
    // Integer and fraction digits count together, the leading zero of 0.5 too: 1234567890.123456
    // has 16 and is not plain.
    static constexpr int kMaxDigits = 15;
    // An exponent has one or two digits: 1e99 is plain, 1e100 is not.
    static constexpr int kMaxExponentDigits = 2; // finite, and no underflow

    void space()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }

    // Matches the word only; "truex" passes here and then fails in the caller, which wants a comma
    // or a closing bracket next.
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
        // Keys of this object alone; a nested object keeps its own array on its own call.
        QVarLengthArray<Key, 16> keys;
        ++m_p; // '{'
        space();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            if (m_p >= m_end || *m_p != '"')
                return false;
            const char *keyStart = m_p + 1;
            if (!string())
                return false;
            // m_p - 1 is the closing quote, so the key spans just the text between the quotes.
            keys.append(Key::of(keyStart, m_p - 1));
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
                // Repeats are judged once the object closes and all its keys are known.
                if (repeats(keys.constData(), keys.size())) {
                    m_repeats = true;
                    return false;
                }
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

    // Follows JSON's number grammar: no leading '+', a digit after '.', at least one exponent
    // digit, and a leading 0 ends the integer part, so in 01 the 1 is then refused by the caller
    // as no separator.
    bool number()
    {
        int digits = 0;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end || !isDigit(*m_p))
            return false;
        if (*m_p == '0') {
            ++m_p;
            ++digits;
        } else {
            while (m_p < m_end && isDigit(*m_p)) {
                ++m_p;
                ++digits;
            }
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            const int before = digits;
            while (m_p < m_end && isDigit(*m_p)) {
                ++m_p;
                ++digits;
            }
            // A fraction needs a digit: "1." is refused.
            if (digits == before)
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            int exponentDigits = 0;
            while (m_p < m_end && isDigit(*m_p)) {
                ++m_p;
                ++exponentDigits;
            }
            if (exponentDigits == 0 || exponentDigits > kMaxExponentDigits)
                return false;
        }
        return digits <= kMaxDigits;
    }

    static bool isHex(char c)
    {
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    static bool inRange(uchar c, uchar low, uchar high) { return c >= low && c <= high; }

    // One well-formed UTF-8 sequence of two to four bytes that is no
    // noncharacter (those are left to the document).
    bool multiByte()
    {
        // The lead byte sets the length; the second byte's range narrows after E0, ED, F0 and F4
        // so that overlong forms, surrogates and code points above U+10FFFF are refused.
        const uchar *u = reinterpret_cast<const uchar *>(m_p);
        const qptrdiff left = m_end - m_p;
        const uchar lead = u[0];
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
            // The last two code points of each supplementary plane: F0 9F BF BF, which is U+1FFFF,
            // is refused here.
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
            // Printable ASCII passes byte by byte; a byte of 0x80 or above must start a whole
            // well-formed sequence.
            if (c >= 0x20 && c < 0x7F) {
                ++m_p;
                continue;
            }
            if (c < 0x80 || !multiByte())
                return false; // control characters and DEL are left to the document
        }
        // A string cut off by the end of the text is not plain.
        return false;
    }

    const char *m_p;
    const char *m_end;
    bool m_repeats = false;
};

} // namespace

MessageView::Shape MessageView::classify(const QByteArray &utf8)
{
    // Plain means the whole text is one object inside the strict subset with no key given twice in
    // any of its objects.
    switch (PlainCheck(utf8.constData(), utf8.constData() + utf8.size()).object()) {
    case PlainCheck::Plain:
        return Plain;
    case PlainCheck::Repeats:
        return RepeatsKey;
    case PlainCheck::NotPlain:
        // Outside the subset only the loose scan can still find a repeat; finding none gives
        // Unsure, never Plain.
        break;
    }
    // The check stopped where the text left the plain subset; the document
    // would read on.
    return repeatsKey(utf8) ? RepeatsKey : Unsure;
}

// Each string right after '{' or ',' in an object is taken as a key, and ':' leaves keyNext false
// so values are never keys. Example: {"a":1,"b":{"a":2},"a":3} gives true at the outer '}', the
// inner object's "a" having been dropped when its own '}' was reached.
bool MessageView::repeatsKey(const QByteArray &utf8)
{
    // Follows brackets, strings and keys without judging the text: every
    // object the document could close is looked at, and more.
    struct Scope
    {
        bool object;
        bool keyNext; // a string now is a key
        // Where this object's own keys begin in keys; the keys of inner objects lie above it and
        // are cut off when those close.
        int firstKey; // in keys
    };
    QVarLengthArray<Scope, 32> scopes;
    QVarLengthArray<Key, 64> keys;

    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    while (p < end) {
        const char c = *p;
        // Taken before the byte is handled, so '{' first updates the scope that holds it and then
        // pushes its own.
        Scope *top = scopes.isEmpty() ? nullptr : &scopes.last();
        switch (c) {
        case '"': {
            const char *quote = closingQuote(p + 1, end);
            if (top && top->object && top->keyNext) {
                keys.append(Key::of(p + 1, quote));
                top->keyNext = false;
            }
            p = quote < end ? quote + 1 : end;
            continue;
        }
        case ',':
            // In an array the comma leaves keyNext false, so strings in arrays are never keys.
            if (top)
                top->keyNext = top->object;
            break;
        case '{':
        case '[':
            if (top)
                top->keyNext = false;
            // An array gets a scope too, so its strings are not counted as keys of the object
            // around it.
            scopes.append(Scope {c == '{', c == '{', keys.size()});
            break;
        case '}':
        case ']':
            // A closing bracket with no open scope is passed over; either kind closes the
            // innermost scope, whatever opened it.
            if (top) {
                if (top->object
                    && repeats(keys.constData() + top->firstKey, keys.size() - top->firstKey))
                    return true;
                keys.resize(top->firstKey);
                scopes.removeLast();
            }
            break;
        default:
            break;
        }
        ++p;
    }
    // Objects still open when the text ends are not checked.
    return false;
}

MessageView::MessageView(const QByteArray &utf8)
{
    // Values keep pointers into utf8's bytes, so the array must stay alive and unchanged while the
    // view is read.
    const char *begin = utf8.constData();
    const char *end = begin + utf8.size();
    // Only a byte order mark or white space stands before the object.
    const void *brace = std::memchr(begin, '{', size_t(utf8.size()));
    if (brace)
        scanObject(static_cast<const char *>(brace), end, 0);
}

const char *MessageView::scanObject(const char *p, const char *end, int level)
{
    // Each level reuses one slot, so a second "content" object at the same level replaces the
    // first one's members, and the earlier member's object then shows the later fields.
    Fields &fields = m_levels[level];
    fields.members.clear();
    p = skipSpace(p + 1, end);
    while (p < end && *p == '"') {
        const char *quote = closingQuote(p + 1, end);
        const Key key = Key::of(p + 1, quote);
        // A missing ':' is passed over, and a key at the very end of the text keeps a default
        // Value.
        Member member {key.begin, key.length, key.escaped, Value()};
        p = skipSpace(quote < end ? quote + 1 : end, end);
        if (p < end && *p == ':')
            p = skipSpace(p + 1, end);
        // Only an object under the key "content" is descended into, and only while a deeper slot
        // remains; any other object or array keeps just its byte range.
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
        if (p >= end || *p != ',')
            break;
        p = skipSpace(p + 1, end);
    }
    // Past the closing brace.
    p = skipSpace(p, end);
    // Steps one byte past whatever ended the member list, which is the closing brace in a
    // well-formed object.
    return p < end ? p + 1 : end;
}

// Searches from the last member back, so with a repeated key the later value is found; no match
// gives a default Value.
MessageView::Value MessageView::Fields::find(const char *key, int length) const
{
    for (int i = members.size() - 1; i >= 0; --i) {
        if (keyIs(members.at(i), key, length))
            return members.at(i).value;
    }
    return Value();
}

// A value that was not descended into gives the shared empty fields, so find can be chained on it.
const MessageView::Fields &MessageView::objectOf(const Value &value)
{
    return value.object ? *value.object : noFields();
}

// Gives 0 for anything that is not a whole number within 2^53 either way: strings, fractions such
// as 2.5 and large values alike; 2.0 and 1e3 count, giving 2 and 1000.
qint64 MessageView::toWhole(const Value &value)
{
    if (value.kind != Value::Number || value.begin >= value.end)
        return 0;
    const char *p = value.begin;
    const char *end = value.end;
    const bool negative = *p == '-';
    const char *digits = negative ? p + 1 : p;
    // Up to 15 digits a whole number is exact, and well below 2^53.
    constexpr int kExactDigits = 15;
    // Up to 15 plain digits are summed directly: "-42" gives -42 and "0042" gives 42.
    if (end > digits && end - digits <= kExactDigits && std::all_of(digits, end, isDigit)) {
        qint64 number = 0;
        for (const char *q = digits; q < end; ++q)
            number = number * 10 + (*q - '0');
        return negative ? -number : number;
    }
    bool ok = false;
    const double d = QByteArray::fromRawData(p, int(end - p)).toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > kWholeLimit)
        return 0;
    return qint64(d);
}

int MessageView::toInt(const Value &value)
{
    const qint64 number = toWhole(value);
    // Out of int's range gives 0 rather than a cut value: 3000000000 gives 0.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

QString MessageView::toText(const Value &value)
{
    // Any non-string, numbers included, gives an empty, not null, text: the string "5" gives "5",
    // the number 5 gives "".
    if (value.kind != Value::String)
        return QString(QLatin1String(""));
    return unescape(value.begin, value.end);
}

QString MessageView::unescape(const char *begin, const char *end)
{
    // An empty or reversed range gives an empty, not null, text.
    if (end <= begin)
        return QString(QLatin1String(""));
    const void *backslash = std::memchr(begin, '\\', size_t(end - begin));
    // Without escapes the bytes are decoded in one go, and fromUtf8 drops a leading byte order
    // mark there.
    if (!backslash)
        return QString::fromUtf8(begin, int(end - begin));

    QString text;
    text.reserve(int(end - begin));
    const char *p = begin;
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\\')
            ++p;
        appendUtf8(text, run, p);
        // A backslash as the last byte is dropped.
        if (end - p < 2)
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
        default: {
            // '"', '\\', '/', and any other byte as itself, converted the way
            // QJsonDocument converts it: a byte above 0x7f, as a char
            // widened to a code point, becomes a pair of code units.
            const uint code = uint(escape);
            if (QChar::requiresSurrogates(code)) {
                text.append(QChar(QChar::highSurrogate(code)));
                text.append(QChar(QChar::lowSurrogate(code)));
            } else {
                text.append(QChar(code));
            }
            break;
        }
        }
    }
    return text;
}

// refused, when given, tells a repeated key apart from text that merely fails to parse; both
// return a null document, and a text with a repeat never reaches fromJson.
QJsonDocument jsonFromNetwork(const QByteArray &utf8, bool *refused)
{
    const bool repeated = MessageView::repeatsKey(utf8);
    if (refused)
        *refused = repeated;
    if (repeated)
        return QJsonDocument();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

} // namespace tessiva
