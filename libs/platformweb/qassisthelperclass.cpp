/*
 * Keeps four picture slots filled with local paths of cached pictures and runs a room-information
 * batch, both over one network manager. The two download calls reset their slots through
 * prepareSlot, which either takes a file already on disk or queues its URL; startNextDownload
 * fetches queued URLs one at a time, and SlotFinished writes the file and starts the next.
 * Per-slot generation numbers keep a late reply from filling a slot that was reset meanwhile.
 * getAnchorImgByRoomId walks its ids through fetchRoom and SlotAnchorImgAndExperienceFinished,
 * appending each body and then the end marker, which GetRodIvodUserImgAndExperience hands out and
 * clears.
 */
#include "qassisthelperclass.h"

#include "picturefile.h"
#include "replybounds.h"
#include "replyflags.h"
#include "settings.h"
#include "sharedtables.h"
#include "textcodec.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace hollisfer {

namespace {

// Dynamic property names that carry a request's slot, generation and target path on its reply, so
// the finished handler needs no table of running requests.
constexpr char kSlotProperty[] = "hollisferSlot";
constexpr char kGenerationProperty[] = "hollisferGeneration";
constexpr char kPathProperty[] = "hollisferPath";

// Whether a reply says that its body is GBK (or one of its relatives).
bool declaresGbk(const QNetworkReply *reply)
{
    // The header is lowered first, so the match ignores case: "text/html; Charset=\"GBK\"; x=1"
    // gives "\"gbk\"; x=1" after "charset=", "\"gbk\"" after the cut at ';', then "gbk" without
    // quotes, so true.
    const QByteArray type = reply->rawHeader("Content-Type").toLower();
    const int at = type.indexOf("charset=");
    if (at < 0)
        return false;
    QByteArray charset = type.mid(at + 8);
    const int end = charset.indexOf(';');
    if (end >= 0)
        charset.truncate(end);
    charset = charset.trimmed();
    // The size check leaves a lone quote character as it is.
    if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
        charset = charset.mid(1, charset.size() - 2);
    return charset == "gbk" || charset == "gb2312" || charset == "gb18030";
}

} // namespace

const char QAssistHelperClass::kBatchEndMarker[] = "1234098765678090967";

QAssistHelperClass *QAssistHelperClass::instance()
{
    // A function-local static: built once on first use and never deleted.
    static QAssistHelperClass *const client = new QAssistHelperClass();
    return client;
}

QAssistHelperClass::QAssistHelperClass(QObject *parent)
    : QObject(parent),
      m_pManager(new QNetworkAccessManager(this)),
      m_currentSlot(-1),
      m_batchGeneration(0)
{
    // Every slot has an entry from the start, holding an empty path.
    for (int slot = UserAvatar; slot <= AnchorStarIcon; ++slot)
        m_picturePaths.insert(slot, QString());
}

QString QAssistHelperClass::fileNameOf(const QString &url)
{
    return tessiva::pictureFileNameOf(url);
}

bool QAssistHelperClass::isSafeFileName(const QString &name)
{
    return tessiva::isSafeFileName(name);
}

QString QAssistHelperClass::folderOfSlot(int slot)
{
    switch (slot) {
    case UserAvatar:
    case AnchorAvatar:
        return tessiva::UserLogoImgDir;
    case UserRichLevel:
        return tessiva::RichLevelImgDir;
    case AnchorStarIcon:
        return tessiva::StarIconImgDir;
    default:
        return QString();
    }
}

void QAssistHelperClass::downLoadUserInfo(const QString &avatarUrl, const QString &richLevelUrl)
{
    prepareSlot(UserAvatar, avatarUrl);
    prepareSlot(UserRichLevel, richLevelUrl);
    startNextDownload();
}

void QAssistHelperClass::downLoadUserInfo_anchor(const QString &avatarUrl,
                                                 const QString &starIconUrl)
{
    prepareSlot(AnchorAvatar, avatarUrl);
    // Unlike prepareSlot with an empty URL, this slot never takes the cache folder: it stays
    // empty.
    if (starIconUrl.isEmpty()) {
        // No star icon: the slot stays empty.
        m_picturePaths.insert(AnchorStarIcon, QString());
        // The generation bump keeps a star icon download still running from filling the slot when
        // it finishes.
        m_slotGeneration[AnchorStarIcon]++;
        m_downloadQueue.remove(AnchorStarIcon);
    } else {
        prepareSlot(AnchorStarIcon, starIconUrl);
    }
    startNextDownload();
}

void QAssistHelperClass::prepareSlot(int slot, const QString &url)
{
    m_picturePaths.insert(slot, QString());
    // Bumped before anything else, so a download already running for this slot still writes its
    // file but no longer fills the slot.
    m_slotGeneration[slot]++;
    m_downloadQueue.remove(slot); // a URL queued for the earlier picture is stale

    // For UserAvatar this is the configuration location plus UserLogoImgDir; the file name is
    // appended directly, so the folder string carries its own separator.
    const QString folder = tessiva::Settings::configDir() + folderOfSlot(slot);
    if (url.isEmpty()) {
        // No picture at all: the slot names the cache folder when it exists,
        // so that a caller waiting for the pair is not held up.
        if (QFileInfo(folder).isDir())
            m_picturePaths.insert(slot, folder);
        return;
    }
    const QString name = fileNameOf(url);
    if (!isSafeFileName(name))
        return; // never fetched, never written: the slot stays empty
    const QString path = folder + name;
    // A picture already cached fills the slot at once and costs no request.
    if (QFileInfo(path).isFile()) {
        m_picturePaths.insert(slot, path);
        return;
    }
    m_downloadQueue.insert(slot, url);
}

