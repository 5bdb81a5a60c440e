/*
 * Checks that MessageView, a one-pass reader of room-message JSON, reads the same members as
 * QJsonDocument does on three levels: the message, its "content" and that object's "content".
 * compareLevel walks the parsed document and looks up each member in the view. The classify rows
 * pin the Plain/Unsure/RepeatsKey shape and the refused flag of jsonFromNetwork. safeOnAnyBytes
 * feeds every prefix of a set of texts and checks that each pointer stays inside the text.
 * recordsSameAsTheDocument damages generated messages with Writer and damaged(), passes each one
 * through the QCmdDataManager intake, and compares the drained records with referenceRecords.
 * RepeatedKeyReference decides, separately from both, whether a text repeats a key.
 */
#include "intakerecords.h"
#include "messageview.h"
#include "qcmddatamanager.h"
#include "roommessages.h"

#include <QtTest>

#include <cmath>

using tessiva::MessageView;

namespace {

// The UTF-8 bytes of a byte order mark, placed at the start of keys and values to test which marks
// the readers keep and which they drop.
const QByteArray kBom("\xEF\xBB\xBF");

// The reading rules applied to the document's own values.
int documentInt(const QJsonValue &value)
{
    // Only numbers are read; a string such as "12", true or null gives 0.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Fractional values and values outside int give 0, as a missing member does: 1e2 gives 100,
    // 1.5 gives 0 and 2147483648 gives 0.
    if (d < -2147483648.0 || d > 2147483647.0 || d != std::floor(d))
        return 0;
    return int(d);
}

QString documentText(const QJsonValue &value)
{
    // Only strings give text, so the number 12 reads as empty.
    return value.isString() ? value.toString() : QString();
}

// A member's key decoded as QJsonObject's iterator gives it (which drops a
// byte order mark at the start of a key without escapes, where look-ups by
// name do not).
QString keyText(const MessageView::Member &member)
{
    // keyEscaped chooses the decoder: the view's own unescape for keys with escapes, plain UTF-8
    // decoding of the key bytes otherwise.
    return member.keyEscaped ? MessageView::unescape(member.key, member.key + member.keyLength)
                             : QString::fromUtf8(member.key, member.keyLength);
}

// --- The intake as the room's messages are specified, read through the
// document: the reference the intake's records are compared with.

int refInt(const QJsonObject &o, const char *key)
{
    // A missing key gives an undefined value, which documentInt reads as 0.
    return documentInt(o.value(QLatin1String(key)));
}

QString refText(const QJsonObject &o, const char *key)
{
    return documentText(o.value(QLatin1String(key)));
}

QString refGiftId(const QJsonObject &o)
{
    // A nonzero whole number becomes its decimal text (17 gives "17"). Otherwise the string value
    // is used, so a giftid of 0, or one missing, gives "".
    const int number = refInt(o, "giftid");
    return number != 0 ? QString::number(number) : refText(o, "giftid");
}

using intakekit::Records;

// The records the intake should give for a message.
Records referenceRecords(const QJsonObject &message)
{
    // toObject on a missing or non-object value gives an empty object, so every look-up on that
    // level then reads 0 or "".
    const QJsonObject content = message.value("content").toObject();
    const QJsonObject inner = content.value("content").toObject();
    const QString sep = QStringLiteral("@#&");
    Records out;
    // Only the commands below give a record; any other cmd, including a missing one (0), gives
    // none.
    switch (refInt(message, "cmd")) {
    case 201: {
        int time = refInt(message, "time");
        int sender = refInt(message, "senderid");
        QString nick = refText(content, "nickname");
        int rich = refInt(content, "richlevel");
        // The "%nick" placeholder is removed from the welcome text. The record keeps the rest as
        // it is.
        QString welcome = refText(content, "wellcomes").remove("%nick");
        if (sender == 0)
            sender = refInt(content, "senderid");
        // An empty nickname on the content level means the member fields are nested one level
        // down. time, nickname, richlevel and wellcomes are then all taken from the inner object,
        // and the top-level time is overridden.
        if (nick.isEmpty()) {
            time = refInt(content, "time");
            nick = refText(inner, "nickname");
            rich = refInt(inner, "richlevel");
            welcome = refText(inner, "wellcomes").remove("%nick");
            if (sender == 0)
                sender = refInt(inner, "senderid");
        }
        // The sender is looked up on the message, then the content, then the inner object,
        // stopping at the first nonzero id.
        if (sender == 0)
            sender = refInt(inner, "senderid");
        // Eight fields in a fixed order, with empty texts in the second and third places.
        out[201] << QStringList {QString::number(sender),
                                 "",
                                 "",
                                 nick,
                                 QString::number(rich),
                                 QString::number(time),
                                 welcome,
                                 QString::number(refInt(message, "roomid"))};
        break;
    }
    case 601: {
        int value = refInt(message, "pvalue");
        // A price stands in for a missing or zero pvalue. For example pvalue 0 and price 5 give 5.
        if (value == 0)
            value = refInt(message, "price");
        int time = refInt(message, "time");
        QJsonObject from = content;
        // Without a sendername or an image on the content level, the gift fields are read from the
        // inner object. The value and time still come from the content, and a zero value falls
        // back to the inner price.
        if (refText(content, "sendername").isEmpty() && refText(content, "image").isEmpty()) {
            value = refInt(content, "pvalue");
            if (value == 0)
                value = refInt(content, "price");
            time = refInt(content, "time");
            if (value == 0)
                value = refInt(inner, "price");
            from = inner;
        }
        // roomid is always read from the content, even when the other fields come from the inner
        // object.
        out[601] << QStringList {refText(from, "sendername"),
                                 QString::number(refInt(from, "senderid")),
                                 QString::number(refInt(from, "senderkgid")),
                                 QString::number(refInt(from, "receiverkgid")),
                                 QString::number(refInt(from, "senderrichlevel")),
                                 refGiftId(from),
                                 refText(from, "giftname"),
                                 refText(from, "image"),
                                 QString::number(refInt(from, "num")),
                                 QString::number(value),
                                 QString::number(time),
                                 refText(from, "userLogo"),
                                 QString::number(refInt(content, "roomid"))};
        break;
    }
    case 1901: {
        // Only action 1805 gives a record.
        if (refInt(content, "actionId") != 1805)
            break;
        QJsonObject from = content;
        QString level = refText(content, "level");
        // The level must contain an 's' of either case, first on the content level and then on the
        // inner one; if neither has it, there is no record.
        if (!level.contains('s', Qt::CaseInsensitive)) {
            from = inner;
            level = refText(inner, "level");
            if (!level.contains('s', Qt::CaseInsensitive))
                break;
        }
        // roomid is read as text here, so a numeric roomid gives "".
        out[1901] << QStringList {refText(from, "songName"),
                                  refText(from, "nickName"),
                                  QString::number(refInt(from, "userId")),
                                  QString::number(refInt(from, "rodivodId")),
                                  refText(from, "roomid"),
                                  level};
        break;
    }
    case 321:
        out[321] << QStringList {refText(inner, "nickname")};
        break;
    case 332:
        // Two fields joined by sep, e.g. "nick@#&rich".
        out[332] << QStringList {refText(inner, "nickname") + sep + refText(inner, "richName")};
        break;
    case 333:
        out[333] << QStringList {refText(inner, "medalName")};
        break;
    case 501:
        // Three fields joined by sep, with the sender id as decimal text (0 if absent).
        out[501] << QStringList {refText(inner, "chatmsg") + sep + refText(inner, "sendername") + sep
                                 + QString::number(refInt(inner, "senderid"))};
        break;
    case 300103:
        out[300103] << QStringList {refText(inner, "sendername")};
        break;
    default:
        break;
    }
    return out;
}

// Writes the records through their QDebug operator into a string, for failure messages.
QString describe(const Records &records)
{
    QString out;
    QDebug(&out) << records;
    return out;
}

// --- Whether a text the document accepts repeats a key of one object, found
// independently of the library: a plain descent over the valid text. Keys are
// told apart as QJsonObject does: escaped ones decoded by the document
// itself, plain ones as their bytes (a byte order mark at the start counts).
class RepeatedKeyReference
{
public:
    // The text must be one that QJsonDocument accepts: the descent checks no syntax and relies on
    // every container being closed.
    explicit RepeatedKeyReference(const QByteArray &text)
        : m_p(text.constData()), m_end(text.constData() + text.size())
    { }

