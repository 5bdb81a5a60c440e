#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

namespace brennick {

// The members of a room message, read straight from its text in one pass.
//
// What QJsonDocument accepts as an object is a room message. Most messages
// are plain JSON (isPlainObject), which QJsonDocument certainly accepts, so
// they need no document at all; the others are checked with one. Either way
// the members are then read here rather than through QJsonObject, whose
// look-ups cost about as much per member as parsing the member did (a gift
// reads up to thirty). Only accepted texts come here, so the structure is
// trusted. The values are those the document gives: of equal keys the last
// counts, escapes (surrogates included) resolve as in QJsonValue::toString,
// numbers read as QJsonValue::toDouble reads them.
//
// The message, its "content" and the content's "content" are indexed; every
// other nested value is only skipped.
class MessageView
{
public:
    struct Fields;

    struct Value
    {
        enum Kind : char { Absent, Object, Array, String, Number, Literal };
        const char *begin = nullptr;
        const char *end = nullptr;
        Kind kind = Absent;
        const Fields *object = nullptr; // an indexed object
    };

    struct Member
    {
        const char *key;
        int keyLength;
        bool keyEscaped;
        Value value;
    };

    struct Fields
    {
        QVarLengthArray<Member, 24> members;

        template<int N> Value value(const char (&key)[N]) const { return find(key, N - 1); }
        Value find(const char *key, int length) const;
    };

    // True when the text is certainly a JSON object that QJsonDocument
    // accepts: plain RFC 8259 JSON within narrow limits (no byte order mark,
    // printable ASCII or well-formed UTF-8 in strings, numbers of at most 15
    // digits without exponent, nesting up to 64 levels). Anything else, valid
    // or not, answers false and is left to QJsonDocument to decide.
    static bool isPlainObject(const QByteArray &utf8);

    // utf8 must outlive the view.
    explicit MessageView(const QByteArray &utf8);
    MessageView(const MessageView &) = delete;
    MessageView &operator=(const MessageView &) = delete;

    const Fields &message() const { return m_levels[0]; }

    // An indexed object's members; no members for any other value.
    static const Fields &objectOf(const Value &value);
    // A number with a whole value in the signed 32-bit range; 0 otherwise.
    static int toInt(const Value &value);
    // A string's text; the empty text for any other value.
    static QString toText(const Value &value);
    // Text between two quotes, escapes resolved.
    static QString unescape(const char *begin, const char *end);

private:
    static constexpr int kLevels = 3;
    const char *scanObject(const char *p, const char *end, int level);

    Fields m_levels[kLevels];
};

} // namespace brennick
