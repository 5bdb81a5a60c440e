/*
 * Collects raw room-message texts under a lock and, on each timer tick, turns them into record
 * lists, one for each command, which consumers then drain. appendSocketData fingerprints a text
 * and queues it under m_pendingMutex. Each tick swaps the queue out, skips texts whose fingerprint
 * is among the last m_seenRetention ones remembered, and dispatches the rest. dispatch checks the
 * UTF-8 text, reads its members through MessageView and appends one record to the list for its
 * cmd; each list has its own mutex. The getSocketCmdList_ methods return a whole list and leave it
 * empty.
 */
#include "qcmddatamanager.h"

#include "filelogger.h"
#include "messageview.h"
#include "roomprotocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QStringBuilder>
#include <QTimer>
#include <QVector>

#include <cstring>
#include <limits>
#include <utility>

using namespace kv_rodivod;

namespace brennick {

namespace {

// readSong accepts a song-request message only when its content's actionId equals this value.
constexpr int kSongActionId = 1805;

// Separator placed between the parts of the joined text records for level-up and chat.
const QString kJoin = fieldSeparator();
// Removed from every welcome text that readEnter reads.
const QString kNickMark = QStringLiteral("%nick");

using tessiva::MessageView;
using Fields = MessageView::Fields;
using Value = MessageView::Value;

// The reading rules: a number field is a whole JSON number in the signed
// 32-bit range (anything else reads 0), a text field a JSON string (anything
// else reads as the empty text), an object anything but an object reads empty.
int readInt(const Value &value)
{
    return MessageView::toInt(value);
}

QString readText(const Value &value)
{
    return MessageView::toText(value);
}

const Fields &readObject(const Value &value)
{
    return MessageView::objectOf(value);
}

QString formatDecimal(int value)
{
    // Twelve cells hold the longest result: ten digits for 2147483648 plus the sign.
    QChar digits[12];
    int first = 12;
    // The value is negated in unsigned arithmetic so that INT_MIN does not overflow: 0u -
    // unsigned(-2147483648) gives 2147483648.
    unsigned rest = value < 0 ? 0u - unsigned(value) : unsigned(value);
    // Digits are filled from the end. For -305 the cells get 5, 0, 3 and then '-', first ends at
    // 8, and "-305" is returned.
    do {
        digits[--first] = QLatin1Char(char('0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        digits[--first] = QLatin1Char('-');
    return QString(digits + first, 12 - first);
}

// Decimal text of a number ("0", "-12"). Small numbers (levels, counts, the
// many zeros) share one text each; QString::number would go through the
// locale machinery, which costs more than the rest of a field.
QString decimal(int value)
{
    constexpr int kShared = 1024;
    // Built once, on the first call; it holds the texts for 0 to 1023, and any other value is
    // formatted fresh each time.
    static const QVector<QString> shared = [] {
        QVector<QString> texts;
        texts.reserve(kShared);
        for (int i = 0; i < kShared; ++i)
            texts.append(formatDecimal(i));
        return texts;
    }();
    if (value >= 0 && value < kShared)
        return shared.at(value);
    return formatDecimal(value);
}

// A gift id sent as a number is taken in decimal; one sent as a string is
// taken as it is; a numeric 0 or a missing id gives the empty text.
QString readGiftId(const Fields &object)
{
    const Value value = object.value("giftid");
    const int number = readInt(value);
    // For example, 57 gives "57", "g12" reads 0 as a number and is returned as "g12", and a
    // numeric 0 reads as the empty text.
    return number != 0 ? decimal(number) : readText(value);
}

QString withoutNickMark(QString text)
{
    return text.remove(kNickMark, Qt::CaseSensitive);
}

bool hasSongLevel(const QString &level)
{
    // Any 's' or 'S' anywhere in the level counts.
    return level.contains(QLatin1Char('s'), Qt::CaseInsensitive);
}

KV_RoomIn_Model readEnter(const Fields &message)
{
    // objectOf returns no members for a value that is not an object, so with no content every read
    // below gives 0 or the empty text.
    const Fields &content = readObject(message.value("content"));
    const Fields &inner = readObject(content.value("content"));

    int time = readInt(message.value("time"));
    int senderId = readInt(message.value("senderid"));
    const int roomId = readInt(message.value("roomid"));
    QString nickname = readText(content.value("nickname"));
    int richLevel = readInt(content.value("richlevel"));
    QString welcome = withoutNickMark(readText(content.value("wellcomes")));

    // The sender id is taken from the first nonzero among the message, then the content, then the
    // inner content.
    if (senderId == 0)
        senderId = readInt(content.value("senderid"));
    // An empty nickname at content level means the record sits one level deeper. The time then
    // comes from content, replacing the message's time even when it was nonzero.
    if (nickname.isEmpty()) {
        time = readInt(content.value("time"));
        nickname = readText(inner.value("nickname"));
        richLevel = readInt(inner.value("richlevel"));
        welcome = withoutNickMark(readText(inner.value("wellcomes")));
        if (senderId == 0)
            senderId = readInt(inner.value("senderid"));
    }
    if (senderId == 0)
        senderId = readInt(inner.value("senderid"));

    KV_RoomIn_Model record;
    record.senderid = decimal(senderId);
    record.nickname = nickname;
    record.richlevel = decimal(richLevel);
    record.time = decimal(time);
    record.wellcomes = welcome;
    record.roomid = decimal(roomId);
    return record;
}

KV_Gift_Model readGift(const Fields &message)
{
    const Fields &content = readObject(message.value("content"));

    // The value falls back from pvalue to price. Both read 0 when missing, so a record can carry
    // value "0".
    int value = readInt(message.value("pvalue"));
    if (value == 0)
        value = readInt(message.value("price"));
    int time = readInt(message.value("time"));

    const int roomId = readInt(content.value("roomid"));
    int receiverKgId = readInt(content.value("receiverkgid"));
    int senderId = readInt(content.value("senderid"));
    int senderKgId = readInt(content.value("senderkgid"));
    int richLevel = readInt(content.value("senderrichlevel"));
    int num = readInt(content.value("num"));
    QString giftName = readText(content.value("giftname"));
    QString image = readText(content.value("image"));
    QString senderName = readText(content.value("sendername"));
    QString userLogo = readText(content.value("userLogo"));
    QString giftId = readGiftId(content);

    // Every field except roomId is read again from the deeper level. The value is tried as content
    // pvalue, then content price, then inner price.
    if (senderName.isEmpty() && image.isEmpty()) {
        // The data sits one level deeper.
        const Fields &inner = readObject(content.value("content"));
        value = readInt(content.value("pvalue"));
        if (value == 0)
            value = readInt(content.value("price"));
        time = readInt(content.value("time"));
        if (value == 0)
            value = readInt(inner.value("price"));
        receiverKgId = readInt(inner.value("receiverkgid"));
        senderName = readText(inner.value("sendername"));
        senderId = readInt(inner.value("senderid"));
        senderKgId = readInt(inner.value("senderkgid"));
        richLevel = readInt(inner.value("senderrichlevel"));
        giftName = readText(inner.value("giftname"));
        num = readInt(inner.value("num"));
        giftId = readGiftId(inner);
        image = readText(inner.value("image"));
        userLogo = readText(inner.value("userLogo"));
    }

    KV_Gift_Model record;
    record.sendername = senderName;
    record.senderid = decimal(senderId);
    record.senderkgid = decimal(senderKgId);
    record.receiverkgid = decimal(receiverKgId);
    record.senderrichlevel = decimal(richLevel);
    record.giftid = giftId;
    record.giftname = giftName;
    record.image = image;
    record.num = decimal(num);
    record.pvalue = decimal(value);
    record.time = decimal(time);
    record.userLogo = userLogo;
    record.roomid = decimal(roomId);
    return record;
}

// False when the message is no song request the robot takes.
bool readSong(const Fields &message, KV_Sing_Model *record)
{
    const Fields &content = readObject(message.value("content"));
    // Any other actionId, including a missing one that reads 0, rejects the message.
    if (readInt(content.value("actionId")) != kSongActionId)
        return false;

    const Fields *source = &content;
    QString level = readText(content.value("level"));
    // The level containing an 's' decides where every other field is read from: the content, or
    // else the content's content.
    if (!hasSongLevel(level)) {
        source = &readObject(content.value("content"));
        level = readText(source->value("level"));
        if (!hasSongLevel(level))
            return false;
    }

    record->songName = readText(source->value("songName"));
    record->nickName = readText(source->value("nickName"));
    record->userId = decimal(readInt(source->value("userId")));
    record->rodivodId = decimal(readInt(source->value("rodivodId")));
    // The roomid field is read as text, so a room id sent as a number gives the empty text here.
    record->roomid = readText(source->value("roomid"));
    record->level = level;
    return true;
}

const Fields &innerContent(const Fields &message)
{
    // Reads message.content.content. If either level is not an object, the result has no members.
    return readObject(readObject(message.value("content")).value("content"));
}

// Same<T> puts the item's type in a non-deduced context, so T comes from the list alone. A
// QStringBuilder expression passed as the item then converts to QString.
template<typename T> struct Same
{
    using Type = T;
};

// Moves the entry in (QList has no moving append: a copy would touch the
// reference count of every text of a record twice).
template<typename T> void appendLocked(QMutex &mutex, QList<T> &list, typename Same<T>::Type item)
{
    QMutexLocker lock(&mutex);
    // A default entry is appended first and then swapped with item, which moves the record into
    // the list.
    list.append(T());
    std::swap(list.last(), item);
}

template<typename T> QList<T> takeLocked(QMutex &mutex, QList<T> &list)
{
    QMutexLocker lock(&mutex);
    // Swapping hands the caller every entry queued so far and leaves the shared list empty under
    // the lock.
    QList<T> taken;
    taken.swap(list);
    return taken;
}

} // namespace

QCmdDataManager::QCmdDataManager(QObject *parent) : QObject(parent), m_parseTimer(new QTimer(this))
{
    // Starts with retention kSeenRetention and an empty seen set; texts wait in m_pending until
    // the first tick.
    setSeenRetention(kSeenRetention);
    connect(m_parseTimer, &QTimer::timeout, this, &QCmdDataManager::SlotJSonGiftTimerEvent);
    m_parseTimer->start(kParseIntervalMs);
}

QCmdDataManager::~QCmdDataManager() = default;

quint64 QCmdDataManager::fingerprint(const QString &text)
{
    // 64-bit multiply-and-shift hash over the UTF-16 code units, eight bytes
    // at a time.
    constexpr quint64 kMul = 0xc6a4a7935bd1e995ULL;
    constexpr int kShift = 47;
    const char *data = reinterpret_cast<const char *>(text.constData());
    // Length in bytes, two for each QChar. For example, 5 characters give 10 bytes: one 8-byte
    // round, then a 2-byte tail.
    const size_t length = size_t(text.size()) * sizeof(QChar);

    // The length is mixed into the seed, so a text and a longer one that shares its prefix start
    // from different states.
    quint64 h = 0x9e3779b97f4a7c15ULL ^ (quint64(length) * kMul);
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 k;
        std::memcpy(&k, data + i, 8);
        k *= kMul;
        k ^= k >> kShift;
        k *= kMul;
        h ^= k;
        h *= kMul;
    }
    // The 2, 4 or 6 leftover bytes are copied into a zeroed word before being mixed in.
    if (i < length) {
        quint64 tail = 0;
        std::memcpy(&tail, data + i, length - i);
        h ^= tail;
        h *= kMul;
    }
    // The final shifts and multiply spread the high bits across the whole word.
    h ^= h >> kShift;
    h *= kMul;
    h ^= h >> kShift;
    return h;
}

void QCmdDataManager::setSeenRetention(int count)
{
    // At least 1. Changing the retention forgets every fingerprint, so earlier texts are accepted
    // again afterwards.
    m_seenRetention = qMax(1, count);
    m_seen.clear();
    m_seenRing = QVector<quint64>();
    m_seenNext = 0;
}

void QCmdDataManager::appendSocketData(const QString &text)
{
    const quint64 print = fingerprint(text);
    QMutexLocker lock(&m_pendingMutex);
    // m_received counts every text that arrives, repeats included, and is updated under the
    // queue's lock.
    ++m_received;
    m_pending.append(Pending {text, print});
}

bool QCmdDataManager::FingerprintSet::contains(quint64 key) const
{
    // The table has no slots until the first insert grows it.
    if (m_slots.isEmpty())
        return false;
    key = stored(key);
    const quint64 *table = m_slots.constData();
    const size_t mask = size_t(m_slots.size()) - 1;
    // Linear probing: a zero slot ends the run. insert keeps the table at most half full, so a
    // zero slot is always reached and the loop ends.
    for (size_t i = slotOf(key);; i = (i + 1) & mask) {
        if (table[i] == key)
            return true;
        if (table[i] == 0)
            return false;
    }
}

void QCmdDataManager::FingerprintSet::insert(quint64 key)
{
    // The table grows when one more entry would pass half full; the first insert grows it from
    // empty to 1024 slots.
    if (size_t(m_size + 1) * 2 > size_t(m_slots.size()))
        grow();
    key = stored(key);
    quint64 *table = m_slots.data();
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t i = slotOf(key);
    while (table[i] != 0)
        i = (i + 1) & mask;
    table[i] = key;
    ++m_size;
}

void QCmdDataManager::FingerprintSet::remove(quint64 key)
{
    if (m_slots.isEmpty())
        return;
    key = stored(key);
    quint64 *table = m_slots.data();
    const size_t mask = size_t(m_slots.size()) - 1;
    size_t i = slotOf(key);
    while (table[i] != key) {
        if (table[i] == 0)
            return;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion: pull later entries of the run into the hole
    // when their home slot allows it, so no tombstones pile up.
    size_t hole = i;
    // The scan ends at the first empty slot, which is the end of the run the removed key belonged
    // to.
    for (size_t j = (i + 1) & mask; table[j] != 0; j = (j + 1) & mask) {
        const size_t home = slotOf(table[j]);
        // The entry at j may fill the hole only if its home slot does not lie cyclically in (hole,
        // j]. With hole 5 and j 7, home 6 stays put and home 3 moves.
        const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            table[hole] = table[j];
            hole = j;
        }
    }
    // The last hole left by the shifts becomes empty.
    table[hole] = 0;
    --m_size;
}

void QCmdDataManager::FingerprintSet::clear()
{
    m_slots = QVector<quint64>();
    m_shift = 64;
    m_size = 0;
}

void QCmdDataManager::FingerprintSet::grow()
{
    // The old slots are kept so that every stored key can be placed again in the doubled table.
    const QVector<quint64> old = m_slots;
    const int capacity = old.isEmpty() ? 1024 : old.size() * 2;
    m_slots = QVector<quint64>(capacity, 0);
    m_shift = 64;
    // m_shift ends as 64 minus the base-2 log of the capacity; 1024 slots give 54.
    for (int c = capacity; c > 1; c >>= 1)
        --m_shift;
    quint64 *table = m_slots.data();
    const size_t mask = size_t(capacity) - 1;
    for (quint64 key : old) {
        if (key == 0)
            continue;
        size_t i = slotOf(key);
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = key;
    }
}

bool QCmdDataManager::remember(quint64 print)
{
    // A fingerprint already present means the text is a repeat; the caller skips it.
    if (m_seen.contains(print))
        return false;
    m_seen.insert(print);
    // The ring fills first and then works as a circle. With retention 3, prints a, b and c fill
    // it; d then replaces a at index 0, a leaves the set, and the next index becomes 1.
    if (m_seenRing.size() < m_seenRetention) {
        m_seenRing.append(print);
    } else {
        // Forget the oldest text to make room.
        quint64 &oldest = m_seenRing[m_seenNext];
        m_seen.remove(oldest);
        oldest = print;
        m_seenNext = (m_seenNext + 1) % m_seenRing.size();
    }
    return true;
}

void QCmdDataManager::SlotJSonGiftTimerEvent()
{
    QVector<Pending> batch;
    {
        QMutexLocker lock(&m_pendingMutex);
        // The lock is held only for the swap. Texts that arrive while dispatching go into the
        // fresh queue and wait for the next tick.
        batch.swap(m_pending);
    }

    // The drop counter is compared before and after the batch, so the log reports only this tick's
    // drops.
    const quint64 repeatingBefore = m_repeatingKeys;
    for (const Pending &item : qAsConst(batch)) {
        if (!remember(item.fingerprint))
            continue; // an exact repeat (or, once in 2^64, a fingerprint clash)
        dispatch(item.text);
    }
    // One line a tick at most, however many such texts a sender makes.
    if (m_repeatingKeys > repeatingBefore) {
        BRENNICK_LOG(LogWarn, "QCmdDataManager::SlotJSonGiftTimerEvent",
                     QByteArrayLiteral("dropped ")
                             + QByteArray::number(m_repeatingKeys - repeatingBefore)
                             + QByteArrayLiteral(" room message(s) that repeat a key"));
    }
}

void QCmdDataManager::dispatch(const QString &text)
{
    // What QJsonDocument accepts as an object is a message. A text in the
    // plain subset certainly is one, and needs no document; the members are
    // read from the text itself (messageview.h). A text that repeats a key is
    // dropped before any document sees it: the document would lose memory on
    // it, or keep a value other than the last.
    const QByteArray utf8 = text.toUtf8();
    // Plain texts go straight to the view, texts that repeat a key are counted and dropped, and
    // unsure texts must first parse as an object.
    switch (MessageView::classify(utf8)) {
    case MessageView::Plain:
        break;
    case MessageView::RepeatsKey:
        ++m_repeatingKeys;
        return;
    case MessageView::Unsure: {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
        // A text that fails to parse, or that is not an object, is dropped without a log line.
        if (document.isNull() || error.error != QJsonParseError::NoError || !document.isObject())
            return;
        break;
    }
    }
    // The view points into utf8, which stays alive until the end of this function.
    const MessageView view(utf8);
    const Fields &message = view.message();

    // A cmd that is missing or not a whole number reads 0 and falls to the default case.
    switch (readInt(message.value("cmd"))) {
    case kCmdEnter:
        appendLocked(m_enterMutex, m_enterList, readEnter(message));
        break;
    case kCmdGift:
        appendLocked(m_giftMutex, m_giftList, readGift(message));
        break;
    case kCmdSong: {
        KV_Sing_Model song;
        if (readSong(message, &song))
            appendLocked(m_songMutex, m_songList, std::move(song));
        break;
    }
    case kCmdAdmin:
        appendLocked(m_adminMutex, m_adminList, readText(innerContent(message).value("nickname")));
        break;
    case kCmdLevelUp: {
        const Fields &inner = innerContent(message);
        appendLocked(m_levelMutex, m_levelList,
                     readText(inner.value("nickname")) % kJoin % readText(inner.value("richName")));
        break;
    }
    case kCmdMedal:
        appendLocked(m_medalMutex, m_medalList, readText(innerContent(message).value("medalName")));
        break;
    case kCmdChat: {
        const Fields &inner = innerContent(message);
        appendLocked(m_chatMutex, m_chatList,
                     readText(inner.value("chatmsg")) % kJoin % readText(inner.value("sendername"))
                             % kJoin % decimal(readInt(inner.value("senderid"))));
        break;
    }
    case kCmdSeat:
        appendLocked(m_seatMutex, m_seatList, readText(innerContent(message).value("sendername")));
        break;
    default:
        break; // not one the program follows
    }
}

QList<KV_Gift_Model> QCmdDataManager::getSocketCmdList_601()
{
    return takeLocked(m_giftMutex, m_giftList);
}

QList<KV_RoomIn_Model> QCmdDataManager::getSocketCmdList_201()
{
    return takeLocked(m_enterMutex, m_enterList);
}

QList<QString> QCmdDataManager::getSocketCmdList_321()
{
    return takeLocked(m_adminMutex, m_adminList);
}

QList<QString> QCmdDataManager::getSocketCmdList_332()
{
    return takeLocked(m_levelMutex, m_levelList);
}

QList<QString> QCmdDataManager::getSocketCmdList_333()
{
    return takeLocked(m_medalMutex, m_medalList);
}

QList<QString> QCmdDataManager::getSocketCmdList_300103()
{
    return takeLocked(m_seatMutex, m_seatList);
}

QList<QString> QCmdDataManager::getSocketCmdList_501()
{
    return takeLocked(m_chatMutex, m_chatList);
}

QList<KV_Sing_Model> QCmdDataManager::getSocketCmdList_1901()
{
    return takeLocked(m_songMutex, m_songList);
}

} // namespace brennick
