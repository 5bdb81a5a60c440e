#include "flaggedreplies.h"

#include "replybounds.h"
#include "settings.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariant>

namespace brennick {

const char kErrorResult[] = "_error_result_";

void FlaggedReplies::begin(int flag, QNetworkReply *reply)
{
    m_results.insert(flag, QString());
    m_awaited.await(flag, reply);
}

int FlaggedReplies::file(QNetworkReply *reply)
{
    int flag = -1;
    int filed = -1;
    if (m_awaited.take(reply, &flag)) {
        m_results.insert(flag, textOf(reply));
        filed = flag;
    }
    reply->close();
    reply->deleteLater();
    return filed;
}

QString FlaggedReplies::textOf(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return QString::fromLatin1(kErrorResult);
    QByteArray body = reply->readAll();
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    // The empty text means "pending" to every caller that polls a flag: a
    // finished request whose reply holds no text reads as failed instead.
    if (body.isEmpty())
        return QString::fromLatin1(kErrorResult);
    return QString::fromUtf8(body);
}

QByteArray FlaggedReplies::describeError(const QNetworkReply *reply)
{
    QByteArray text = reply->url().path(QUrl::FullyEncoded).toLatin1() + ": error "
            + QByteArray::number(int(reply->error())) + ", HTTP "
            + QByteArray::number(
                              reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    const QByteArray overrun = tessiva::overrunOf(reply);
    if (!overrun.isEmpty())
        text += ", " + overrun;
    return text;
}

void FlaggedReplies::prepare(QNetworkRequest &request)
{
    request.setTransferTimeout(tessiva::Settings::httpTimeoutMs());
}

QNetworkReply *FlaggedReplies::bound(QNetworkReply *reply)
{
    tessiva::boundReply(reply, tessiva::ReplyKind::Json);
    return reply;
}

QUrl encodedUrl(const QString &text)
{
    // The values are encoded already; tolerant parsing only mends a stray
    // character of the configured origin.
    return QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
}

} // namespace brennick
