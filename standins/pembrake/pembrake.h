#pragma once

#include <QtCore/qglobal.h>
#include <QList>
#include <QString>

#if defined(PEMBRAKE_LIBRARY)
#define PEMBRAKE_EXPORT Q_DECL_EXPORT
#else
#define PEMBRAKE_EXPORT Q_DECL_IMPORT
#endif

class PembrakeEngine;

// Text to speech on this computer: espeak-ng writes each text as a WAV file
// in <configuration location>/live_control/tts/ (the newest files kept).
// One text is spoken at a time; a few more wait, the oldest dropped beyond
// that. Each finished text is reported once by getMusicList, as the text of
// {"status": "success", "msg": <file URL>} or {"status": "fail", "msg":
// <reason>}.
//
// One object per process, used on the GUI thread; every call returns at once.
class PEMBRAKE_EXPORT Pembrake
{
public:
    static constexpr int kMaxWaiting = 5;
    static constexpr int kKeptFiles = 50;
    static constexpr int kJobTimeoutMs = 30000;

    static Pembrake *getInstance();

    // Asks for the speech of one text: voice 0, 1, 3 or 4; speed and pitch
    // 1 to 15.
    void downLoadTextToSpeech(const QString &text, const int &voice, const int &speed,
                              const int &pitch);
    // The items finished since the previous call, oldest first.
    QList<QString> getMusicList();
    // Drops the finished items not yet taken, the waiting texts and the one
    // being spoken: none of them is reported.
    void clearMusicList();

    // Test controls.
    // Hands in a finished item as if a text had been spoken.
    void addFinishedItem(const QString &item);
    // The program run (default "espeak-ng").
    void setProgram(const QString &program);
    int waitingCount() const;
    bool isBusy() const;

private:
    Pembrake();
    Pembrake(const Pembrake &) = delete;
    Pembrake &operator=(const Pembrake &) = delete;

    PembrakeEngine *m_engine;
};
