#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Small helpers that many windows share: the sound-effect board's folders and
// file listing, sound addresses made relative, the room binding code, the
// program's own version and digit grouping. One object for the process,
// created on first use and never freed; everything runs on the GUI thread.
class QtAssistHelperClass : public QObject
{
    Q_OBJECT
public:
    static QtAssistHelperClass *getInstance();

    // Creates "background", "cheer", "custom", "funny", "person" and "prop"
    // inside <configuration location>/live_control/sound. Nothing is created
    // when that folder is missing; folders that exist or cannot be made are
    // passed over. Runs once when the object is built.
    void initSoundDirs();

    // The sound cache below the configuration location, and its six folders.
    static QString soundDir();
    static const QStringList &soundFolders();

    // A new binding code: 10 characters of "0123456789ABCDEFGHIJKLMNOPQRSTUVWZYZ",
    // drawn from the system's secure random source.
    QString getRandomCode();

    // Appends an entry for every .mp3, .ogg, .wma and .wav file below `path`
    // (suffix compared case-sensitively; hidden entries and symbolic links are
    // left out), folders first, each level sorted by name. A file directly in
    // `path` is listed as prefix + "/" + name; a file in a subfolder as the
    // subfolder's own name + "/" + name. A missing folder appends nothing.
    void getAudioFileList(const QString &path, const QString &prefix, QStringList &list);

    // The address with every occurrence of <sound server>/audio/ removed
    // (exact, case-sensitive match).
    QString getSoundRelativePath(const QString &url);

    // The program's own version, a.b.c.d as the build set it; empty when the
    // build set none.
    QString getAppFileVersion();

    // "," between groups of three characters counted from the right:
    // "1234567" -> "1,234,567"; three characters or fewer come back unchanged.
    QString formatThousands(QString digits);

private:
    QtAssistHelperClass();
    Q_DISABLE_COPY(QtAssistHelperClass)
};