    bool repeats()
    {
        // The first '{' starts the top-level object.
        while (m_p < m_end && *m_p != '{')
            ++m_p; // a byte order mark and white space
        value();
        return m_repeats;
    }

private:
    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    QByteArray string()
    {
        // Returns the string with both quotes. A backslash skips the byte after it, so an escaped
        // quote does not end the string.
        const char *from = m_p++;
        while (m_p < m_end && *m_p != '"')
            m_p += *m_p == '\\' ? 2 : 1;
        ++m_p;
        return QByteArray(from, int(m_p - from));
    }
    void value()
    {
        space();
        // Keys are collected only for objects. An array's list stays empty and can never repeat.
        if (*m_p == '{' || *m_p == '[') {
            const bool object = *m_p == '{';
            const char close = object ? '}' : ']';
            ++m_p;
            QStringList keys;
            space();
            while (*m_p != close) {
                if (object) {
                    const QByteArray quoted = string();
                    // Escaped keys are decoded by QJsonDocument inside a one-element array. Plain
                    // keys get an extra mark in front before decoding, so the decoder drops that
                    // one and any mark the key starts with stays in the key: BOM+"a" and "a" stay
                    // distinct.
                    keys << (quoted.contains('\\')
                                     ? QJsonDocument::fromJson("[" + quoted + "]")
                                               .array()
                                               .at(0)
                                               .toString()
                                     : QString::fromUtf8(kBom + quoted.mid(1).chopped(1)));
                    space();
                    ++m_p; // ':'
                    space();
                }
                value();
                space();
                if (*m_p == ',')
                    ++m_p;
                space();
            }
            ++m_p;
            // removeDuplicates returns how many entries it removed. Any repeat in any object, at
            // any depth, sets the flag, and it stays set.
            m_repeats = m_repeats || keys.removeDuplicates() > 0;
        } else if (*m_p == '"') {
            string();
        } else {
            // Numbers, true, false and null run up to the next comma, closing bracket or white
            // space.
            while (m_p < m_end && !QByteArray(",}] \t\r\n").contains(*m_p))
                ++m_p;
        }
    }

