#include "recordingplayer.h"

#include <QPointer>

namespace robotkit {

namespace {
QList<QPointer<RecordingPlayer>> &players()
{
    // A function-local static, so the list exists before install() first runs; QPointer entries
    // turn null when a player is deleted.
    static QList<QPointer<RecordingPlayer>> all;
    return all;
}
} // namespace

RecordingPlayer::RecordingPlayer(QObject *parent) : SoundPlayer(parent) {}

RecordingPlayer::~RecordingPlayer() = default;

void RecordingPlayer::play(const QUrl &source)
{
    played.append(source);
    m_playing = true;
    emit mediaStatusChanged(QMediaPlayer::LoadedMedia);
}

void RecordingPlayer::stop()
{
    ++stops;
    m_playing = false;
}

void RecordingPlayer::setVolume(int volume)
{
    m_volume = clampVolume(volume);
    volumes.append(m_volume);
}

void RecordingPlayer::fail(const QString &reason)
{
    m_playing = false;
    emit failed(reason);
}

void RecordingPlayer::finish()
{
    // A second finish(), or one after stop() or fail(), emits nothing, so each play() yields at
    // most one end signal.
    if (!m_playing)
        return;
    m_playing = false;
    emit mediaStatusChanged(QMediaPlayer::EndOfMedia);
    emit endOfMedia();
}

QList<RecordingPlayer *> RecordingPlayer::made()
{
    QList<RecordingPlayer *> out;
    for (const QPointer<RecordingPlayer> &p : qAsConst(players()))
        out.append(p.data());
    return out;
}

void RecordingPlayer::install()
{
    players().clear();
    tessiva::SoundPlayer::setFactory([](QObject *parent) {
        auto *player = new RecordingPlayer(parent);
        players().append(player);
        return player;
    });
}

void RecordingPlayer::uninstall()
{
    tessiva::SoundPlayer::setFactory({});
}

} // namespace robotkit
