#pragma once

#include "soundplayer.h"

#include <QList>
#include <QUrl>

namespace robotkit {

// A sound player that plays nothing: it records what it was asked to do and
// reports the end of a source when the test says so.
class RecordingPlayer : public tessiva::SoundPlayer
{
    Q_OBJECT
public:
    explicit RecordingPlayer(QObject *parent = nullptr);
    ~RecordingPlayer() override;

    void play(const QUrl &source) override;
    void stop() override;
    void setVolume(int volume) override;
    int volume() const override { return m_volume; }
    bool isPlaying() const override { return m_playing; }

    // The source now playing has played to its end.
    void finish();
    // The source now playing cannot be played, as the real player reports it.
    void fail(const QString &reason);

    QList<QUrl> played; // every source asked for, in order
    int stops = 0;
    QList<int> volumes; // every volume set, after clamping

    // Every player made since the last install() (the newest last; a
    // deleted one is null).
    static QList<RecordingPlayer *> made();
    // Makes tessiva::SoundPlayer::create hand out recording players.
    static void install();
    // Back to the program's player.
    static void uninstall();

private:
    bool m_playing = false;
    int m_volume = kMaxVolume;
};

} // namespace robotkit