    const char *m_p;
    const char *m_end;
    bool m_repeats = false;
};

// --- Damage: room messages written again with what a sender may do to them.

enum Damage {
    // Written again without changes, through the same Writer as the other kinds.
    AsSent,
    Escapes, // \uXXXX and short escapes in keys and values
    ByteOrderMarks, // raw marks at the start of keys and values, and after escapes
    // Whole numbers written with a mantissa and an exponent of equal value.
    ExponentNumbers,
    // Blanks between tokens.
    WhiteSpace,
    RepeatedScalarKeys, // an earlier member of the same key: dropped
    RepeatedObjectKeys, // an earlier object or array of the same key: dropped
    RawControls, // raw control characters and noncharacters (no plain text)
    ByteEdits, // random bytes inserted, removed, replaced
    // A prefix of the text.
    Truncated,
};

// Writes a parsed message back out as JSON text, with the damage it was built with applied at
// random through the shared generator.
class Writer
{
public:
    Writer(Damage damage, QRandomGenerator &random) : m_damage(damage), m_random(random) { }

    QByteArray write(const QJsonValue &value)
    {
        // Objects, arrays, strings and numbers go through the damaging writers; other values are
        // written plainly.
        switch (value.type()) {
        case QJsonValue::Object:
            return object(value.toObject());
        case QJsonValue::Array: {
            QByteArray out = "[";
            const QJsonArray array = value.toArray();
            for (int i = 0; i < array.size(); ++i)
                out += (i ? "," : "") + write(array.at(i));
            return out + space() + "]";
        }
        case QJsonValue::String:
            return string(value.toString());
        case QJsonValue::Double:
            return number(value.toDouble());
        default:
            // true, false and null are written by QJsonDocument as a one-element compact array,
            // with the brackets cut off: [true] gives true.
            return QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        }
    }

private:
    // bounded(100) gives 0 to 99, so chance(30) is true for 30 of the 100 values.
    bool chance(int percent) { return int(m_random.bounded(100u)) < percent; }

    QByteArray space()
    {
        // Blanks are added only under WhiteSpace damage, and then on about half of the calls.
        if (m_damage != WhiteSpace || !chance(50))
            return QByteArray();
        static const char *const blanks[] = {" ", "\t", "\r\n", "  \n "};
        return blanks[m_random.bounded(4u)];
    }

    QByteArray object(const QJsonObject &o)
    {
        QByteArray out = "{";
        bool first = true;
        auto member = [&](const QString &key, const QByteArray &value) {
            out += (first ? "" : ",") + space() + string(key) + space() + ":" + space() + value;
            first = false;
        };
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Each repeated-key member is written before the real one with the same key. Whatever
            // the library keeps, such a message is expected to give no records.
            if (m_damage == RepeatedScalarKeys && chance(30))
                member(it.key(), chance(50) ? "\"earlier\"" : "-7");
            if (m_damage == RepeatedObjectKeys && chance(30))
                member(it.key(), chance(50) ? "{\"earlier\":1}" : "[1,[2]]");
            member(it.key(), write(it.value()));
        }
        return out + space() + "}";
    }

