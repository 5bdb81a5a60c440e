#pragma once

#include <QByteArray>
#include <QList>
#include <QVector>

namespace devserver {

// A small animated GIF89a writer for the picture host: frames of palette
// indices, looped for ever. Index 0 is transparent.
struct GifAnimation
{
    int width = 0;
    int height = 0;
    QVector<quint32> palette; // RGB, at most 256 entries
    QList<QByteArray> frames; // width * height indices each, row by row
    int delayCentiseconds = 10;
};

QByteArray encodeGif(const GifAnimation &animation);

// The platform's rich-level badge: a rounded plate in the level's colour
// with the level number and a shine that runs across it.
QByteArray richLevelGif(int level);
// The same badge at rest as RGBA pixels, row by row.
constexpr int kRichLevelWidth = 40;
constexpr int kRichLevelHeight = 18;
QByteArray richLevelPixels(int level);

// The platform's star-level icon as RGBA pixels, row by row: a rounded plate
// in the level's colour with a gold star and the level number.
constexpr int kStarIconWidth = 32;
constexpr int kStarIconHeight = 17;
QByteArray starIconPixels(int level);

// A user's avatar as RGBA pixels, size x size: a head-and-shoulders figure on
// a ground of the given colour.
QByteArray avatarPixels(int size, quint32 ground);

} // namespace devserver
