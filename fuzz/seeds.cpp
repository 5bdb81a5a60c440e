// Writes the starting corpus of every fuzz target under DIR/<target>/: room
// and PK messages from the devserver's generators, relay lines as the relay
// stand-in encodes them, and a few replies, settings documents and ping
// outputs of the forms the program reads.
//
//   fuzz_seeds DIR [MESSAGES]     (default 300 room messages)
#include "pksocketserver.h"
#include "relayserver.h"
#include "roommessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

// The output folder from the first argument; each target gets a subfolder under it.
QString g_root;
// One counter for all targets, so file names are unique and follow the order of writing.
int g_written = 0;

void write(const QString &target, const QByteArray &bytes)
{
    const QString folder = g_root + QLatin1Char('/') + target;
    QDir().mkpath(folder);
    // The number is zero-padded to five digits: 7 gives "seed-00007"; from 100000 on the names are
    // simply wider.
    QFile file(QStringLiteral("%1/seed-%2").arg(folder).arg(g_written++, 5, 10, QLatin1Char('0')));
    // A file that cannot be opened is skipped without a message.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives the same bytes as compact; settings sections are stored as such strings inside the outer
// document.
QByteArray section(const QJsonObject &object)
{
    return compact(object);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Without DIR the program prints its usage and exits with 2.
    if (argc < 2) {
        QTextStream(stderr) << "usage: fuzz_seeds DIR [MESSAGES]\n";
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // At least 10 messages: "5" gives 10, and a non-number gives 0 from atoi and so 10 as well;
    // with no second argument it is 300.
    const int count = argc > 2 ? qMax(10, atoi(argv[2])) : 300;

    // Room messages: the demo stream, every command in each form, and a few
    // inputs with several texts (cut at zero bytes) and repeats.
    devserver::RoomMessageGenerator room(QStringLiteral("100001"), 7);
    // count stream messages plus 8 commands times 4, so 332 texts by default.
    QList<QByteArray> roomTexts;
    for (int i = 0; i < count; ++i)
        roomTexts << room.next().toUtf8();
    for (int cmd : {201, 601, 321, 332, 333, 300103, 501, 1901})
        for (int i = 0; i < 4; ++i)
            roomTexts << room.make(cmd).toUtf8();
    // Each room text goes to both targets that read room messages, 664 files by default.
    for (const QByteArray &text : roomTexts) {
        write(QStringLiteral("room_intake"), text);
        write(QStringLiteral("messageview"), text);
    }
    // Starts every 37th text; each seed joins four texts with zero bytes, the last repeating the
    // first, so the intake sees a repeat. With 332 texts that is 9 seeds, starting at 0, 37, ...,
    // 296.
    for (int i = 0; i + 3 < roomTexts.size(); i += 37)
        write(QStringLiteral("room_intake"),
              roomTexts.at(i) + '\0' + roomTexts.at(i + 1) + '\0' + roomTexts.at(i + 2) + '\0'
                      + roomTexts.at(i));

    // PK gifts in both forms.
    for (int i = 0; i < 40; ++i) {
        devserver::PkGift gift;
        gift.msgId = QStringLiteral("pk-%1").arg(i);
        gift.offset = QString::number(1000 + i);
        // Fields cycle through small ranges (gift id 1 to 9, count 1 to 5, two receivers), so the
        // 40 gifts differ in more than their ids.
        gift.giftId = 1 + i % 9;
        gift.giftName = i % 2 ? QStringLiteral("玫瑰") : QStringLiteral("跑车");
        gift.image = QStringLiteral("http://127.0.0.1:18095/gift/%1.png").arg(gift.giftId);
        gift.num = 1 + i % 5;
        gift.pvalue = 10 * i;
        gift.price = 5 * i;
        gift.time = 1765000000 + i;
        gift.senderName = QStringLiteral("观众%1").arg(i);
        gift.receiverName = i % 3 ? QStringLiteral("对面的主播") : QStringLiteral("隔壁的主播");
        gift.receiverId = 100101 + i % 2;
        gift.receiverKgId = 300101 + i % 2;
        // Odd i gives the nested form and even i the flat one, 20 gifts each.
        const auto form = i % 2 ? devserver::PkSocketServer::GiftForm::Nested
                                : devserver::PkSocketServer::GiftForm::Flat;
        const QByteArray text
                = devserver::PkSocketServer::giftMessage(QStringLiteral("100101"), gift, form)
                          .toUtf8();
        // Each gift seeds the PK intake and the message reader.
        write(QStringLiteral("pk_intake"), text);
        write(QStringLiteral("messageview"), text);
    }

    // Relay: the first byte is the number of cuts (none here).
    const QJsonArray users {QJsonObject {{"roomid", "100101"}}, QJsonObject {{"roomid", "100001"}}};
    const QList<QByteArray> relayLines {
            compact({{"opt", "quiet"}, {"data", 1}}),
            compact({{"opt", "quiet"}, {"data", 0}}),
            compact({{"opt", "broadroom"},
                     {"user", users},
                     {"time",
                      QJsonArray {QJsonObject {{"roomid", "100001"}, {"time", "20:01:00"}}}}}),
            compact({{"opt", "broadroom"},
                     {"user", users},
                     {"experience",
                      QJsonArray {QJsonObject {{"roomid", "100101"}, {"experience", 1200}}}}}),
            compact({{"opt", "broadroom"},
                     {"user", users},
                     {"quite", QJsonArray {QJsonObject {{"roomid", "100001"}, {"mute", 0}}}}}),
    };
    QByteArray all;
    for (const QByteArray &line : relayLines) {
        const QByteArray wire = devserver::RelayServer::encode(QString::fromUtf8(line));
        // A first byte of 0 means no cuts, so the reader gets the whole stream in one read, with a
        // newline here and without one in the next seed.
        write(QStringLiteral("relay"), '\0' + wire + '\n');
        write(QStringLiteral("relay"), '\0' + wire);
        // A first byte of 2 asks for two cuts at the next bytes, 7 and 13, so the stream (one
        // line, a newline, then the line again without one) arrives in reads of 7, 13 and the
        // rest.
        write(QStringLiteral("relay"), QByteArray("\x02\x07\x0d", 3) + wire + '\n' + wire);
        // Collects every line with its newline for one seed of all of them in a single uncut read.
        all += wire + '\n';
        // The same JSON, not encoded, also seeds the replies target.
        write(QStringLiteral("replies"), line);
    }
    write(QStringLiteral("relay"), '\0' + all);

    // Replies of the maker and the platform, in the forms the parsers read.
    const QList<QByteArray> replies {
            R"({"code":"1","msg":"ok","on":"1.0.0.1,1.0.0.0"})",
            R"({"code":"1","msg":"登录成功","data":{"mobile":"13800000000","token":"demo-maker-token-0001","roomid":"100001"}})",
            R"({"code":0,"data":{"fxUserInfo":{"userId":300001,"nickName":"演示主播","userLogo":"http://127.0.0.1:18095/a.png","richLevel":5}}})",
            R"({"code":0,"data":{"userId":"300001","rodivodId":"400001","roomId":"100001","nickName":"演示主播"}})",
            R"({"code":0,"data":{"publicMesg":"欢迎 123456"}})",
            R"({"code":"1","data":{"basic_config":"eyJSb2JvdFdpZGdldCI6Int9In0="}})",
            R"({"code":0,"data":[{"rodivodId":"400001","tagsId":3,"tagsName":"唱歌","tagsColor":"#ff0000"}]})",
            R"({"code":0,"data":{"addrs":[{"host":"127.0.0.1:18093"}],"soctoken":"abc"}})",
            R"({"status":"success","msg":"/tmp/speech.wav"})",
            R"({"code":10022,"msg":"offline"})",
            R"({"code":"1","data":3})",
            R"([{"count":"3","totalcoin":"1200","roomId":100001,"receiverName":"演示主播"}])",
            R"(callback({"code":0,"data":{"coinTotal":123456}}))",
            R"({"code":0,"data":[{"users":[{"userId":"100001"}]}]})",
            R"({"code":"1","msg":"ok","data":{"createuser":"100001","needPassword":1}})",
    };
    for (const QByteArray &reply : replies)
        write(QStringLiteral("replies"), reply);
    // The PK socket's address reply, read by the PK library.
    write(QStringLiteral("pk_intake"),
          R"({"code":0,"data":{"addrs":[{"host":"127.0.0.1:18094"}]}})");

    // Robot settings documents: each section a JSON text.
    const QJsonObject basic {{"checkBox_welcome", true},
                             {"lineEdit_welcome", "欢迎光临"},
                             {"comboBox_welcome_level", 1},
                             {"lineEdit_gift_value", 10},
                             {"welcome", QJsonObject {{"0", "欢迎"}}}};
    const QJsonObject monitor {{"keywords", QJsonArray {"滚", "骗子"}},
                               {"lineEdit_banchat", "3"},
                               {"checkBox_banchat", true}};
    const QJsonObject speech {{"list", QJsonArray {"关注主播", "点点关注"}}, {"interval", "5"}};
    const QJsonObject sound {
            {"common", QJsonArray {"e1"}},
            {"custom", QJsonArray {QJsonObject {{"src", "a.mp3"}, {"original_name", "掌声"}}}},
            {"hot_key",
             QJsonArray {QJsonObject {{"key_src", "a.mp3"}, {"key_list", QJsonArray {17, 49}}}}}};
    // A settings document whose four sections are each a compact JSON text stored as a string
    // value, written indented.
    write(QStringLiteral("settings"),
          QJsonDocument(QJsonObject {{"BasicRobot", QString::fromUtf8(section(basic))},
                                     {"SprayMonitor", QString::fromUtf8(section(monitor))},
                                     {"AutoSpeak", QString::fromUtf8(section(speech))},
                                     {"AnchorSoundEffect", QString::fromUtf8(section(sound))}})
                  .toJson(QJsonDocument::Indented));
    // A second settings document with a single section and one empty section.
    write(QStringLiteral("settings"),
          compact({{"AutoSpeak", QString::fromUtf8(section(speech))}, {"BasicRobot", ""}}));

    // Ping output of iputils and of the Chinese Windows ping.
    const QList<QByteArray> pings {
            "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
            "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.128 ms\n\n"
            "--- 127.0.0.1 ping statistics ---\n"
            "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n",
            "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n",
            "来自 127.0.0.1 的回复: 字节=32 时间=42ms TTL=64\n",
            "来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=64\n",
            "请求超时。\n",
    };
    for (const QByteArray &ping : pings)
        write(QStringLiteral("ping"), ping);

    // The count covers every file name used, including any whose file could not be opened.
    QTextStream(stdout) << g_written << " seeds under " << g_root << '\n';
    return 0;
}
