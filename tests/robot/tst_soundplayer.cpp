// The sound player seam: the factory, the QMediaPlayer player and the
// recording double that the robot pages' tests use.
#include "guikit.h"
#include "recordingplayer.h"
#include "soundplayer.h"

#include <QAudioDeviceInfo>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A short mono 16-bit PCM wave of silence.
QByteArray silentWave(int milliseconds)
{
    // 8000 samples a second, mono, two bytes a sample: 200 ms gives 1600 samples and 3200 data
    // bytes.
    constexpr quint32 kRate = 8000;
    const quint32 samples = kRate * quint32(milliseconds) / 1000;
    const quint32 dataBytes = samples * 2;
    QByteArray wave;
    QDataStream out(&wave, QIODevice::WriteOnly);
    // WAV header fields are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 36 more header bytes plus the data.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // fmt chunk: a 16-byte body, PCM format 1, one channel, the rate, a byte rate of rate * 2, a
    // block align of 2 and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << kRate << quint32(kRate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    // Zero samples play as silence.
    wave.append(QByteArray(int(dataBytes), '\0'));
    return wave;
}

} // namespace

class TstSoundPlayer : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void factoryMakesTheInstalledPlayer();
    void recordingPlayerReportsTheEndOnce();
    void volumeIsClamped_data();
    void volumeIsClamped();
    void qtPlayerPlaysAWaveToItsEnd();
    void qtPlayerSaysWhatCannotPlay_data();
    void qtPlayerSaysWhatCannotPlay();
};

void TstSoundPlayer::cleanup()
{
    // Uninstalls after each test, so a test that stopped early cannot leave the double installed
    // for the next one.
    robotkit::RecordingPlayer::uninstall();
}

void TstSoundPlayer::factoryMakesTheInstalledPlayer()
{
    QObject owner;
    // Nothing is installed, so the factory gives the Qt player; with no owner given, the
    // unique_ptr frees it.
    std::unique_ptr<tessiva::SoundPlayer> program(tessiva::SoundPlayer::create());
    QVERIFY(qobject_cast<tessiva::QtSoundPlayer *>(program.get()));

    robotkit::RecordingPlayer::install();
    // Once installed, the factory gives a recording player, parented to the given owner, which
    // frees it, and records it in made().
    tessiva::SoundPlayer *player = tessiva::SoundPlayer::create(&owner);
    QVERIFY(qobject_cast<robotkit::RecordingPlayer *>(player));
    QCOMPARE(player->parent(), &owner);
    QCOMPARE(robotkit::RecordingPlayer::made().size(), 1);

    robotkit::RecordingPlayer::uninstall();
    // After uninstalling, the factory gives the Qt player again.
    std::unique_ptr<tessiva::SoundPlayer> again(tessiva::SoundPlayer::create());
    QVERIFY(qobject_cast<tessiva::QtSoundPlayer *>(again.get()));
}

void TstSoundPlayer::recordingPlayerReportsTheEndOnce()
{
    robotkit::RecordingPlayer player;
    QSignalSpy ends(&player, &tessiva::SoundPlayer::endOfMedia);
    QSignalSpy statuses(&player, &tessiva::SoundPlayer::mediaStatusChanged);

    // Nothing plays: no end.
    player.finish();
    QCOMPARE(ends.count(), 0);

    const QUrl source = QUrl::fromLocalFile(QStringLiteral("/sounds/cheer/applause.mp3"));
    player.play(source);
    QVERIFY(player.isPlaying());
    player.finish();
    // A second finish() after the end adds no second signal.
    player.finish();
    QCOMPARE(ends.count(), 1);
    QCOMPARE(statuses.last().at(0).value<QMediaPlayer::MediaStatus>(), QMediaPlayer::EndOfMedia);
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.played, QList<QUrl> {source});

    // A stop ends the playing without an end of media.
    player.play(source);
    // A stop is counted in stops and leaves nothing for finish() to end.
    player.stop();
    player.finish();
    QCOMPARE(ends.count(), 1);
    QCOMPARE(player.stops, 1);
}

