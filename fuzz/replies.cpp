// Reply texts through every reply parser: the program's (QJsonAssist: maker
// and platform replies, relay messages, speech results) and the libraries'
// reading of JSON from the network (the PK library's address reply is read in
// the PK target).
#include "fuzzkit.h"
#include "messageview.h"
#include "qjsonassist.h"

#include <QString>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzkit::init(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString reply = QString::fromUtf8(bytes);
    // The same parser instance serves every input of the run.
    QJsonAssist *const parser = QJsonAssist::getInstance();
    // Every result is added to sink and tested at the end, so each call's result is used.
    qint64 sink = 0;

    // These out parameters are shared across calls, and each call may overwrite what an earlier
    // one wrote.
    QString a, b, c, d;
    int n = 0;
    parser->parseAppVersion(reply, a);
    parser->parseLoginInfo(reply);
    parser->parseRodIvodUserInfo(reply);
    sink += parser->parseAnchorInfo(reply);
    sink += parser->parseCodeMsg(reply).msg.size();
    // The id matches the one in the replies seed "欢迎 123456", so the seeded input reaches the
    // match case.
    sink += parser->checkPublicMesg(reply, QStringLiteral("123456"));
    sink += parser->parseUserConfig(reply).size();
    sink += parser->parseStarTags(reply).size();
    sink += parser->parseMsg(reply).size() + parser->parseAccountMsg(reply).size();
    sink += parser->parseCode(reply);
    parser->parseSocketInfo(reply);
    parser->parseRobotConfig(reply, a, b, c, d);
    sink += parser->parseVoiceResult(reply).size();
    sink += parser->parseAnchorOnline(reply);
    sink += parser->parseProrotocolCount(reply);
    sink += parser->parseTreasureRank(reply).size();
    sink += parser->parseDataObject(reply).size();
    parser->parseRoomInfo(reply, a, b, c, d);
    sink += parser->parseCoinTotal(reply);
    // The id matches the userId 100001 in the seeded room-member reply.
    sink += parser->isRoomMember(reply, QStringLiteral("100001"));
    parser->parseChatRoomInfo(reply, a, b, c, n);
    sink += parser->parseDataString(reply).size() + parser->parseDataArray(reply).size();
    sink += parser->parseOpt(reply).size();
    parser->parseDataInt(reply, n);
    QJsonArray time, experience, quite;
    parser->parseRoomBroadcast(reply, time, experience, quite);
    sink += time.size() + experience.size() + quite.size();

    // Reads the raw bytes, not the UTF-8 decoded text the parsers above get, so invalid UTF-8
    // reaches this reader unchanged.
    sink += tessiva::jsonFromNetwork(bytes).isObject();
    return sink == -1 ? 1 : 0;
}
