#pragma once

#include "ui_qtanchorsoundeffectwidget.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QLoadAllUrlClass;
class QMiddleDataClass;
class QNetworkAccessManager;
class QTimer;
class QWebChannel;
class TInteractObj;

namespace tessiva {
class HotKeys;
class PlaybackNotice;
class SoundPlayer;
} // namespace tessiva

// Page 3 of the robot page: the anchor's sound-effect board. Its face is the
// local page "sound.html" in a web view, talking to the bridge "context"; the
// board keeps the lists (favourites, custom sounds, hot keys), plays sounds,
// keeps a copy of each played catalogue sound in the sound cache and turns
// hot keys pressed in any application into sounds. Its settings are the
// "AnchorSoundEffect" section of the robot settings document.
class QtAnchorSoundEffectWidget : public QWidget, public Ui::QtAnchorSoundEffectWidget
{
    Q_OBJECT
public:
    // The page's ready message.
    static const QString kReadyText;
    // What "stop_play" hands to playSound.
    static const QString kStopPlaySrc;
    // First id minus one: the first registration uses 45032.
    static constexpr int kFirstHotKeyId = 45031;
    // After each ready message and each settings load the stored hot keys
    // are registered once.
    static constexpr int kHotKeyDelayMs = 3000;
    static constexpr int kStartVolume = 30;

    explicit QtAnchorSoundEffectWidget(QWidget *parent = nullptr);
    ~QtAnchorSoundEffectWidget() override;

    QString getConfig() const;
    void setConfig(const QString &text);

    // The page's messages: the ready text or an action.
    void handlePageMessage(const QString &text);
    void handlePageAction(const QString &text);

    void addCommonSound(const QString &src);
    void removeCommonSound(const QString &src);
    void addCustomSound(const QString &src, const QString &name);
    void removeCustomSound(const QString &src);

    QString soundListMessage() const;
    QString commonListMessage() const;
    QString customListMessage() const;
    QString hotKeyListMessage() const;

    void playSound(const QString &src);
    // Writes the bytes at the path unless a file is already there.
    static bool saveSoundFile(const QString &path, const QByteArray &bytes);

    // "<sound server>/audio" (no slash at the end).
    static QString soundBase();
    // "<configuration location>/live_control/sound".
    static QString soundCacheDir();
    // Where a downloaded sound is kept: only sounds under the sound base, at
    // their path below it, and never outside the cache folder. "" when the
    // address has no place in the cache.
    static QString cachePathOf(const QUrl &url);

    // Whether the page may name this src for a custom sound or for playing:
    // a sound of the sound server, below the sound base and with a place in
    // the cache (cachePathOf), and with neither query nor fragment.
    static bool isServerSound(const QString &src);

    // Hot keys. The flags are 1 Alt, 2 Ctrl, 4 Shift.
    static int modifierOfKey(int code);
    static void keysToHotKey(const QList<int> &keys, int &modifiers, int &key);
    void registerHotKey(const QString &src, const QList<int> &keys);
    void removeHotKey(const QString &src);
    void setHotKey(const QString &src, const QList<int> &keys);
    // Releases every registration the board holds.
    void releaseAllHotKeys();

    QList<QString> commonSounds() const { return m_commonSounds; }
    QMap<QString, QString> customSounds() const { return m_customSounds; }
    QMap<QString, QList<int>> hotKeys() const { return m_hotKeys; }
    QMap<int, QString> hotKeyIds() const { return m_hotKeyIds; }
    QTimer *hotKeyTimer() const { return m_hotKeyTimer; }
    tessiva::SoundPlayer *player() const { return m_player; }
    // Shown over the page when a sound cannot be played.
    static const QString kPlaybackFailedText;
    tessiva::PlaybackNotice *playbackNotice() const { return m_playbackNotice; }

public slots:
    void SlotHotKeyTimerEvent();
    void SlotDownLoadFinished();
    void SlotVolumeValueChanged(int value);
    // A registered combination was pressed.
    void SlotHotKeyActivated(int id);

signals:
    // Every message the board sends to the page, as sent.
    void messageSentToPage(const QString &text);

private:
    void sendToPage(const QString &text);
    // "common_list", "hot_key_list" and "custom_list", in this order.
    void sendAnchorLists();
    void onPlaybackFailed(const QString &reason);
    WId hotKeyWindow();

    TInteractObj *m_bridge = nullptr;
    QWebChannel *m_channel = nullptr;
    tessiva::SoundPlayer *m_player = nullptr;
    tessiva::PlaybackNotice *m_playbackNotice = nullptr;
    QString m_playingSrc;
    QMiddleDataClass *m_middle = nullptr;
    QLoadAllUrlClass *m_loader = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_hotKeyTimer = nullptr;
    tessiva::HotKeys *m_hotKeysBackend = nullptr;
    WId m_hotKeyWindow = 0;

    QList<QString> m_commonSounds;
    QMap<QString, QString> m_customSounds;
    QMap<QString, QList<int>> m_hotKeys;
    QMap<int, QString> m_hotKeyIds;
    int m_nextHotKeyId = kFirstHotKeyId;
};