void TstSoundPlayer::volumeIsClamped_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    // Both players clamp the volume to 0..100; the Qt player also hands the clamped value to its
    // QMediaPlayer.
    QTest::newRow("below silent") << -5 << 0;
    QTest::newRow("silent") << 0 << 0;
    QTest::newRow("middle") << 37 << 37;
    QTest::newRow("full") << 100 << 100;
    QTest::newRow("above full") << 250 << 100;
}

void TstSoundPlayer::volumeIsClamped()
{
    QFETCH(int, asked);
    QFETCH(int, kept);
    tessiva::QtSoundPlayer program;
    program.setVolume(asked);
    QCOMPARE(program.volume(), kept);
    QCOMPARE(program.mediaPlayer()->volume(), kept);

    robotkit::RecordingPlayer double_;
    double_.setVolume(asked);
    QCOMPARE(double_.volume(), kept);
}

void TstSoundPlayer::qtPlayerPlaysAWaveToItsEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("silence.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(silentWave(200));
    file.close();

    tessiva::QtSoundPlayer player;
    // Skipped where Qt has no media service to play with.
    if (player.mediaPlayer()->availability() != QMultimedia::Available)
        QSKIP("no media service on this machine (scripts/setup installs the plug-ins)");
    QSignalSpy ends(&player, &tessiva::SoundPlayer::endOfMedia);
    QSignalSpy statuses(&player, &tessiva::SoundPlayer::mediaStatusChanged);
    player.play(QUrl::fromLocalFile(path));
    // Stops waiting on the end of media, invalid media or any error, so a failure is seen long
    // before 10 s.
    QVERIFY(QTest::qWaitFor(
            [&] {
                return ends.count() > 0
                        || player.mediaPlayer()->mediaStatus() == QMediaPlayer::InvalidMedia
                        || player.mediaPlayer()->error() != QMediaPlayer::NoError;
            },
            10000));
    // A machine that has a media service but cannot play this wave is skipped, with the service's
    // reason.
    if (ends.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the media service cannot play here: %1")
                                 .arg(player.mediaPlayer()->errorString())));
    QCOMPARE(ends.count(), 1);
    QVERIFY(!player.isPlaying());
    QCOMPARE(statuses.last().at(0).value<QMediaPlayer::MediaStatus>(), QMediaPlayer::EndOfMedia);
}

void TstSoundPlayer::qtPlayerSaysWhatCannotPlay_data()
{
    QTest::addColumn<bool>("missingFile");
    QTest::newRow("a file that is not there") << true;
    QTest::newRow("a good sound") << false;
}

// A source that cannot be played is reported: a missing file by the media
// service's error, and any source when the machine has no audio output (the
// media service alone would play it into nothing without a word).
void TstSoundPlayer::qtPlayerSaysWhatCannotPlay()
{
    QFETCH(bool, missingFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("silence.wav"));
    if (!missingFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(silentWave(200));
    }
    // A null default output device means the machine has no audio output.
    const bool noOutput = QAudioDeviceInfo::defaultOutputDevice().isNull();
    // On a machine with an audio output the good sound really plays, so only the missing file is
    // left to check.
    if (!missingFile && !noOutput)
        QSKIP("this machine has an audio output: the good sound plays");

    tessiva::QtSoundPlayer player;
    if (player.mediaPlayer()->availability() != QMultimedia::Available)
        QSKIP("no media service on this machine (scripts/setup installs the plug-ins)");
    QSignalSpy failed(&player, &tessiva::SoundPlayer::failed);
    player.play(QUrl::fromLocalFile(path));
    // The failed signal must arrive within 10 s, carrying a reason that is not empty.
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
    const QString reason = failed.first().at(0).toString();
    QVERIFY(!reason.isEmpty());
    if (!missingFile)
        QCOMPARE(reason, QLatin1String(tessiva::QtSoundPlayer::kNoAudioOutput));
}

TESSIVA_GUI_TEST_MAIN(TstSoundPlayer)
#include "tst_soundplayer.moc"
