#pragma once

// The one format of an audio-room token: it names the room and the member the
// holder enters as. The chat-room service issues it; the audio room admits no
// other. "QNT1." followed by the base64url form of "<room>\n<member>".

#include <QByteArray>
#include <QString>

namespace quinlo_token {

inline QString make(const QString &room, const QString &member)
{
    const QByteArray body = (room + QLatin1Char('\n') + member).toUtf8();
    return QStringLiteral("QNT1.")
            + QString::fromLatin1(body.toBase64(QByteArray::Base64UrlEncoding
                                                | QByteArray::OmitTrailingEquals));
}

// False (and both outputs empty) for anything that is not such a token or
// names an empty room or member.
inline bool parse(const QString &token, QString &room, QString &member)
{
    room.clear();
    member.clear();
    if (!token.startsWith(QLatin1String("QNT1.")))
        return false;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            token.mid(5).toLatin1(),
            QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QString body = QString::fromUtf8(decoded.decoded);
    const int cut = body.indexOf(QLatin1Char('\n'));
    if (cut <= 0 || cut == body.size() - 1 || body.indexOf(QLatin1Char('\n'), cut + 1) >= 0)
        return false;
    room = body.left(cut);
    member = body.mid(cut + 1);
    return true;
}

} // namespace quinlo_token