QNetworkReply *QAssistHelperClass::get(const QUrl &url, tessiva::ReplyKind kind)
{
    QNetworkRequest request(url);
    // Plain requests: no cookie goes out, whatever a server set before.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return TESSIVA_BOUNDED_GET(m_pManager, request, kind, "QAssistHelperClass::get");
}

void QAssistHelperClass::startNextDownload()
{
    if (m_currentSlot != -1 || m_downloadQueue.isEmpty())
        return; // one download at a time; the running one starts the next
    // QMap keys are sorted, so the lowest slot goes first: with slots 1 and 3 queued, 1 is
    // fetched, then 3.
    const int slot = m_downloadQueue.firstKey();
    const QString url = m_downloadQueue.take(slot);
    m_currentSlot = slot;

    QNetworkReply *reply = get(QUrl(url, QUrl::TolerantMode), tessiva::ReplyKind::Picture);
    reply->setProperty(kSlotProperty, slot);
    // The generation at send time; SlotFinished compares it with the slot's generation then.
    reply->setProperty(kGenerationProperty, m_slotGeneration.value(slot));
    // The target path is fixed now, from the same URL the request uses.
    reply->setProperty(kPathProperty,
                       tessiva::Settings::configDir() + folderOfSlot(slot) + fileNameOf(url));
    connect(reply, &QNetworkReply::finished, this, &QAssistHelperClass::SlotFinished);
}

void QAssistHelperClass::SlotFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // deleteLater, not delete: the reply's properties and body are still read below.
    reply->deleteLater();

    const int slot = reply->property(kSlotProperty).toInt();
    // Cleared only when it names this reply's slot, so the queue can move on.
    if (slot == m_currentSlot)
        m_currentSlot = -1;

    if (reply->error() == QNetworkReply::NoError) {
        const QString path = reply->property(kPathProperty).toString();
        const QByteArray bytes = reply->readAll();
        // The file goes into the cache even when its slot was reset meanwhile;
        // the slot only takes it when it still waits for this picture.
        if (tessiva::writePicture(path, bytes)
            && m_slotGeneration.value(slot) == reply->property(kGenerationProperty).toULongLong())
            m_picturePaths.insert(slot, path);
    }
    // Reached on failure too, so a failed download only leaves its slot empty and the next queued
    // one still starts.
    reply->close();
    startNextDownload();
}

QString QAssistHelperClass::GetRodIvodUserInfo(int slot) const
{
    return m_picturePaths.value(slot);
}

void QAssistHelperClass::getAnchorImgByRoomId(const QString &roomIds)
{
    // SkipEmptyParts drops empty ids: "7,,8," gives two rooms, and an empty string gives none, in
    // which case no end marker is appended.
    m_roomQueue = roomIds.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Bumped before the empty check, so even an empty list cancels the batch that was running.
    ++m_batchGeneration; // replies of an earlier batch no longer count
    if (m_roomQueue.isEmpty())
        return;
    fetchRoom(m_roomQueue.first());
}

void QAssistHelperClass::fetchRoom(const QString &roomId)
{
    const QString url = tessiva::Settings::platformService()
            + QStringLiteral("/VServices/RoomService.RoomService.roomInfo/")
            + tessiva::urlValue(roomId);
    QNetworkReply *reply = get(QUrl(url, QUrl::TolerantMode), tessiva::ReplyKind::Json);
    reply->setProperty(kGenerationProperty, m_batchGeneration);
    connect(reply, &QNetworkReply::finished, this,
            &QAssistHelperClass::SlotAnchorImgAndExperienceFinished);
    // removeOne drops only the first match, so a repeated id is fetched once per occurrence.
    m_roomQueue.removeOne(roomId);
}

void QAssistHelperClass::SlotAnchorImgAndExperienceFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    // Returning here also stops the old batch's chain: the queue now belongs to the new batch and
    // is not advanced.
    if (reply->property(kGenerationProperty).toULongLong() != m_batchGeneration)
        return; // a later batch replaced this one

    if (reply->error() == QNetworkReply::NoError) {
        QByteArray body = reply->readAll();
        // The body is cut at its first NUL byte, if any.
        const int zero = body.indexOf('\0');
        if (zero >= 0)
            body.truncate(zero);
        const QString text
                = declaresGbk(reply) ? tessiva::fromLocal8Bit(body) : QString::fromUtf8(body);
        // Locked because GetRodIvodUserImgAndExperience drains the same list.
        QMutexLocker locker(&m_batchMutex);
        m_batchResults.append(text);
    }
    reply->close();

    // The marker follows the last id even when some replies failed: ids "7,8" with 8 failing leave
    // the body of 7 and then the marker.
    if (m_roomQueue.isEmpty()) {
        QMutexLocker locker(&m_batchMutex);
        m_batchResults.append(QString::fromLatin1(kBatchEndMarker));
    } else {
        fetchRoom(m_roomQueue.first());
    }
}

QList<QString> QAssistHelperClass::GetRodIvodUserImgAndExperience()
{
    // Copy and clear happen under one lock, so each body is handed out exactly once.
    QMutexLocker locker(&m_batchMutex);
    QList<QString> out = m_batchResults;
    m_batchResults.clear();
    return out;
}

} // namespace hollisfer
