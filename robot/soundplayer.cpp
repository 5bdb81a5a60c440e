#include "soundplayer.h"

#include <QAudioDeviceInfo>

namespace tessiva {

namespace {

SoundPlayer::Factory &installedFactory()
{
    static SoundPlayer::Factory factory;
    return factory;
}

} // namespace

SoundPlayer *SoundPlayer::create(QObject *parent)
{
    const Factory &factory = installedFactory();
    if (factory) {
        if (SoundPlayer *player = factory(parent))
            return player;
    }
    return new QtSoundPlayer(parent);
}

void SoundPlayer::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

int SoundPlayer::clampVolume(int volume)
{
    return qBound(0, volume, kMaxVolume);
}

QtSoundPlayer::QtSoundPlayer(QObject *parent)
    : SoundPlayer(parent), m_player(new QMediaPlayer(this))
{
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                emit mediaStatusChanged(status);
                if (status == QMediaPlayer::EndOfMedia)
                    emit endOfMedia();
            });
    connect(m_player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this](QMediaPlayer::Error error) {
                if (error != QMediaPlayer::NoError)
                    reportFailure(m_player->errorString());
            });
}

void QtSoundPlayer::play(const QUrl &source)
{
    m_player->stop();
    m_failureReported = false;
    m_player->setMedia(source);
    m_player->play();
    // Without an audio device or sound server the media service plays the
    // source to its end into nothing, without an error: say so all the same.
    // The source still runs its course, so whoever waits for its end goes on.
    if (QAudioDeviceInfo::defaultOutputDevice().isNull()) {
        QMetaObject::invokeMethod(
                this, [this] { reportFailure(QLatin1String(kNoAudioOutput)); },
                Qt::QueuedConnection);
    }
}

void QtSoundPlayer::reportFailure(const QString &reason)
{
    // Once for each source, whichever way it failed first.
    if (m_failureReported)
        return;
    m_failureReported = true;
    emit failed(reason);
}

void QtSoundPlayer::stop()
{
    m_player->stop();
}

void QtSoundPlayer::setVolume(int volume)
{
    m_player->setVolume(clampVolume(volume));
}

int QtSoundPlayer::volume() const
{
    return m_player->volume();
}

bool QtSoundPlayer::isPlaying() const
{
    return m_player->state() == QMediaPlayer::PlayingState;
}

} // namespace tessiva
