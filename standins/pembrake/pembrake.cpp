/*
 * Turns texts into WAV files by running espeak-ng, one process at a time. Every Pembrake call goes
 * to one PembrakeEngine, which holds the waiting jobs, the running process and the finished items:
 * next starts a process, its signals end in done, and done starts the next job, so the queue
 * drains on the event loop. clear abandons the running process so its signals are never handled.
 */
#include "pembrake.h"

#include "settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Where the spoken files go, below the configuration location.
QString speechDir()
{
    return tessiva::Settings::configDir() + QStringLiteral("/live_control/tts/");
}

// espeak-ng's words per minute and pitch (0 to 99) for the speed and pitch
// steps 1 to 15; step 5 is espeak-ng's own default pace.
int wordsPerMinute(int speed)
{
    // Steps are clamped to 0 to 15: step 5 gives 100 + 5 × 15 = 175 words per minute, and step 15
    // gives 325.
    return 100 + std::clamp(speed, 0, 15) * 15;
}

int pitchOf(int pitch)
{
    // Stays within 0 to 99: step 0 gives 20, step 5 gives 40, and step 15 gives 80.
    return 20 + std::clamp(pitch, 0, 15) * 4;
}

QString voiceOf(int voice)
{
    // 0, 2 and any unlisted number fall to the default cmn+f3.
    switch (voice) {
    case 1:
        return QStringLiteral("cmn+m3");
    case 3:
        return QStringLiteral("cmn+m1");
    case 4:
        return QStringLiteral("cmn+f4");
    default:
        return QStringLiteral("cmn+f3");
    }
}

QString item(bool success, const QString &message)
{
    return QString::fromUtf8(
            QJsonDocument(QJsonObject {{QStringLiteral("status"),
                                        success ? QStringLiteral("success") : QStringLiteral("fail")},
                                       {QStringLiteral("msg"), message}})
                    .toJson(QJsonDocument::Compact));
}

} // namespace

struct PembrakeJob
{
    QString text;
    int voice;
    int speed;
    int pitch;
};

class PembrakeEngine : public QObject
{
public:
    PembrakeEngine()
    {
        // On expiry the running process is killed; that ends in its finished signal with a crash
        // exit, and so in a fail item.
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, [this] {
            if (m_process)
                m_process->kill();
        });
    }

    void add(const PembrakeJob &job)
    {
        m_waiting.append(job);
        // The job being spoken is not counted, so with 5 waiting, a sixth add drops the oldest one
        // unreported.
        while (m_waiting.size() > Pembrake::kMaxWaiting)
            m_waiting.removeFirst();
        next();
    }

    void clear()
    {
        m_finished.clear();
        m_waiting.clear();
        if (m_process) {
            // The process is detached and disconnected before the kill, so its finished signal
            // never reaches done and no item is reported; its partial file is removed.
            QProcess *process = m_process;
            m_process = nullptr;
            process->disconnect(this);
            process->kill();
            process->waitForFinished(1000);
            process->deleteLater();
            QFile::remove(m_file);
        }
        m_timeout.stop();
    }

    void next()
    {
        if (m_process || m_waiting.isEmpty())
            return;
        const PembrakeJob job = m_waiting.takeFirst();
        const QString dir = speechDir();
        // If the directory cannot be made, every waiting job fails in turn through this recursion.
        if (!QDir().mkpath(dir)) {
            m_finished << item(false, QStringLiteral("cannot create %1").arg(dir));
            next();
            return;
        }
        // The sequence number keeps names distinct for jobs started in the same millisecond.
        m_file = dir
                + QStringLiteral("tts_%1_%2.wav")
                          .arg(QDateTime::currentMSecsSinceEpoch())
                          .arg(++m_sequence);
        m_process = new QProcess(this);
        QProcess *process = m_process;
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
            // A program that cannot start emits no finished signal, so this is what ends such a
            // job.
            if (e == QProcess::FailedToStart)
                done(process, false, QStringLiteral("cannot run %1").arg(m_program));
        });
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this, process](int code, QProcess::ExitStatus status) {
                    // A nonzero code, a timeout kill or an empty file gives a fail item carrying
                    // the trimmed standard error.
                    const bool ok = status == QProcess::NormalExit && code == 0
                            && QFileInfo(m_file).size() > 0;
                    done(process, ok,
                         ok ? QUrl::fromLocalFile(m_file).toString()
                            : QStringLiteral("%1 failed: %2")
                                      .arg(m_program,
                                           QString::fromLocal8Bit(process->readAllStandardError())
                                                   .trimmed()));
                });
        m_timeout.start(Pembrake::kJobTimeoutMs);
        process->start(m_program,
                       {QStringLiteral("-v"), voiceOf(job.voice), QStringLiteral("-s"),
                        QString::number(wordsPerMinute(job.speed)), QStringLiteral("-p"),
                        QString::number(pitchOf(job.pitch)), QStringLiteral("-w"), m_file,
                        QStringLiteral("--"), job.text});
    }

    void done(QProcess *process, bool ok, const QString &message)
    {
        // Ignores signals from a process that is no longer the current one.
        if (process != m_process)
            return;
        m_timeout.stop();
        m_process = nullptr;
        process->deleteLater();
        if (!ok)
            QFile::remove(m_file);
        m_finished << item(ok, message);
        prune();
        next();
    }

    // Keeps the newest files only.
    void prune()
    {
        QDir dir(speechDir());
        const QFileInfoList files
                = dir.entryInfoList({QStringLiteral("tts_*.wav")}, QDir::Files, QDir::Time);
        // QDir::Time lists the newest first, so the entries from index 50 on, the oldest, are
        // deleted.
        for (int i = Pembrake::kKeptFiles; i < files.size(); ++i)
            QFile::remove(files.at(i).absoluteFilePath());
    }

    QString m_program = QStringLiteral("espeak-ng");
    QList<PembrakeJob> m_waiting;
    QList<QString> m_finished;
    QProcess *m_process = nullptr;
    QString m_file;
    QTimer m_timeout;
    quint64 m_sequence = 0;
};

Pembrake *Pembrake::getInstance()
{
    static Pembrake *instance = new Pembrake;
    return instance;
}

Pembrake::Pembrake() : m_engine(new PembrakeEngine)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        m_engine->setParent(app);
}

void Pembrake::downLoadTextToSpeech(const QString &text, const int &voice, const int &speed,
                                    const int &pitch)
{
    m_engine->add(PembrakeJob {text, voice, speed, pitch});
}

QList<QString> Pembrake::getMusicList()
{
    QList<QString> items;
    // Swapping leaves the engine's list empty, so each item is returned once.
    items.swap(m_engine->m_finished);
    return items;
}

void Pembrake::clearMusicList()
{
    m_engine->clear();
}

void Pembrake::addFinishedItem(const QString &text)
{
    m_engine->m_finished << text;
}

void Pembrake::setProgram(const QString &program)
{
    m_engine->m_program = program;
}

int Pembrake::waitingCount() const
{
    return m_engine->m_waiting.size();
}

bool Pembrake::isBusy() const
{
    return m_engine->m_process != nullptr;
}
