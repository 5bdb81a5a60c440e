#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

class QNetworkReply;

namespace tessiva {

// Which reply each request flag of a client awaits. A flagged request marks its
// reply with the flag; when several requests of one flag overlap, the latest
// wins. Replies of requests without a flag carry no mark and are never taken,
// so they never disturb the reply of any flag.
class ReplyFlags
{
public:
    // Marks the reply as the one awaited under the flag.
    void await(int flag, QNetworkReply *reply);

    // For a finished reply that its flag awaits: gives the flag, forgets the
    // reply and answers true. False for a reply without a flag or one that a
    // newer request of its flag has overtaken.
    bool take(QNetworkReply *reply, int *flag);

private:
    QHash<int, QPointer<QNetworkReply>> m_awaited;
};

// A value for a path segment or a query item: every byte of its UTF-8 form
// percent-encoded but the unreserved characters.
QString urlValue(const QString &value);

} // namespace tessiva