    QByteArray number(double d)
    {
        // Only whole numbers below 1e12 in size are rewritten, about 70% of the time. For 601 with
        // shift 2: 601/100 written with two decimals gives "6.01", and then "e" or "E", an
        // optional "+" and "2".
        if (m_damage == ExponentNumbers && d == std::floor(d) && std::fabs(d) < 1e12 && chance(70)) {
            // The same value with a mantissa and an exponent.
            const int shift = int(m_random.bounded(4u));
            return QByteArray::number(d / std::pow(10.0, shift), 'f', shift)
                    + (chance(50) ? "e" : "E") + (chance(30) ? "+" : "") + QByteArray::number(shift);
        }
        // Any other number is written as QJsonDocument writes it.
        return QJsonDocument(QJsonArray {d}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }

    QByteArray string(const QString &text)
    {
        QByteArray out = "\"";
        // A raw mark at the start of the string in about 40% of strings.
        if (m_damage == ByteOrderMarks && chance(40))
            out += kBom;
        for (const QChar c : text) {
            if (m_damage == Escapes && chance(30)) {
                out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
                continue;
            }
            // An escaped newline followed by a raw mark, which changes the value itself.
            if (m_damage == ByteOrderMarks && chance(10))
                out += "\\n" + kBom;
            // Either a raw control byte or the UTF-8 bytes of the noncharacter U+FFFF.
            if (m_damage == RawControls && chance(5))
                out += chance(50) ? QByteArray("\x01") : QByteArray("\xEF\xBF\xBF");
            if (c == '"' || c == '\\')
                out += '\\';
            // Controls in the value are always escaped, so raw ones come only from the RawControls
            // branch.
            if (c.unicode() < 0x20)
                out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
            else
                out += QString(c).toUtf8();
        }
        return out + "\"";
    }

    Damage m_damage;
    QRandomGenerator &m_random;
};

QByteArray damaged(const QString &message, Damage damage, QRandomGenerator &random)
{
    // Fragments of JSON syntax and lone or partial UTF-8 bytes for ByteEdits to insert or
    // substitute.
    static const QByteArray pieces[] = {"\"",   "\\",   "{",    "}",       "[",
                                        "]",    ",",    ":",    "0",       "-",
                                        ".",    "e",    "E",    "+",       "u",
                                        " ",    "\t",   "x",    "\x80",    "\xC3",
                                        "\xED", "\xEF", "\xBF", "\xF4",    QByteArray(1, '\0'),
                                        "true", "nul",  "\\u",  "\\ud83d", "00",
                                        "1e400"};
    QByteArray text = message.toUtf8();
    switch (damage) {
    case ByteEdits:
        // One to three edits per message.
        for (int e = 1 + int(random.bounded(3u)); e > 0; --e) {
            // The position runs from 0 to the text's size, so an insertion can go at the very end.
            const int at = int(random.bounded(quint32(text.size() + 1)));
            const QByteArray &piece = pieces[random.bounded(quint32(std::size(pieces)))];
            switch (random.bounded(3u)) {
            case 0:
                text.insert(at, piece);
                break;
            case 1:
                // Removes one to three bytes.
                text.remove(at, 1 + int(random.bounded(3u)));
                break;
            default:
                text.replace(at, 1, piece);
                break;
            }
        }
        return text;
    case Truncated:
        // The length runs from 0 to one less than the size, so at least one byte is always cut.
        return text.left(int(random.bounded(quint32(text.size()))));
    default:
        // The other kinds parse the undamaged text and write it again through Writer.
        return Writer(damage, random).write(QJsonDocument::fromJson(text).object());
    }
}

} // namespace

// Lets QFETCH take a Shape column.
Q_DECLARE_METATYPE(MessageView::Shape)

// The one-pass reader of room messages must give exactly what the parsed
// document gives, member by member, on the three levels it indexes; and the
// intake built on it the records the document gives.
class TstMessageView : public QObject
{
    Q_OBJECT
private slots:
    // Rows of texts whose members the view must read as the document does.
    void sameAsTheDocument_data();
    void sameAsTheDocument();
    // Compares 5000 generated room messages.
    void roomStreamSameAsTheDocument();
    // Rows of texts with the shape classify must give.
    void classify_data();
    void classify();
    // Checks that pointers stay in bounds for every prefix of a set of texts.
    void safeOnAnyBytes();
    // One row per kind of damage.
    void recordsSameAsTheDocument_data();
    void recordsSameAsTheDocument();

private:
    // Compares one level and recurses into "content" until level 2.
    static void compareLevel(const QJsonObject &document, const MessageView::Fields &view,
                             int level, const QString &path);
    // Parses the text both ways and compares the three levels.
    static void compareText(const QByteArray &utf8);
};

