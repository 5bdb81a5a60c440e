#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace tessiva {

// The sound board's built-in sounds: five categories of short mp3 files on the
// sound server, each at "<sound server>/audio/<category>/<name>.mp3". The one
// list that the board's catalogue and the devserver's sound files are made
// from.
struct SoundCategory
{
    QString name;      // "background", "cheer", "funny", "person", "prop"
    QStringList files; // file names without ".mp3", in catalogue order
};

// The five categories in catalogue order (10, 10, 12, 26 and 24 sounds).
const QVector<SoundCategory> &soundCatalogue();

// The number of sounds of the catalogue.
int soundCatalogueSize();

} // namespace tessiva
