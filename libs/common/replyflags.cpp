#include "replyflags.h"

#include <QNetworkReply>
#include <QUrl>
#include <QVariant>

namespace tessiva {

namespace {
// Name of the dynamic property that carries a request's flag on its reply.
constexpr char kFlagProperty[] = "tessivaRequestFlag";
} // namespace

void ReplyFlags::await(int flag, QNetworkReply *reply)
{
    reply->setProperty(kFlagProperty, flag);
    m_awaited.insert(flag, reply);
}

bool ReplyFlags::take(QNetworkReply *reply, int *flag)
{
    const QVariant mark = reply->property(kFlagProperty);
    if (!mark.isValid())
        return false;
    const int f = mark.toInt();
    if (m_awaited.value(f) != reply)
        return false;
    m_awaited.remove(f);
    *flag = f;
    return true;
}

QString urlValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace tessiva
