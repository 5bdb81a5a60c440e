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
        const void *hit = std::memchr(from, '"', size_t(end - from));
        if (!hit)
            return end;
        const char *quote = static_cast<const char *>(hit);
        const char *run = quote;
        while (run > from && run[-1] == '\\')
            --run;
        if (((quote - run) & 1) == 0)
            return quote + 1;
        from = quote + 1;
    }
}

// p on '{' or '['; returns one past the matching bracket.
const char *skipNested(const char *p, const char *end)
{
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
    static const MessageView::Fields empty;
    return empty;
}

} // namespace

MessageView::MessageView(const QByteArray &utf8)
{
    const char *begin = utf8.constData();
    const char *end = begin + utf8.size();
    // Only a byte order mark or white space stands before the object.
    const void *brace = std::memchr(begin, '{', size_t(utf8.size()));
    if (brace)
        scanObject(static_cast<const char *>(brace), end, 0);
}

const char *MessageView::scanObject(const char *p, const char *end, int level)
{
    Fields &fields = m_levels[level];
    fields.members.clear();
    p = skipSpace(p + 1, end);
    while (p < end && *p == '"') {
        Member member;
        member.key = p + 1;
        p = skipString(p, end);
        member.keyLength = int(p - 1 - member.key);
        member.keyEscaped = std::memchr(member.key, '\\', size_t(member.keyLength)) != nullptr;
        p = skipSpace(p, end);
        p = skipSpace(p + 1, end); // ':'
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
    return p < end ? p + 1 : end;
}

MessageView::Value MessageView::Fields::find(const char *key, int length) const
{
    for (int i = members.size() - 1; i >= 0; --i) {
        if (keyIs(members.at(i), key, length))
            return members.at(i).value;
    }
    return Value();
}

const MessageView::Fields &MessageView::objectOf(const Value &value)
{
    return value.object ? *value.object : noFields();
}

int MessageView::toInt(const Value &value)
{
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
    text.reserve(int(end - begin));
    const char *p = begin;
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\\')
            ++p;
        if (p > run)
            text.append(QString::fromUtf8(run, int(p - run)));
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
        default: // '"', '\\', '/'
            text.append(QLatin1Char(escape));
            break;
        }
    }
    return text;
}

} // namespace brennick
