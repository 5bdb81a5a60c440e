#pragma once

#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace tessiva {

// What the voice room's seats, ranking rows and polls fetch with.

// Whether a picture address from a reply may be fetched: web addresses only,
// so that a reply cannot make the program read local files.
bool isWebAddress(const QString &url);

enum class ReplyKind;

// A GET through the manager with the program's transfer time-out and the
// bounds of its kind (replybounds.h).
QNetworkReply *timedGet(QNetworkAccessManager *manager, const QUrl &url, ReplyKind kind);

// Where the picture cache of the configuration location keeps the picture of
// a URL inside one of its folders: the last component of the URL's path (no
// query); "" when that is no safe file name.
QString roomPictureCachePath(const QString &folder, const QString &url);

} // namespace tessiva