void TstMessageView::compareLevel(const QJsonObject &document, const MessageView::Fields &view,
                                  int level, const QString &path)
{
    // Walks the members as the document's iterator gives them, so keys with a leading mark appear
    // without it.
    for (auto it = document.constBegin(); it != document.constEnd(); ++it) {
        const QString where = path + '.' + it.key();
        // The member, as the document's iterator names it.
        MessageView::Value value;
        // When more than one member's key decodes equally, the last one wins.
        for (const MessageView::Member &member : view.members) {
            if (keyText(member) == it.key())
                value = member.value;
        }
        // Every member that the document has must also be in the view.
        QVERIFY2(value.kind != MessageView::Value::Absent, qPrintable(where));
        // Both sides are read by the same rules, so a value that is out of range or not a number
        // must give 0 through the view too.
        QCOMPARE(MessageView::toInt(value), documentInt(it.value()));
        QCOMPARE(MessageView::toText(value), documentText(it.value()));
        QCOMPARE(value.kind == MessageView::Value::String, it.value().isString());
        QCOMPARE(value.kind == MessageView::Value::Object, it.value().isObject());
        // Found by name exactly when the document finds it by name.
        bool ascii = true;
        // find takes raw key bytes, so only ASCII keys are looked up by name.
        for (const QChar c : it.key())
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            const QByteArray key = it.key().toLatin1();
            const MessageView::Value found = view.find(key.constData(), key.size());
            // A look-up by name keeps a leading mark. For the key BOM+"cmd" the iterator says
            // "cmd", yet the document finds no "cmd", so the view's find must not find one either.
            if (document.value(it.key()).isUndefined())
                QVERIFY2(found.kind == MessageView::Value::Absent, qPrintable(where));
            else
                QVERIFY2(found.begin == value.begin, qPrintable(where));
        }
    }
    QCOMPARE(view.find("no such key", 11).kind, MessageView::Value::Absent);
    // Only the message, content and content.content are indexed.
    if (level == 2)
        return;
    const QJsonValue content = document.value(QLatin1String("content"));
    // A content that is no object, or is missing, must give an empty member list in the view.
    if (content.isObject())
        compareLevel(content.toObject(), MessageView::objectOf(view.value("content")), level + 1,
                     path + QStringLiteral(".content"));
    else
        QVERIFY(MessageView::objectOf(view.value("content")).members.isEmpty());
}

void TstMessageView::compareText(const QByteArray &utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // Every row here is valid, so the document must be an object.
    QVERIFY2(document.isObject(), utf8.constData());
    const MessageView view(utf8);
    compareLevel(document.object(), view.message(), 0, QStringLiteral("message"));
}

void TstMessageView::sameAsTheDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("flat") << QByteArray(R"({"cmd":601,"time":1,"content":{"a":"b","n":3}})");
    QTest::newRow("white space everywhere") << QByteArray(
            " \r\n\t{ \"cmd\" : 501 ,\n\"content\" :\t{ \"content\" : { \"x\" : \"y\" } } }\n");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"cmd\":201,\"roomid\":7}");
    QTest::newRow("escapes") << QByteArray(
            R"({"t":"a\"b\\c\/d\b\f\n\r\t\u4e2d\u6587","q":"\\","e":"\\\"","z":"x\u0000y","u":"\x\q"})");
    // A surrogate pair and a lone high surrogate followed by other text.
    QTest::newRow("surrogates") << QByteArray(R"({"pair":"\ud83d\ude00","lone":"\ud83d!"})");
    // A byte above 0x7f after a backslash: the document makes a pair of
    // code units of it, and reads on after it.
    QTest::newRow("backslash before a high byte")
            << QByteArray("{\"cmd\":501,\"a\":\"66\\\xFF" "6\",\"b\":\"\\\xC3" "x\\\x80\"}");
    QTest::newRow("raw UTF-8 and tab") << QByteArray("{\"n\":\"小鱼儿\ttab\",\"cmd\":1}");
    QTest::newRow("escaped keys") << QByteArray(
            R"({"\u0063md":333,"cont\u0065nt":{"con\u0074ent":{"medalName":"m"}}})");
    // The document drops a mark that starts a string without escapes, as
    // QString::fromUtf8 does, and keeps every other one.
    QTest::newRow("byte order mark before a key")
            << QByteArray("{\"" + kBom + "cmd\":333,\"" + kBom + "content\":{\"" + kBom
                          + "content\":{\"" + kBom + kBom + "medalName\":\"m\",\"" + kBom
                          + "\\u0041\":1}},\"\\ufeffx\\u0041\":2}");
    QTest::newRow("byte order marks in values") << QByteArray(
            "{\"plain\":\"" + kBom + "v" + kBom + "\",\"escaped\":\"" + kBom + "a\\n" + kBom
            + "b\\u0041" + kBom + kBom + "\",\"twice\":\"" + kBom + kBom + "\",\"only\":\""
            + kBom + "\"}");
    // Values out of int range and fractional ones must give 0 in the view as they do in the
    // document; "p" checks that a numeric string gives no number.
    QTest::newRow("numbers") << QByteArray(
            R"({"a":-0,"b":1.0,"c":1e2,"d":-1E+2,"e":1.5,"f":2147483647,"g":2147483648,)"
            R"("h":-2147483648,"i":-2147483649,"j":9223372036854775808,"l":0.1e1,)"
            R"("m":12345678901,"n":true,"o":null,"p":"12","q":.5,"r":1.,"s":-.0,"t":3.,)"
            R"("u":6.01e2,"v":123456789012345e-15,"w":2147483647e0,"x":21474836.48e2})");
    QTest::newRow("nested values skipped")
            << QByteArray(R"({"arr":[1,{"b":"}]"},"[{"],"obj":{"s":"\"}","t":{}},"cmd":501,)"
                          R"("content":{"list":[[],[{}]],"content":{"chatmsg":"\\"}}})");
    QTest::newRow("empty objects") << QByteArray(R"({"content":{"content":{}}})");
    // Content below the third level is never compared, because compareLevel stops at level 2.
    QTest::newRow("deeper content not indexed")
            << QByteArray(R"({"content":{"content":{"content":{"x":1},"y":"z"}}})");
}

