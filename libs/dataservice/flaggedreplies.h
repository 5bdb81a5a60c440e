#pragma once

#include "replyflags.h"

#include <QMap>
#include <QString>

class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace brennick {

// Reply text after a network error, an HTTP error status, a time-out or an
// empty reply.
extern const char kErrorResult[];

// The reply texts of one request client, by request flag.
//
// A flagged request clears the text of its flag and carries the flag on its
// reply object; the reply is filed under that flag when it finishes, unless a
// newer request of the same flag was started meanwhile (the latest request of
// a flag wins). Replies of requests without a flag are never filed, so they
// never disturb the text of any flag.
class FlaggedReplies
{
public:
    // "" for a flag never used or while its request is pending; a finished
    // request never leaves its flag empty.
    QString result(int flag) const { return m_results.value(flag); }

    // Marks the reply as the one awaited under the flag and empties the text.
    void begin(int flag, QNetworkReply *reply);
    // Files a finished reply under its own flag (see above) and schedules the
    // reply object for deletion. Returns the flag it was filed under, or -1
    // when nothing was filed.
    int file(QNetworkReply *reply);

    // "_error_result_" for a failed reply or one without text (an empty body,
    // or a zero byte first), else the body decoded as UTF-8 up to the first
    // zero byte.
    static QString textOf(QNetworkReply *reply);

    // "<path>: error <n>, HTTP <status>" for the log, and why the reply was
    // cut when it passed its bounds; the query, which may hold credentials,
    // is left out.
    static QByteArray describeError(const QNetworkReply *reply);

    // Applies the transfer time-out setting to a request.
    static void prepare(QNetworkRequest &request);
    // Bounds a started request's reply as a JSON reply (replybounds.h); its
    // failure is logged with describeError. Returns the reply.
    static QNetworkReply *bound(QNetworkReply *reply);

private:
    QMap<int, QString> m_results;
    tessiva::ReplyFlags m_awaited;
};

// A URL built from an already encoded text.
QUrl encodedUrl(const QString &text);

} // namespace brennick
