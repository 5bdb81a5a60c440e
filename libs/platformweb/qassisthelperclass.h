#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace tessiva {
enum class ReplyKind;
}

namespace hollisfer {

// The picture cache of four slots and the room-information batch. One object
// for the whole process, created on first use and never freed.
//
// Pictures are fetched one at a time, lowest slot first; a failed download
// leaves its slot empty and the queue goes on with the next one. A slot gets a
// path only for a file that is on disk (found there or written); only bytes
// that read as a picture are written (tessiva::writePicture).
//
// The batch fetches the room information of each id in turn and collects the
// bodies (UTF-8, or GBK when the reply declares it), then the end marker; a
// new batch replaces the one running.
class QAssistHelperClass : public QObject
{
    Q_OBJECT
public:
    enum Slot { UserAvatar = 0, UserRichLevel = 1, AnchorAvatar = 2, AnchorStarIcon = 3 };

    static QAssistHelperClass *instance();

    void downLoadUserInfo(const QString &avatarUrl, const QString &richLevelUrl);
    void downLoadUserInfo_anchor(const QString &avatarUrl, const QString &starIconUrl);
    QString GetRodIvodUserInfo(int slot) const;

    void getAnchorImgByRoomId(const QString &roomIds);
    QList<QString> GetRodIvodUserImgAndExperience();

    // Everything after the last "/" of a picture URL, a query included.
    static QString fileNameOf(const QString &url);
    // A file name the cache writes: not empty, not "." or "..", no separator.
    static bool isSafeFileName(const QString &name);
    // The cache folder of a slot (relative to the configuration location).
    static QString folderOfSlot(int slot);

    int currentSlot() const { return m_currentSlot; }

    // Closes every room-information batch.
    static const char kBatchEndMarker[];

public slots:
    void SlotFinished();
    void SlotAnchorImgAndExperienceFinished();

protected:
    explicit QAssistHelperClass(QObject *parent = nullptr);

private:
    void prepareSlot(int slot, const QString &url);
    void startNextDownload();
    void fetchRoom(const QString &roomId);
    QNetworkReply *get(const QUrl &url, tessiva::ReplyKind kind);

    QNetworkAccessManager *m_pManager;
    QMap<int, QString> m_downloadQueue; // slot -> picture URL
    int m_currentSlot; // slot being downloaded; -1 when none
    QMap<int, QString> m_picturePaths; // slot -> local file path
    QMap<int, quint64> m_slotGeneration; // bumped whenever a slot is reset
    QMutex m_batchMutex;
    QStringList m_roomQueue;
    QList<QString> m_batchResults;
    quint64 m_batchGeneration;
};

} // namespace hollisfer