void TstMessageView::sameAsTheDocument()
{
    QFETCH(QByteArray, text);
    // None of these rows may repeat a key.
    QVERIFY(MessageView::classify(text) != MessageView::RepeatsKey);
    compareText(text);
}

void TstMessageView::roomStreamSameAsTheDocument()
{
    devserver::RoomMessageGenerator stream(QStringLiteral("100001"), 4242);
    for (int i = 0; i < 5000; ++i) {
        const QByteArray text = stream.next().toUtf8();
        // Every generated message must classify as Plain.
        QCOMPARE(MessageView::classify(text), MessageView::Plain);
        compareText(text);
        // Stops at the first failing message, so the log shows one text.
        if (QTest::currentTestFailed())
            return;
    }
}

void TstMessageView::classify_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MessageView::Shape>("shape");
    const auto plain = MessageView::Plain;
    const auto unsure = MessageView::Unsure;
    const auto repeats = MessageView::RepeatsKey;

    QTest::newRow("room message") << QByteArray(
            R"({"cmd":501,"content":{"content":{"a":[1,-2.5,true,false,null,{}]}}})")
                                  << plain;
    QTest::newRow("white space") << QByteArray(" \r\n{ \"a\" : 1 }\t") << plain;
    QTest::newRow("Chinese") << QByteArray("{\"n\":\"小鱼儿😀\"}") << plain;
    QTest::newRow("escapes") << QByteArray(R"({"a":"\"\\\/\b\f\n\r\t\u4e2D"})") << plain;
    QTest::newRow("15 digits") << QByteArray(R"({"a":123456789012345,"b":0.12345678901234})")
                               << plain;
    QTest::newRow("exponents") << QByteArray(
            R"({"a":1e2,"b":-1E+2,"c":0e5,"d":1.5e-99,"e":123456789012345e99,"f":6.01E02})")
                               << plain;
    // Keys that differ only by a leading mark count as different keys, so nothing repeats.
    QTest::newRow("a mark makes another key")
            << QByteArray("{\"" + kBom + "a\":{\"x\":1},\"a\":1,\"" + kBom + kBom + "a\":2}")
            << plain;
    // Left to the document, valid or not.
    QTest::newRow("16 digits") << QByteArray(R"({"a":1234567890123456})") << unsure;
    QTest::newRow("3-digit exponent") << QByteArray(R"({"a":1e100})") << unsure;
    QTest::newRow("exponent without digits") << QByteArray(R"({"a":1e})") << unsure;
    QTest::newRow(".5") << QByteArray(R"({"a":.5})") << unsure;
    QTest::newRow("1.") << QByteArray(R"({"a":1.})") << unsure;
    QTest::newRow("leading zero") << QByteArray(R"({"a":01})") << unsure;
    QTest::newRow("unknown escape") << QByteArray(R"({"a":"\x"})") << unsure;
    QTest::newRow("short unicode escape") << QByteArray(R"({"a":"\u12"})") << unsure;
    QTest::newRow("tab in a string") << QByteArray("{\"a\":\"\t\"}") << unsure;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}") << unsure;
    QTest::newRow("overlong") << QByteArray("{\"a\":\"\xC0\x80\"}") << unsure;
    QTest::newRow("encoded surrogate") << QByteArray("{\"a\":\"\xED\xA0\xBD\"}") << unsure;
    QTest::newRow("noncharacter") << QByteArray("{\"a\":\"\xEF\xBF\xBF\"}") << unsure;
    QTest::newRow("beyond U+10FFFF") << QByteArray("{\"a\":\"\xF4\x90\x80\x80\"}") << unsure;
    QTest::newRow("truncated sequence") << QByteArray("{\"a\":\"\xE4\xB8\"}") << unsure;
    QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})") << unsure;
    QTest::newRow("garbage after") << QByteArray(R"({"a":1}x)") << unsure;
    QTest::newRow("array at the top") << QByteArray(R"([{"a":1}])") << unsure;
    // Seventy nested arrays inside the object.
    QTest::newRow("too deep")
            << QByteArray(70, '[').prepend("{\"a\":").append(QByteArray(70, ']')).append('}')
            << unsure;
    QTest::newRow("empty") << QByteArray() << unsure;
    // Never to reach the document.
    QTest::newRow("object, then a number")
            << QByteArray(R"({"cmd":601,"pvalue":1e1,"content":{"x":1},)"
                          R"("content":{"sendername":"s","num":1}})")
            << repeats;
    QTest::newRow("number, then an object") << QByteArray(R"({"a":1,"a":{"x":1}})") << repeats;
    QTest::newRow("arrays") << QByteArray(R"({"a":[[1]],"a":[]})") << repeats;
    QTest::newRow("empty object") << QByteArray(R"({"a":{},"a":1})") << repeats;
    QTest::newRow("three times") << QByteArray(R"({"a":{"x":1},"a":{"x":1},"a":2})") << repeats;
    QTest::newRow("in the content") << QByteArray(R"({"content":{"k":{"x":1},"k":2}})") << repeats;
    QTest::newRow("inside an array") << QByteArray(R"({"l":[1,{"k":[1],"k":2}]})") << repeats;
    QTest::newRow("escaped the second time") << QByteArray(R"({"a":{"x":1},"\u0061":1})")
                                             << repeats;
    QTest::newRow("escaped mark, plain mark") << QByteArray("{\"" + kBom + "a\":1,\"\\ufeffa\":2}")
                                              << repeats;
    // Which of plain values the document keeps depends on the object's size.
    QTest::newRow("plain values") << QByteArray(R"({"a":1,"b":{"c":1,"c":"x"}})") << repeats;
    QTest::newRow("in a text that is not plain")
            << QByteArray("{\"t\":\"\t\",\"a\":{\"x\":1},\"a\":1}") << repeats;
    QTest::newRow("before the damage")
            << QByteArray(R"({"b":{"a":{"x":1},"a":1},"c":1e400,)") << repeats;
    QString wide = QStringLiteral("{");
    // A hundred keys, each with an empty object; the last added key is either new or repeats k7
    // through an escape.
    for (int i = 0; i < 100; ++i)
        wide += QStringLiteral("\"k%1\":{},").arg(i);
    QTest::newRow("many keys") << (wide + QStringLiteral("\"z\":1}")).toUtf8() << plain;
    QTest::newRow("many keys, one twice")
            << (wide + QStringLiteral("\"k\\u0037\":1}")).toUtf8() << repeats;
}

