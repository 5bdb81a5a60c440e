/*
 * Checks that a picture address is an http or https URL with a host, issues GETs bounded by their
 * kind, and maps a picture URL to its file inside a cache folder of the configuration directory.
 */
#include "roomfetch.h"

#include "picturefile.h"
#include "replybounds.h"
#include "settings.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace tessiva {

bool isWebAddress(const QString &url)
{
    const QUrl u(url, QUrl::TolerantMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty()
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkReply *timedGet(QNetworkAccessManager *manager, const QUrl &url, ReplyKind kind)
{
    return TESSIVA_BOUNDED_GET(manager, QNetworkRequest(url), kind, "tessiva::timedGet");
}

QString roomPictureCachePath(const QString &folder, const QString &url)
{
    // Only the path is used, so a query string never reaches the file name.
    const QString name = pictureFileNameOf(QUrl(url, QUrl::TolerantMode).path());
    if (!isSafeFileName(name))
        return QString();
    return Settings::configDir() + folder + name;
}

} // namespace tessiva
