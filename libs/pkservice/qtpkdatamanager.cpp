#include "qtpkdatamanager.h"

#include "logline.h"
#include "messageview.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTimer>

namespace vantrell {

namespace {

using tessiva::MessageView;
using Fields = MessageView::Fields;
using Value = MessageView::Value;

// Reading rules: a number is a whole JSON number (anything else - missing,
// text, fraction, other type - reads as 0), up to 2^53 either way, where a
// double still holds every whole number; the record's int fields read a whole
// number outside int as 0; a text is a JSON string, anything else the empty
// text.
qint64 readNumber(const Value &value)
{
    return MessageView::toWhole(value);
}

int readInt(const Value &value)
{
    return MessageView::toInt(value);
}

QString readText(const Value &value)
{
    return MessageView::toText(value);
}

// "giftid" as a number; an id sent as a JSON string is taken as its text.
QString readGiftId(const Fields &object)
{
    const Value id = object.value("giftid");
    const QString number = QString::number(readNumber(id));
    return number == QLatin1String("0") ? readText(id) : number;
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

GiftFields readGiftFields(const Fields &object)
{
    GiftFields f;
    f.giftName = readText(object.value("giftname"));
    f.image = readText(object.value("image"));
    f.receiverName = readText(object.value("receivername"));
    f.senderName = readText(object.value("sendername"));
    f.num = readInt(object.value("num"));
    f.receiverKgId = readNumber(object.value("receiverkgid"));
    f.receiverId = readNumber(object.value("receiverid"));
    f.giftId = readGiftId(object);
    return f;
}

// "pvalue", and when that is 0 "price".
int readValue(const Fields &object)
{
    const int pvalue = readInt(object.value("pvalue"));
    return pvalue != 0 ? pvalue : readInt(object.value("price"));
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

QtPkDataManager::Parse QtPkDataManager::parseGift(const QString &text,
                                                  kv_rodivod::KV_PK_GiftModel *record)
{
    // What QJsonDocument accepts as an object is a message; the members are
    // read from the text itself (messageview.h). A text that repeats a key
    // never reaches a document: it would lose memory on it.
    const QByteArray utf8 = text.toUtf8();
    switch (MessageView::classify(utf8)) {
    case MessageView::Plain:
        break;
    case MessageView::RepeatsKey:
        return RepeatsKey;
    case MessageView::Unsure: {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
        if (doc.isNull() || error.error != QJsonParseError::NoError || !doc.isObject())
            return NoGift;
        break;
    }
    }
    const MessageView view(utf8);
    const Fields &message = view.message();
    if (readNumber(message.value("cmd")) != kGiftCommand)
        return NoGift;

    QString key = readText(message.value("msgId")) + readText(message.value("offset"));
    // Without an id every gift would share the empty key and only the first
    // of each 30 s would count: the whole text tells such gifts apart.
    if (key.isEmpty())
        key = text;

    int value = readValue(message);
    qint64 time = readNumber(message.value("time"));

    const Fields &content = MessageView::objectOf(message.value("content"));
    const qint64 roomId = readNumber(content.value("roomid"));
    GiftFields fields = readGiftFields(content);

    // Nested form: value and time in the content object, the gift itself in
    // the object inside it; the room id stays that of the content object.
    if (fields.senderName.isEmpty() && fields.image.isEmpty()) {
        value = readValue(content);
        time = readNumber(content.value("time"));
        const Fields &inner = MessageView::objectOf(content.value("content"));
        if (value == 0)
            value = readInt(inner.value("price"));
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
    return Gift;
}

void QtPkDataManager::SlotJSonGiftTimerEvent()
{
    QList<QString> texts;
    {
        QMutexLocker lock(&m_rawMutex);
        texts.swap(m_rawMessages);
    }
    int repeating = 0;
    for (const QString &text : qAsConst(texts)) {
        kv_rodivod::KV_PK_GiftModel gift;
        const Parse parse = parseGift(text, &gift);
        if (parse == RepeatsKey)
            ++repeating;
        if (parse != Gift)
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
    // One line a tick at most, however many such texts a sender makes.
    if (repeating > 0) {
        m_repeatingKeys += quint64(repeating);
        TESSIVA_WARN("QtPkDataManager::SlotJSonGiftTimerEvent",
                     QByteArrayLiteral("dropped ") + QByteArray::number(repeating)
                             + QByteArrayLiteral(" PK message(s) that repeat a key"));
    }
}

void QtPkDataManager::SlotClearTimerEvent()
{
    QMutexLocker lock(&m_seenMutex);
    m_seenKeys.clear();
}

} // namespace vantrell
