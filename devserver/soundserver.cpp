/*
 * Serves catalogue sounds over HTTP under /audio/ and makes each one on its first request, then
 * keeps it by "category/name". serve checks the shape of the path, soundFile checks the catalogue
 * and the cache, and the makers fall back in turn: espeak-ng's speech piped through lame as mp3,
 * then espeak-ng's WAV alone, then a generated tone. run drives each external tool with time
 * limits and gives empty bytes on any failure, and that empty result is what moves the chain on to
 * the next maker.
 */
#include "soundserver.h"

#include "soundcatalogue.h"

#include <QDataStream>
#include <QProcess>
#include <QtMath>

namespace devserver {

namespace {

// Each wait on a tool (start, finish, and the wait after a kill) has its own limit, so one hung
// tool can hold a request for up to 30 s.
constexpr int kToolTimeoutMs = 10000;
constexpr int kToneRate = 22050;
constexpr int kToneMs = 400;
constexpr double kToneHz = 660.0;

// Returns the tool's standard output, or empty bytes if the tool does not start, does not finish
// in time, crashes or exits with a nonzero code.
QByteArray run(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kToolTimeoutMs))
        return QByteArray();
    process.write(input);
    // Closing the input gives the tool end-of-file; espeak-ng reading --stdin would otherwise wait
    // until the finish timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // The process is killed and waited for, so a stuck or failed run is ended before the empty
        // result is returned.
        process.kill();
        process.waitForFinished(kToolTimeoutMs);
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

} // namespace

SoundServer::SoundServer(HttpServer *server, QObject *parent) : QObject(parent)
{
    server->routePrefix("GET", QStringLiteral("/audio/"),
                        [this](const HttpRequest &request) { return serve(request); });
}

HttpResponse SoundServer::serve(const HttpRequest &request)
{
    // "/audio/x/y.mp3" gives ["x", "y.mp3"]; a deeper path such as "x/y/z.mp3" gives three parts
    // and is answered 404.
    const QStringList parts = request.path.mid(int(qstrlen("/audio/"))).split(QLatin1Char('/'));
    if (parts.size() != 2 || !parts.at(1).endsWith(QLatin1String(".mp3")))
        return HttpResponse::error(404);
    // chopped(4) drops ".mp3", so the catalogue is asked for "y".
    const QByteArray bytes = soundFile(parts.at(0), parts.at(1).chopped(4));
    if (bytes.isEmpty())
        return HttpResponse::error(404);
    // The type follows the bytes, not the URL: both WAV fallbacks begin with "RIFF", so a .mp3 URL
    // can be served as audio/wav.
    const QByteArray type = bytes.startsWith("RIFF") ? "audio/wav" : "audio/mpeg";
    return HttpResponse::text(bytes, type);
}

QByteArray SoundServer::soundFile(const QString &category, const QString &name)
{
    // A linear scan; the sound is known if any category has this name and lists this file.
    bool known = false;
    for (const tessiva::SoundCategory &c : tessiva::soundCatalogue())
        known = known || (c.name == category && c.files.contains(name));
    if (!known)
        return QByteArray();
    const QString key = category + QLatin1Char('/') + name;
    auto it = m_made.find(key);
    // The result is cached whatever maker produced it, so a tone stored once is kept for that key
    // even if the tools become available later.
    if (it == m_made.end()) {
        QByteArray bytes = speechMp3(name);
        if (bytes.isEmpty())
            bytes = speechWav(name);
        if (bytes.isEmpty())
            bytes = toneWav();
        it = m_made.insert(key, bytes);
    }
    return it.value();
}

QByteArray SoundServer::speechWav(const QString &text)
{
    const QByteArray wav = run(QStringLiteral("espeak-ng"),
                               {QStringLiteral("-v"), QStringLiteral("cmn"),
                                QStringLiteral("--stdout"), QStringLiteral("--stdin")},
                               text.toUtf8());
    // Output that does not begin with "RIFF" counts as a failure, so the caller moves on to the
    // next maker.
    return wav.startsWith("RIFF") ? wav : QByteArray();
}

QByteArray SoundServer::speechMp3(const QString &text)
{
    // The mp3 is encoded from this WAV, so without espeak-ng there is no mp3 either, and the tone
    // is what remains.
    const QByteArray wav = speechWav(text);
    if (wav.isEmpty())
        return QByteArray();
    return run(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("32"),
                QStringLiteral("-"), QStringLiteral("-")},
               wav);
}

QByteArray SoundServer::toneWav()
{
    // 22050 * 400 / 1000 = 8820 samples of 16-bit mono, so the data chunk holds 17640 bytes and
    // the RIFF size field is 36 + 17640 = 17676.
    const int samples = kToneRate * kToneMs / 1000;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // Format chunk of 16 bytes: PCM (1), one channel, the sample rate, a byte rate of rate * 2, a
    // block align of 2 and 16 bits a sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kToneRate)
        << quint32(kToneRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // The fade falls linearly from 1 toward 0 over the tone, with the peak at 9000 of the
        // 16-bit range.
        const double fade = 1.0 - double(i) / samples;
        out << qint16(qRound(9000 * fade * qSin(2 * M_PI * kToneHz * i / kToneRate)));
    }
    return data;
}

} // namespace devserver
