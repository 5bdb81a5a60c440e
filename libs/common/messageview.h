#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QVarLengthArray>

namespace tessiva {

// The members of a message from a socket, read straight from its text in one
// pass.
//
// What QJsonDocument accepts as an object is a message. Most messages are
// plain JSON (classify() answers Plain), which QJsonDocument certainly
// accepts, so they need no document at all; for the others (Unsure) a
// document decides. Either way the members are then read here rather than
// through QJsonObject, whose look-ups cost about as much per member as parsing
// the member did (a gift reads up to thirty). The values are those the
// document gives: escapes (surrogates included) resolve as in
// QJsonValue::toString; a byte order mark at the start of a string value
// without escapes is dropped and every other one kept; a key is found by its
// exact text, a mark at its start included (as QJsonObject::value finds it);
// numbers read as QJsonValue::toDouble reads them.
//
// A text that repeats a key in one object is no message (RepeatsKey), and
// never to be handed to QJsonDocument: it loses memory on every such text
// where a value is an object or an array (some 150 bytes each, and a sender
// sets the rate), and where the values are plain, which of them it keeps
// depends on the size of the object (in one of more than 16 members the
// first may count). No room or PK message repeats a key.
//
// The reader is safe on any bytes; on a text that is no JSON object its
// values mean nothing.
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
        // A string's text between its quotes; otherwise the value's bytes.
        const char *begin = nullptr;
        const char *end = nullptr;
        Kind kind = Absent;
        const Fields *object = nullptr; // an indexed object
    };

    struct Member
    {
        const char *key; // between the quotes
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

    enum Shape {
        // Certainly a JSON object that QJsonDocument accepts: plain RFC 8259
        // JSON within narrow limits (no byte order mark, printable ASCII or
        // well-formed UTF-8 in strings, numbers of at most 15 digits with an
        // exponent of at most 2 digits, nesting up to 64 levels), no key
        // repeated.
        Plain,
        // Anything else, valid or not, that repeats no key: left to
        // QJsonDocument to decide.
        Unsure,
        // Repeats a key in one of its objects: never to be handed to
        // QJsonDocument.
        RepeatsKey,
    };
    static Shape classify(const QByteArray &utf8);

    // Whether any object in the text holds one key twice. Any bytes: it
    // follows the text's brackets, strings and keys as far as they go.
    static bool repeatsKey(const QByteArray &utf8);

    // utf8 must outlive the view.
    explicit MessageView(const QByteArray &utf8);
    MessageView(const MessageView &) = delete;
    MessageView &operator=(const MessageView &) = delete;

    const Fields &message() const { return m_levels[0]; }

    // An indexed object's members; no members for any other value.
    static const Fields &objectOf(const Value &value);
    // A number with a whole value of at most 2^53 either way; 0 otherwise.
    static qint64 toWhole(const Value &value);
    // A number with a whole value in the signed 32-bit range; 0 otherwise.
    static int toInt(const Value &value);
    // A string's text; the empty text for any other value.
    static QString toText(const Value &value);
    // The text of a string's inside (between its quotes) as QJsonDocument
    // reads it.
    static QString unescape(const char *begin, const char *end);

private:
    static constexpr int kLevels = 3;
    const char *scanObject(const char *p, const char *end, int level);

    Fields m_levels[kLevels];
};

// QJsonDocument::fromJson for a text from the network: a null document for a
// text that is no JSON, and for one that repeats a key (*refused then tells
// so), which never reaches QJsonDocument.
QJsonDocument jsonFromNetwork(const QByteArray &utf8, bool *refused = nullptr);

} // namespace tessiva
