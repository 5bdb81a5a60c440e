#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

// Turns the bytes that arrive from the relay server into its messages.
//
// The server sends each message as the Base64 text of its UTF-8 line (the
// JSON text and its "\n"), as a rule followed by "\n". A message gives its
// decoded text up to and including the first "\n"; every further line of it
// is dropped (and counted), and one whose text holds no "\n" gives nothing.
//
// A message ends at a "\n" or "\r" after its Base64 text, at its padding
// ("="), or where its first line ends on a whole Base64 quantum (so that
// unpadded texts sent back to back without a delimiter are told apart).
// TCP may split a message anywhere: what follows the last end in a read is
// kept only while it is a Base64 prefix that can still become a line (no
// padding yet, at most kMaxBufferBytes). Anything else (bytes that are not
// Base64, a padded text without "\n", a text too long) is dropped up to the
// next "\n" or the end of the read, so it never reaches into the next read.
// The rest of a message after its line is decoded up to the message's end,
// only to count its lines; anything in it that is not Base64 drops the rest
// like a message.
//
// Each byte is looked at once: the Base64 text is decoded as it comes, and
// the end of a line is looked for only in the newly decoded bytes.
class RelayLineReader
{
public:
    static constexpr int kMaxBufferBytes = 64 * 1024;

    // The messages completed by these bytes, in order; each a line of text
    // ending in "\n".
    QStringList feed(const QByteArray &bytes);

    // Forgets a partial message (for a new connection).
    void clear();

    // Base64 characters of the partial message kept for the next read.
    int pendingBytes() const { return m_state == State::Reading ? m_chars : 0; }
    // Messages and lines dropped so far: messages that are not Base64, hold
    // no line, are not UTF-8 or are too long, and every non-empty line of a
    // message after its first (an unended last one included).
    int droppedCount() const { return m_dropped; }
    // Base64 quanta (four characters) decoded so far: each one once.
    qint64 quantaDecoded() const { return m_quanta; }

private:
    enum class State {
        Reading, // a message's Base64 text (or none yet)
        Rest, // after the message's line: the rest of the message
        Skipping, // a dropped message, up to "\n" or the end of the read
    };

    // Whole quanta from p on while the message reads on; returns where it
    // stopped.
    const unsigned char *readQuanta(const unsigned char *p, const unsigned char *end,
                                    QStringList &out);
    void feedByte(unsigned char c, QStringList &out);
    // Decodes the full quantum; `bytes` of it are data (3, or fewer before
    // padding).
    void decodeQuantum(int bytes, QStringList &out);
    void emitLine(QStringList &out);
    // A decoded byte of the rest after the message's line.
    void restByte(char byte);
    // The message ends here (a delimiter or its padding).
    void endMessage();
    // Drops the message being read: skipped up to "\n" or the end of the read.
    void dropMessage();
    void startMessage();

    State m_state = State::Reading;
    std::string m_line; // decoded bytes of the message, no "\n" among them
    unsigned char m_quantum[4] = {};
    int m_fill = 0; // characters of the quantum so far
    int m_padding = 0; // "=" among them
    int m_chars = 0; // Base64 characters of the message so far
    int m_restLine = 0; // decoded bytes of the rest's current line
    int m_dropped = 0;
    qint64 m_quanta = 0;
};
