/*
 * Builds a seeded stream of made-up live-room messages, each a compact JSON text. next() rolls
 * 0–99 to pick a message kind by fixed weights, and make() or makeObject() build one chosen kind.
 * Every builder starts from envelope(), which advances the shared msgid counter and sometimes the
 * clock. Each builder then adds its payload, either flat or nested under inner "content" objects.
 * All randomness goes through the generator's pick() and chance(), so the order of draws inside
 * each builder shapes the stream: reordering two calls changes every later message for the same
 * seed.
 */
#include "roommessages.h"

#include "demodata.h"
#include "sharedtables.h"

#include <QDateTime>
#include <iterator>
#include <QJsonDocument>
#include <QStringList>

namespace devserver {

namespace {

// Rich levels up to the dukes: what an ordinary evening's viewers reach.
constexpr int kHighestDemoRichLevel = 15;

// Function-local statics: each list is built once, on first use, and shared by every generator;
// pick() needs their sizes to be nonzero.
const QStringList &nicknames()
{
    static const QStringList list = {
            QStringLiteral("小鱼儿"),     QStringLiteral("追风少年"),
            QStringLiteral("甜甜的西瓜"), QStringLiteral("夜猫子"),
            QStringLiteral("北方的狼"),   QStringLiteral("奶茶三分糖"),
            QStringLiteral("快乐的小胖"), QStringLiteral("听雨"),
            QStringLiteral("风中的歌"),   QStringLiteral("樱桃小丸子"),
            QStringLiteral("深海的鲸"),   QStringLiteral("月亮不睡我不睡"),
            QStringLiteral("可乐加冰"),   QStringLiteral("老王隔壁"),
            QStringLiteral("星辰大海"),   QStringLiteral("阿狸"),
            QStringLiteral("一只小可爱"), QStringLiteral("江南烟雨"),
            QStringLiteral("路人甲"),     QStringLiteral("大白兔"),
            QStringLiteral("南城旧梦"),   QStringLiteral("王者荣耀小王"),
            QStringLiteral("麦兜"),       QStringLiteral("cool男孩"),
    };
    return list;
}

const QStringList &chatLines()
{
    static const QStringList list = {
            QStringLiteral("主播好漂亮"),           QStringLiteral("来了来了"),
            QStringLiteral("唱一首《后来》吧"),     QStringLiteral("晚上好呀大家"),
            QStringLiteral("哈哈哈哈哈"),           QStringLiteral("666666"),
            QStringLiteral("主播今天几点下播？"),   QStringLiteral("这首歌好好听"),
            QStringLiteral("关注了，以后常来"),     QStringLiteral("打卡打卡"),
            QStringLiteral("声音太小了，开大点"),   QStringLiteral("求点歌"),
            QStringLiteral("主播是哪里人啊"),       QStringLiteral("刚下班，来听歌"),
            QStringLiteral("垃圾主播，唱得真难听"), QStringLiteral("傻逼吧你"),
            QStringLiteral("加微信看福利"),         QStringLiteral("滚出直播间"),
    };
    return list;
}

// The viewers who write the abusive lines: the seeded viewer and two more.
struct Offender
{
    const char *userId;
    const char *nickname; // UTF-8
};

// Abusive chat lines take their sender only from these three entries, the first being the seeded
// viewer from the demo data, so the same ids recur.
constexpr Offender kOffenders[] = {
        {demo::kViewerUserId, demo::kViewerNickname},
        {"500007", "键盘侠007"},
        {"500013", "路人黑"},
};

struct GiftKind
{
    int id;
    const char *name; // UTF-8
    int price;
};

// Id, UTF-8 name and unit price of each gift; gift() sends price times count, so 5 of gift 1005
// total 2600.
constexpr GiftKind kGifts[] = {
        {1001, "荧光棒", 1},     {1002, "玫瑰", 10},   {1003, "么么哒", 50},  {1004, "棒棒糖", 100},
        {1005, "告白气球", 520}, {1006, "跑车", 3000}, {1007, "游艇", 10000},
};

const QStringList &songs()
{
    static const QStringList list = {
            QStringLiteral("后来"),     QStringLiteral("晴天"),   QStringLiteral("小幸运"),
            QStringLiteral("平凡之路"), QStringLiteral("起风了"), QStringLiteral("成都"),
            QStringLiteral("演员"),     QStringLiteral("稻香"),
    };
    return list;
}

const QStringList &medals()
{
    static const QStringList list = {QStringLiteral("守护之星"), QStringLiteral("铁杆粉丝"),
                                     QStringLiteral("年度贡献"), QStringLiteral("唱见达人")};
    return list;
}

// Folds every user id onto 500 logo names by remainder, so 501234 gives 234.png and many users
// share a logo.
QString logoOf(int userId)
{
    return QStringLiteral("http://127.0.0.1:18095/userlogo/%1.png").arg(userId % 500);
}

} // namespace

// The clock starts at the current epoch second, so "time" differs between runs even with one seed;
// only the random choices repeat.
RoomMessageGenerator::RoomMessageGenerator(const QString &roomId, quint32 seed)
    : m_roomId(roomId), m_rng(seed), m_time(QDateTime::currentSecsSinceEpoch())
{ }

// chat() marks a line abusive when it contains any of these; adding a keyword changes which chat
// lines get an offender as sender.
QStringList RoomMessageGenerator::abuseKeywords()
{
    return {QStringLiteral("垃圾"), QStringLiteral("傻逼"), QStringLiteral("微信"),
            QStringLiteral("滚")};
}

QString RoomMessageGenerator::next()
{
    // Weights out of 100: chat 38, enter 24, gift 16, song 4, level-up 3, admin 2, medal 3, VIP
    // seat 3, other 7; a roll of 80 falls in song because 78 <= 80 < 82.
    const int roll = pick(100);
    QJsonObject message;
    if (roll < 38)
        message = chat();
    else if (roll < 62)
        message = enter();
    else if (roll < 78)
        message = gift();
    else if (roll < 82)
        message = song();
    else if (roll < 85)
        message = levelUp();
    else if (roll < 87)
        message = admin();
    else if (roll < 90)
        message = medal();
    else if (roll < 93)
        message = vipSeat();
    else
        message = other();
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QString RoomMessageGenerator::make(int cmd)
{
    return QString::fromUtf8(QJsonDocument(makeObject(cmd)).toJson(QJsonDocument::Compact));
}

// Any cmd not listed, such as 100, falls to other(), which draws its own command from its four, so
// the result's "cmd" can differ from the argument.
QJsonObject RoomMessageGenerator::makeObject(int cmd)
{
    switch (cmd) {
    case Enter:
        return enter();
    case Gift:
        return gift();
    case Admin:
        return admin();
    case LevelUp:
        return levelUp();
    case Medal:
        return medal();
    case VipSeat:
        return vipSeat();
    case Chat:
        return chat();
    case Song:
        return song();
    default:
        return other();
    }
}

QString RoomMessageGenerator::nickname()
{
    // Draws a base name, then in 30% of calls appends a number 0–999, so one call takes two or
    // three draws.
    const QString base = nicknames().at(pick(nicknames().size()));
    return chance(30) ? base + QString::number(pick(1000)) : base;
}

int RoomMessageGenerator::userId()
{
    // Ids range from 500000 to 2499999.
    return 500000 + pick(2000000);
}

QJsonObject RoomMessageGenerator::envelope(int cmd)
{
    // msgid counts up from 1 across all builders, so no two messages of one generator share one;
    // time moves one second on about 30% of messages, so several messages share a second.
    ++m_sequence;
    if (chance(30))
        ++m_time;
    QJsonObject message;
    message.insert(QStringLiteral("cmd"), cmd);
    message.insert(QStringLiteral("msgid"), QString::number(m_sequence));
    // toInt() gives 0 for a room id that is not numeric.
    message.insert(QStringLiteral("roomid"), m_roomId.toInt());
    message.insert(QStringLiteral("time"), qint64(m_time));
    return message;
}

QJsonObject RoomMessageGenerator::enter()
{
    QJsonObject message = envelope(Enter);
    const int uid = userId();
    // Rich level 0 to 15 inclusive.
    const int richLevel = pick(kHighestDemoRichLevel + 1);
    const QString welcome = QStringLiteral("欢迎%nick进入直播间");
    QJsonObject data;
    data.insert(QStringLiteral("nickname"), nickname());
    data.insert(QStringLiteral("richlevel"), richLevel);
    data.insert(QStringLiteral("wellcomes"), welcome);
    data.insert(QStringLiteral("userLogo"), logoOf(uid));
    // 70% flat, with sender and data at the top; otherwise the outer senderid is 0 and the inner
    // content repeats the envelope's time.
    if (chance(70)) {
        message.insert(QStringLiteral("senderid"), uid);
        message.insert(QStringLiteral("content"), data);
    } else {
        // Nested form: the entry itself sits in the inner content.
        data.insert(QStringLiteral("senderid"), uid);
        QJsonObject content;
        content.insert(QStringLiteral("time"), message.value(QStringLiteral("time")));
        content.insert(QStringLiteral("content"), data);
        message.insert(QStringLiteral("senderid"), 0);
        message.insert(QStringLiteral("content"), content);
    }
    return message;
}

QJsonObject RoomMessageGenerator::gift()
{
    QJsonObject message = envelope(Gift);
    const int uid = userId();
    // Any of the seven gifts, equally likely.
    const GiftKind &kind = kGifts[pick(int(sizeof kGifts / sizeof kGifts[0]))];
    // 70% a single gift, otherwise 1 to 99 of it.
    const int num = chance(70) ? 1 : 1 + pick(99);

    QJsonObject data;
    data.insert(QStringLiteral("receiverkgid"),
                QString::fromLatin1(demo::kAnchorPlatformId).toInt());
    data.insert(QStringLiteral("senderid"), uid);
    // Sender kgid is the user id plus 1000000: 500123 gives 1500123.
    data.insert(QStringLiteral("senderkgid"), uid + 1000000);
    data.insert(QStringLiteral("senderrichlevel"), pick(16));
    data.insert(QStringLiteral("num"), num);
    data.insert(QStringLiteral("giftname"), QString::fromUtf8(kind.name));
    data.insert(QStringLiteral("image"),
                QStringLiteral("http://127.0.0.1:18095/gift/%1.png").arg(kind.id));
    data.insert(QStringLiteral("sendername"), nickname());
    data.insert(QStringLiteral("userLogo"), logoOf(uid));
    if (chance(20))
        data.insert(QStringLiteral("giftid"), QString::number(kind.id)); // sent as a string
    else
        data.insert(QStringLiteral("giftid"), kind.id);

    // Flat form in 65% of calls: the total, e.g. 3 roses at 10 each giving 30, goes on the message
    // itself as "pvalue" (80%) or "price" (20%).
    if (chance(65)) {
        data.insert(QStringLiteral("roomid"), m_roomId.toInt());
        if (chance(80))
            message.insert(QStringLiteral("pvalue"), kind.price * num);
        else
            message.insert(QStringLiteral("price"), kind.price * num);
        message.insert(QStringLiteral("content"), data);
    } else {
        // Nested form: the content carries the room and time, the gift sits
        // in the inner content with its price.
        data.insert(QStringLiteral("price"), kind.price * num);
        QJsonObject content;
        content.insert(QStringLiteral("roomid"), m_roomId.toInt());
        content.insert(QStringLiteral("time"), message.value(QStringLiteral("time")));
        content.insert(QStringLiteral("content"), data);
        message.insert(QStringLiteral("content"), content);
    }
    return message;
}

namespace {

// The message is taken by value and returned with inner placed at content.content; admin,
// level-up, medal, VIP seat, chat and other messages all use this two-level shape.
QJsonObject wrapInner(QJsonObject message, const QJsonObject &inner)
{
    QJsonObject content;
    content.insert(QStringLiteral("content"), inner);
    message.insert(QStringLiteral("content"), content);
    return message;
}

} // namespace

QJsonObject RoomMessageGenerator::admin()
{
    QJsonObject inner;
    inner.insert(QStringLiteral("nickname"), nickname());
    inner.insert(QStringLiteral("type"), 1);
    return wrapInner(envelope(Admin), inner);
}

QJsonObject RoomMessageGenerator::levelUp()
{
    // Level 1 to 15, never 0, with its name from tessiva::richLevelName.
    const int level = 1 + pick(kHighestDemoRichLevel);
    QJsonObject inner;
    inner.insert(QStringLiteral("nickname"), nickname());
    inner.insert(QStringLiteral("richlevel"), level);
    inner.insert(QStringLiteral("richName"), tessiva::richLevelName(level));
    return wrapInner(envelope(LevelUp), inner);
}

QJsonObject RoomMessageGenerator::medal()
{
    QJsonObject inner;
    inner.insert(QStringLiteral("nickname"), nickname());
    inner.insert(QStringLiteral("medalName"), medals().at(pick(medals().size())));
    return wrapInner(envelope(Medal), inner);
}

QJsonObject RoomMessageGenerator::vipSeat()
{
    QJsonObject inner;
    inner.insert(QStringLiteral("sendername"), nickname());
    // Seat type 1 to 3.
    inner.insert(QStringLiteral("seatType"), 1 + pick(3));
    return wrapInner(envelope(VipSeat), inner);
}

QJsonObject RoomMessageGenerator::chat()
{
    QJsonObject inner;
    const QString line = chatLines().at(pick(chatLines().size()));
    inner.insert(QStringLiteral("chatmsg"), line);
    bool abusive = false;
    // The loop only tests the fixed line and draws nothing, so it never shifts the random stream.
    for (const QString &keyword : abuseKeywords())
        abusive = abusive || line.contains(keyword);
    if (abusive) {
        // Abuse comes now and then from the same few viewers, so the keyword
        // monitor's counts reach its thresholds and a mute follows.
        const Offender &offender = kOffenders[pick(int(std::size(kOffenders)))];
        inner.insert(QStringLiteral("sendername"), QString::fromUtf8(offender.nickname));
        inner.insert(QStringLiteral("senderid"), QString::fromLatin1(offender.userId).toInt());
    } else {
        inner.insert(QStringLiteral("sendername"), nickname());
        inner.insert(QStringLiteral("senderid"), userId());
    }
    // Drawn after the sender in both branches, 0 to 15.
    inner.insert(QStringLiteral("richlevel"), pick(16));
    return wrapInner(envelope(Chat), inner);
}

QJsonObject RoomMessageGenerator::song()
{
    QJsonObject message = envelope(Song);
    QJsonObject request;
    request.insert(QStringLiteral("songName"), songs().at(pick(songs().size())));
    request.insert(QStringLiteral("nickName"), nickname());
    request.insert(QStringLiteral("userId"), userId());
    // A second, separate userId() draw, so rodivodId is unrelated to userId.
    request.insert(QStringLiteral("rodivodId"), userId() + 1000000);
    // Here roomid stays a string, unlike the integer roomid elsewhere.
    request.insert(QStringLiteral("roomid"), m_roomId);
    // Level text "s1" to "s5".
    request.insert(QStringLiteral("level"), QStringLiteral("s%1").arg(1 + pick(5)));

    QJsonObject content;
    // 1806 closes a request; the assistant only takes new ones (1805).
    content.insert(QStringLiteral("actionId"), chance(85) ? 1805 : 1806);
    // 60% flat, with the request fields copied beside actionId; otherwise an empty "level" sits
    // beside the request nested under "content".
    if (chance(60)) {
        for (auto it = request.constBegin(); it != request.constEnd(); ++it)
            content.insert(it.key(), it.value());
    } else {
        content.insert(QStringLiteral("level"), QString());
        content.insert(QStringLiteral("content"), request);
    }
    message.insert(QStringLiteral("content"), content);
    return message;
}

QJsonObject RoomMessageGenerator::other()
{
    static const int kOthers[] = {100, 202, 602, 1501};
    // The draw is bounded by the array's four entries.
    const int cmd = kOthers[pick(4)];
    QJsonObject message = envelope(cmd);
    QJsonObject inner;
    switch (cmd) {
    case 100: // audience count
        // Audience count 800 to 1199.
        inner.insert(QStringLiteral("count"), 800 + pick(400));
        break;
    case 202: // a user leaves
        inner.insert(QStringLiteral("nickname"), nickname());
        inner.insert(QStringLiteral("senderid"), userId());
        break;
    case 602: // gift banner of another room
        inner.insert(QStringLiteral("sendername"), nickname());
        inner.insert(QStringLiteral("giftname"), QStringLiteral("游艇"));
        // Room id 100000 to 109998.
        inner.insert(QStringLiteral("roomid"), 100000 + pick(9999));
        break;
    default: // contribution ranking
        inner.insert(QStringLiteral("rank"), 1 + pick(10));
        inner.insert(QStringLiteral("nickname"), nickname());
        break;
    }
    return wrapInner(message, inner);
}

} // namespace devserver
