#pragma once

#include <QByteArray>
#include <QString>

namespace tessiva {

// The picture cache's file rules, shared by the platform web library and the
// pages that keep pictures of their own.

// Everything after the last "/" of a picture URL, a query included.
QString pictureFileNameOf(const QString &url);

// A name the cache may write: not empty, not "." or "..", no separator and no
// NUL character.
bool isSafeFileName(const QString &name);

// Whether the bytes start like a picture file (PNG, GIF, JPEG, BMP, WebP or
// icon): an error page or an empty body never goes into the cache.
bool looksLikePicture(const QByteArray &bytes);

// Puts a downloaded picture at path: only a picture, only under a safe file
// name, never over a file that is already there (which counts as success).
// The file appears whole or not at all (written aside, then renamed); the
// folder is made when missing. Returns whether the file is now in place.
bool writePicture(const QString &path, const QByteArray &bytes);

} // namespace tessiva
