#include "qtpkdatamanager.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QTimer>

#include <cmath>
#include <limits>

namespace vantrell {

namespace {

// Whole JSON numbers only; anything else (missing, text, fraction, other
// type) reads as 0. Beyond 2^53 a double no longer holds every whole number.
qint64 readNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
        return 0;
    return qint64(d);
}

// The same for the record's int fields: a whole number outside int reads as 0.
int readInt(const QJsonObject &object, const QString &key)
{
    const qint64 n = readNumber(object, key);
    return n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max() ? 0 : int(n);
}

QString readText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// "giftid" as a number; an id sent as a JSON string is taken as its text.
QString readGiftId(const QJsonObject &object)
{
    const QString number = QString::number(readNumber(object, QStringLiteral("giftid")));
    return number == QLatin1String("0") ? readText(object, QStringLiteral("giftid")) : number;
}

struct GiftFields
{
    QString giftName;
    QString image;
    QString receiverName;
    QString senderName;
    QString giftId;
    int num = 0;
    qint64 receiverKgId = 0;
    qint64 receiverId = 0;
};

GiftFields readGiftFields(const QJsonObject &object)
{
    GiftFields f;
    f.giftName = readText(object, QStringLiteral("giftname"));
    f.image = readText(object, QStringLiteral("image"));
    f.receiverName = readText(object, QStringLiteral("receivername"));
    f.senderName = readText(object, QStringLiteral("sendername"));
    f.num = readInt(object, QStringLiteral("num"));
    f.receiverKgId = readNumber(object, QStringLiteral("receiverkgid"));
    f.receiverId = readNumber(object, QStringLiteral("receiverid"));
    f.giftId = readGiftId(object);
    return f;
}

// "pvalue", and when that is 0 "price".
int readValue(const QJsonObject &object)
{
    const int pvalue = readInt(object, QStringLiteral("pvalue"));
    return pvalue != 0 ? pvalue : readInt(object, QStringLiteral("price"));
}

constexpr int kGiftCommand = 601;

} // namespace

QtPkDataManager::QtPkDataManager(int parseIntervalMs, int clearIntervalMs, QObject *parent)
    : QObject(parent), m_pParseTimer(new QTimer(this)), m_pClearTimer(new QTimer(this))
{
    connect(m_pParseTimer, &QTimer::timeout, this, &QtPkDataManager::SlotJSonGiftTimerEvent);
    connect(m_pClearTimer, &QTimer::timeout, this, &QtPkDataManager::SlotClearTimerEvent);
    m_pParseTimer->start(parseIntervalMs);
    m_pClearTimer->start(clearIntervalMs);
}

void QtPkDataManager::addSocketMessage(const QString &text)
{
    QMutexLocker lock(&m_rawMutex);
    m_rawMessages.append(text);
}

QList<kv_rodivod::KV_PK_GiftModel> QtPkDataManager::takeGiftList()
{
    QMutexLocker lock(&m_giftMutex);
    QList<kv_rodivod::KV_PK_GiftModel> taken;
    taken.swap(m_giftList);
    return taken;
}

QList<QString> QtPkDataManager::pendingMessages()
{
    QMutexLocker lock(&m_rawMutex);
    return m_rawMessages;
}

bool QtPkDataManager::parseGift(const QString &text, kv_rodivod::KV_PK_GiftModel *record)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (doc.isNull() || error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject message = doc.object();
    if (readNumber(message, QStringLiteral("cmd")) != kGiftCommand)
        return false;

    QString key = readText(message, QStringLiteral("msgId"))
            + readText(message, QStringLiteral("offset"));
    // Without an id every gift would share the empty key and only the first
    // of each 30 s would count: the whole text tells such gifts apart.
    if (key.isEmpty())
        key = text;

    int value = readValue(message);
    qint64 time = readNumber(message, QStringLiteral("time"));

    const QJsonObject content = message.value(QStringLiteral("content")).toObject();
    const qint64 roomId = readNumber(content, QStringLiteral("roomid"));
    GiftFields fields = readGiftFields(content);

    // Nested form: value and time in the content object, the gift itself in
    // the object inside it; the room id stays that of the content object.
    if (fields.senderName.isEmpty() && fields.image.isEmpty()) {
        value = readValue(content);
        time = readNumber(content, QStringLiteral("time"));
        const QJsonObject inner = content.value(QStringLiteral("content")).toObject();
        if (value == 0)
            value = readInt(inner, QStringLiteral("price"));
        fields = readGiftFields(inner);
    }

    kv_rodivod::KV_PK_GiftModel gift(QString::number(roomId));
    gift.msgKey = key;
    gift.time = QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("hh:mm"));
    gift.pvalue = value;
    gift.giftname = fields.giftName;
    gift.image = fields.image;
    gift.num = fields.num;
    gift.receivername = fields.receiverName;
    gift.sendername = fields.senderName;
    bool ok = false;
    gift.giftid = fields.giftId.toInt(&ok);
    if (!ok)
        gift.giftid = 0;
    gift.receiverid = QString::number(fields.receiverId);
    gift.receiverkgid = QString::number(fields.receiverKgId);
    *record = gift;
    return true;
}

void QtPkDataManager::SlotJSonGiftTimerEvent()
{
    QList<QString> texts;
    {
        QMutexLocker lock(&m_rawMutex);
        texts.swap(m_rawMessages);
    }
    for (const QString &text : qAsConst(texts)) {
        kv_rodivod::KV_PK_GiftModel gift;
        if (!parseGift(text, &gift))
            continue;
        {
            QMutexLocker lock(&m_seenMutex);
            if (m_seenKeys.contains(gift.msgKey))
                continue;
            m_seenKeys.insert(gift.msgKey);
        }
        QMutexLocker lock(&m_giftMutex);
        m_giftList.append(gift);
    }
}

void QtPkDataManager::SlotClearTimerEvent()
{
    QMutexLocker lock(&m_seenMutex);
    m_seenKeys.clear();
}

} // namespace vantrell
