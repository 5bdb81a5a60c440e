#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

#include <functional>

namespace tessiva {

// What the robot pages play sounds through (spoken greetings, the sound-effect
// board): one source at a time, a volume, and a report when the source has
// played to its end. The program uses QtSoundPlayer; tests install a factory
// that makes a recording double, since nothing plays on a machine without
// sound.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxVolume = 100;

    using QObject::QObject;
    ~SoundPlayer() override = default;

    // Plays the source from its start, replacing whatever played before.
    virtual void play(const QUrl &source) = 0;
    virtual void stop() = 0;
    // 0 (silent) to kMaxVolume; values outside are clamped.
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;
    virtual bool isPlaying() const = 0;

    // A new player with the given parent, made by the installed factory (the
    // QtSoundPlayer unless a test installed another).
    static SoundPlayer *create(QObject *parent = nullptr);
    using Factory = std::function<SoundPlayer *(QObject *parent)>;
    // Replaces the factory; an empty one restores the QtSoundPlayer.
    static void setFactory(Factory factory);

    static int clampVolume(int volume);

signals:
    // The media status as QMediaPlayer reports it (EndOfMedia once a source
    // has played to its end, InvalidMedia when it cannot be played).
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    // The source played to its end.
    void endOfMedia();
    // The source could not be played (no audio device or sound server, a
    // file that is not a sound): the player's own words.
    void failed(const QString &reason);
};

// The player of the program, on QMediaPlayer.
class QtSoundPlayer : public SoundPlayer
{
    Q_OBJECT
public:
    // Why a source failed when the machine has no audio output at all.
    static constexpr char kNoAudioOutput[] = "no audio output device or sound server";

    explicit QtSoundPlayer(QObject *parent = nullptr);

    void play(const QUrl &source) override;
    void stop() override;
    void setVolume(int volume) override;
    int volume() const override;
    bool isPlaying() const override;

    QMediaPlayer *mediaPlayer() const { return m_player; }

private:
    void reportFailure(const QString &reason);

    QMediaPlayer *m_player;
    bool m_failureReported = false;
};

} // namespace tessiva