void TstMessageView::classify()
{
    QFETCH(QByteArray, text);
    QFETCH(MessageView::Shape, shape);
    QCOMPARE(MessageView::classify(text), shape);
    // repeatsKey must agree with classify on whether a key repeats.
    QCOMPARE(MessageView::repeatsKey(text), shape == MessageView::RepeatsKey);
    if (shape == MessageView::Plain)
        QVERIFY(QJsonDocument::fromJson(text).isObject());
    bool refused = false;
    // The network reader must refuse exactly the texts that repeat a key, and must parse Plain
    // texts to an object.
    const QJsonDocument document = tessiva::jsonFromNetwork(text, &refused);
    QCOMPARE(refused, shape == MessageView::RepeatsKey);
    if (shape == MessageView::Plain)
        QVERIFY(document.isObject());
}

// Every prefix of messages, and bytes that are no JSON: the view stays inside
// the text and reads no length below zero.
void TstMessageView::safeOnAnyBytes()
{
    QList<QByteArray> texts = {
            R"({"cmd":601,"content":{"sendername":"a\"b\\","num":-12,"content":{"k":[1,"]"]}}})",
            "{\"\\u00" + kBom + "\":\"\\",
            "{\"content\":{\"content\":{\"content\":{\"",
    };
    devserver::RoomMessageGenerator stream(QStringLiteral("100001"), 7);
    for (int i = 0; i < 20; ++i)
        texts << stream.next().toUtf8();

    auto inside = [](const char *p, const QByteArray &text) {
        return p >= text.constData() && p <= text.constData() + text.size();
    };
    for (const QByteArray &whole : qAsConst(texts)) {
        // Every length from 0 to the whole text, including the empty text and the full one.
        for (int length = 0; length <= whole.size(); ++length) {
            // A copy of exactly this length: nothing readable beyond it.
            const QByteArray text(whole.constData(), length);
            const MessageView view(text);
            MessageView::classify(text);
            // The message, its content and that content's content; levels that are missing give
            // empty member lists.
            const QList<const MessageView::Fields *> levels = {
                    &view.message(), &MessageView::objectOf(view.message().value("content")),
                    &MessageView::objectOf(MessageView::objectOf(view.message().value("content"))
                                                   .value("content"))};
            for (const MessageView::Fields *fields : levels) {
                for (const MessageView::Member &member : fields->members) {
                    const QByteArray where = text.toPercentEncoding();
                    // End pointers may equal one past the last byte but no more.
                    QVERIFY2(member.keyLength >= 0 && inside(member.key, text)
                                     && inside(member.key + member.keyLength, text),
                             where.constData());
                    if (member.value.kind == MessageView::Value::Absent)
                        continue;
                    QVERIFY2(inside(member.value.begin, text) && inside(member.value.end, text)
                                     && member.value.begin <= member.value.end,
                             where.constData());
                    // These decoding calls run only to show they stay in bounds; their results are
                    // not used.
                    MessageView::toText(member.value);
                    MessageView::toWhole(member.value);
                    keyText(member);
                }
            }
        }
    }
}

