#include "soundplayer.h"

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
}

void QtSoundPlayer::play(const QUrl &source)
{
    m_player->stop();
    m_player->setMedia(source);
    m_player->play();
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
