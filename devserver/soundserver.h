#pragma once

#include "httpserver.h"

#include <QHash>
#include <QObject>

namespace devserver {

// The maker's sound server: the sound board's catalogue at
// GET /audio/<category>/<name>.mp3 on SOUND_SERVER. Each file is made on its
// first request and kept: espeak-ng says the sound's name and lame encodes it
// as mp3; without lame the speech is served as WAV, without espeak-ng a short
// tone. Names outside the catalogue are 404.
class SoundServer : public QObject
{
    Q_OBJECT
public:
    SoundServer(HttpServer *server, QObject *parent = nullptr);

    // The bytes of a catalogue sound ("" for a name outside the catalogue).
    QByteArray soundFile(const QString &category, const QString &name);

    static QByteArray speechMp3(const QString &text);
    static QByteArray speechWav(const QString &text);
    static QByteArray toneWav();

private:
    HttpResponse serve(const HttpRequest &request);

    QHash<QString, QByteArray> m_made; // at most one per catalogue sound
};

} // namespace devserver