// Lets QFETCH take a Damage column.
Q_DECLARE_METATYPE(Damage)

void TstMessageView::recordsSameAsTheDocument_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::newRow("as sent") << AsSent;
    QTest::newRow("escapes") << Escapes;
    QTest::newRow("byte order marks") << ByteOrderMarks;
    QTest::newRow("exponent numbers") << ExponentNumbers;
    QTest::newRow("white space") << WhiteSpace;
    QTest::newRow("repeated scalar keys") << RepeatedScalarKeys;
    QTest::newRow("repeated object keys") << RepeatedObjectKeys;
    QTest::newRow("raw controls and noncharacters") << RawControls;
    QTest::newRow("byte edits") << ByteEdits;
    QTest::newRow("truncated") << Truncated;
}

// Each damaged message goes through the intake alone, and its records are
// compared field by field with those the specified reading of the document
// gives; a message the document refuses, or one that repeats a key, gives
// none.
void TstMessageView::recordsSameAsTheDocument()
{
    QFETCH(Damage, damage);
    // The stream and the generator get seeds that differ per kind of damage, and QRandomGenerator
    // seeded the same gives the same sequence, so each row's messages repeat from run to run.
    devserver::RoomMessageGenerator stream(QStringLiteral("100001"), 99 + quint32(damage));
    QRandomGenerator random(12345 + quint32(damage));
    brennick::QCmdDataManager intake;
    QSet<QByteArray> seen;
    int withRecords = 0;
    int refused = 0;
    int repeating = 0;
    for (int i = 0; i < 3000; ++i) {
        // As the socket hands texts over: bytes that are no UTF-8 are replaced.
        const QString received = QString::fromUtf8(damaged(stream.next(), damage, random));
        // The re-encoded text, with the replacement characters the intake sees, is the one checked
        // against the document.
        const QByteArray text = received.toUtf8();
        if (seen.contains(text))
            continue; // the intake drops exact repeats
        seen.insert(text);

        Records expected;
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // A text the document refuses must give no records, and classify must never call it Plain.
        if (!document.isObject()) {
            ++refused;
            QVERIFY2(MessageView::classify(text) != MessageView::Plain,
                     text.toPercentEncoding().constData());
        } else if (RepeatedKeyReference(text).repeats()) {
            ++repeating;
        } else {
            expected = referenceRecords(document.object());
        }

        // The intake's count of dropped repeating messages is read before the message goes in, to
        // compare the change afterwards.
        const quint64 droppedBefore = intake.repeatingKeyCount();
        // The text is appended, then the timer slot runs, and then the records it gave are
        // drained.
        intake.appendSocketData(received);
        intake.SlotJSonGiftTimerEvent();
        const Records actual = intakekit::drain(intake);
        QVERIFY2(actual == expected,
                 qPrintable(QStringLiteral("%1\n  intake:   %2\n  document: %3")
                                    .arg(QString::fromLatin1(text.toPercentEncoding("{}\":,[]")),
                                         describe(actual), describe(expected))));
        if (document.isObject()) {
            // The count must grow by exactly one for a message the reference finds repeating, and
            // by none otherwise.
            QCOMPARE(intake.repeatingKeyCount() - droppedBefore,
                     quint64(RepeatedKeyReference(text).repeats() ? 1 : 0));
        }
        withRecords += expected.isEmpty() ? 0 : 1;
    }
    // Each kind of damage must leave messages to compare, or it proves little.
    const bool repeatsKeys = damage == RepeatedScalarKeys || damage == RepeatedObjectKeys;
    // Truncated and repeated-key damage leave few messages with records; the others must leave
    // more than 500.
    QVERIFY2(withRecords > 500 || damage == Truncated || repeatsKeys,
             qPrintable(QStringLiteral("%1 with records").arg(withRecords)));
    if (repeatsKeys)
        QVERIFY2(repeating > 1000, qPrintable(QString::number(repeating)));
    // Byte edits and truncation must break more than 500 of the 3000 messages.
    if (damage == ByteEdits || damage == Truncated)
        QVERIFY(refused > 500);
}

QTEST_GUILESS_MAIN(TstMessageView)
#include "tst_messageview.moc"
