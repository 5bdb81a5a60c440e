#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns the bytes that arrive from the relay server into its messages.
//
// The server sends each message as the Base64 text of its UTF-8 line (the
// JSON text and its "\n"), followed by "\n". Reads may carry several messages
// or part of one: each "\n"-ended Base64 line is one message, and what follows
// the last "\n" is kept for the next read. A server that sends no delimiter is
// understood too: a remainder that already decodes to a whole line is taken
// at once, and padded Base64 texts that follow each other are told apart.
//
// The buffer is bounded: a message that grows past kMaxBufferBytes without
// its "\n" is dropped, up to and including the "\n" that ends it. A line that
// is not Base64 or not UTF-8 is dropped.
class RelayLineReader
{
public:
    static constexpr int kMaxBufferBytes = 64 * 1024;

    // The messages completed by these bytes, in order; each a line of text
    // ending in "\n". A Base64 line that decodes to several lines gives each.
    QStringList feed(const QByteArray &bytes);

    // Forgets a partial message (for a new connection).
    void clear();

    int pendingBytes() const { return int(m_buffer.size()); }
    // Lines dropped so far (not Base64, not UTF-8, or too long).
    int droppedCount() const { return m_dropped; }

private:
    // Decodes one Base64 line and appends its lines; false when it is no
    // Base64 text of UTF-8.
    bool decode(const QByteArray &base64, QStringList &out, bool wholeLineOnly);

    QByteArray m_buffer;
    bool m_skipToNewline = false;
    int m_dropped = 0;
};
