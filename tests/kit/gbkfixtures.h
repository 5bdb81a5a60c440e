#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Texts with their GBK bytes, for checking every "local 8-bit" conversion.
namespace testkit::gbk {

struct Fixture
{
    const char *name;
    QString text;
    QByteArray bytes;
};

inline QList<Fixture> fixtures()
{
    return {
            {"ascii", QStringLiteral("main run"), QByteArray("main run")},
            {"chinese", QStringLiteral("中文主播"), QByteArray::fromHex("d6d0cec4d6f7b2a5")},
            {"mixed", QStringLiteral("欢迎 abc 进入直播间"),
             QByteArray::fromHex("bbb6d3ad2061626320bdf8c8ebd6b1b2a5bce4")},
            {"rich level", QStringLiteral("平民"), QByteArray::fromHex("c6bdc3f1")},
    };
}

// Eight Chinese characters: exactly sixteen GBK bytes.
inline QString sixteenByteText()
{
    return QStringLiteral("感谢送的礼物谢谢");
}

} // namespace testkit::gbk
