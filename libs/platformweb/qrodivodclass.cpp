/*
 * Sends the platform's flag requests and its mute and kick calls, and files each flag reply's text
 * for callers that poll by flag. startFlagRequest marks the flag pending with an empty text, gives
 * it a new serial and registers the reply with m_awaited; SlotFinished takes the flag back, files
 * the error text, body text or empty-reply text under it, and for anchor information also reads
 * the user, rodivod and room ids. Those ids and the cookie kept by get_info_from_url feed later
 * calls: star tags use the rodivod id, room management uses the user and room ids, and cookie
 * requests send the cookie.
 */
#include "qrodivodclass.h"

#include "replyflags.h"

#include "logline.h"
#include "messageview.h"
#include "replybounds.h"
#include "settings.h"
#include "textcodec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace hollisfer {

namespace {

// Mute and kick last this many seconds.
constexpr int kRoomManageSeconds = 300;

} // namespace

const char QRodIvodClass::kErrorResult[] = "_error_result_";
const char QRodIvodClass::kEmptyReplyText[] = "The server sent an empty reply";

QRodIvodClass *QRodIvodClass::instance()
{
    static QRodIvodClass *const client = new QRodIvodClass();
    return client;
}

QRodIvodClass::QRodIvodClass(QObject *parent)
    : QObject(parent), m_pManager(new QNetworkAccessManager(this)), m_currentFlag(RodIvodIdle)
{ }

QString QRodIvodClass::GetWebResultByFlag(int flag) const
{
    // A flag never requested reads as the error mark, one requested but not yet answered as the
    // empty text.
    const auto it = m_results.constFind(flag);
    if (it == m_results.cend())
        return QString::fromLatin1(kErrorResult);
    return it.value();
}

qint64 QRodIvodClass::GetWebSerialByFlag(int flag) const
{
    // 0 for a flag never requested; real serials start at 1.
    return m_serials.value(flag, 0);
}

void QRodIvodClass::setWebResultByFlagNull(int flag)
{
    m_results.insert(flag, QString());
}

// The cookie is kept and sent with every later cookie request, not only this one.
void QRodIvodClass::get_info_from_url(const QString &cookie)
{
    m_cookie = cookie;
    startFlagRequest(RodIvodCurrentUser,
                     tessiva::Settings::platformWeb()
                             + QStringLiteral("/biz/UserPlat/UserService/UserService/"
                                              "getCurrentUserInfoV2"),
                     true);
}

void QRodIvodClass::check_room_id_exist(const QString &roomId)
{
    startFlagRequest(RodIvodRoomCheck,
                     tessiva::Settings::platformService()
                             + QStringLiteral("/VServices/RoomService.RoomService.roomInfo/")
                             + tessiva::urlValue(roomId),
                     false);
}

void QRodIvodClass::GetSocketInfo(const QString &roomId)
{
    // The seconds clock fills the "_" parameter; qMax turns a clock before the epoch into 0 rather
    // than a number that would wrap in quint64.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    startFlagRequest(RodIvodSocketAddress,
                     tessiva::Settings::socketScheduler()
                             + QStringLiteral("/socket_scheduler/pc/v2/address.jsonp?_p=0&_v=7.0.0"
                                              "&pv=20171111&rid=%1&cid=100&at=101&_=%2")
                                       .arg(tessiva::urlValue(roomId))
                                       .arg(quint64(qMax<qint64>(now, 0))),
                     true);
}

void QRodIvodClass::setAnchorInfo(const QString &roomId)
{
    startFlagRequest(RodIvodAnchorInfo,
                     tessiva::Settings::platformService()
                             + QStringLiteral("/VServices/RoomService.RoomService.roomInfo/")
                             + tessiva::urlValue(roomId),
                     false);
}

void QRodIvodClass::SetAnchor_StarsTag()
{
    // Uses the rodivod id read from the latest anchor-information reply; it is empty until one has
    // been read.
    startFlagRequest(
            RodIvodStarTags,
            tessiva::Settings::platformService()
                    + QStringLiteral(
                            "/VServices/StarTagsService.StarTagsService.getStarUserTagsList/")
                    + tessiva::urlValue(m_rodivodId),
            false);
}

void QRodIvodClass::send_bind_room_request(const QString &roomId)
{
    startFlagRequest(RodIvodBindRoom,
                     tessiva::Settings::platformService()
                             + QStringLiteral("/VServices/RoomService.RoomService.getInfo/")
                             + tessiva::urlValue(roomId),
                     false);
}

void QRodIvodClass::isRoomLinkMic_request(const QString &roomId)
{
    startFlagRequest(RodIvodLinkMic,
                     tessiva::Settings::platformService()
                             + QStringLiteral("/miclink/isRoomLinkMic.jsonp?roomId=")
                             + tessiva::urlValue(roomId),
                     false);
}

void QRodIvodClass::banChat_user(const QString &a, const QString &b, const QString &c)
{
    Q_UNUSED(a)
    sendRoomManage(QStringLiteral("/UServices/RoomService/RoomManageService/banChat"), b, c);
}

void QRodIvodClass::kickoff_user(const QString &a, const QString &b, const QString &c)
{
    Q_UNUSED(a)
    sendRoomManage(QStringLiteral("/UServices/RoomService/RoomManageService/kickOut"), b, c);
}

QByteArray QRodIvodClass::roomManageArgs(const QString &targetId, const QString &nickname) const
{
    // For example ["u1","t9","r5",300,"nick"], with the user and room ids from the latest
    // anchor-information reply.
    const QJsonArray args {m_userId, targetId, m_roomId, kRoomManageSeconds, nickname};
    return QJsonDocument(args).toJson(QJsonDocument::Compact);
}

qint32 QRodIvodClass::roomManageStamp(qint64 msecsSinceEpoch)
{
    // Keeps the low 32 bits and reads them as signed: 4294967301 gives 5, and 2147483648 gives
    // -2147483648.
    return qint32(quint32(quint64(msecsSinceEpoch)));
}

void QRodIvodClass::sendRoomManage(const QString &path, const QString &targetId,
                                   const QString &nickname)
{
    const qint32 stamp = roomManageStamp(QDateTime::currentMSecsSinceEpoch());
    QUrl url(tessiva::Settings::platformService() + path, QUrl::TolerantMode);
    // The whole JSON text is percent-encoded as one value, and StrictMode sets the query exactly
    // as built.
    const QByteArray query = "args="
            + QUrl::toPercentEncoding(QString::fromUtf8(roomManageArgs(targetId, nickname)))
            + "&_=" + QByteArray::number(stamp);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    // Room-management calls send the kept cookie.
    QNetworkReply *reply = get(url, true);
    // No flag: the reply is read and dropped.
    connect(reply, &QNetworkReply::finished, this, &QRodIvodClass::SlotFinished);
}

QNetworkReply *QRodIvodClass::get(const QUrl &url, bool withCookie)
{
    QNetworkRequest request(url);
    // The platform's own Set-Cookie replies must neither replace the kept
    // cookie nor add one to a request that carries none.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (withCookie) {
        // A cookie never carries line breaks; dropping them keeps it one header.
        QString cookie = m_cookie;
        cookie.remove(QLatin1Char('\r'));
        cookie.remove(QLatin1Char('\n'));
        QByteArray value = tessiva::toLocal8Bit(cookie);
        if (value.isNull())
            value = QByteArray(""); // sent, with an empty value
        request.setRawHeader("Cookie", value);
    }
    return TESSIVA_BOUNDED_GET(m_pManager, request, tessiva::ReplyKind::Json, "QRodIvodClass::get");
}

void QRodIvodClass::startFlagRequest(int flag, const QString &url, bool withCookie)
{
    // The latest flag started; SlotFinished clears it only when the finishing flag is still this
    // one.
    m_currentFlag = flag;
    // The empty text and the new serial are set before the request goes out, so a caller polling
    // right after sees pending with this request's serial.
    m_results.insert(flag, QString());
    m_serials.insert(flag, ++m_lastSerial);

    QNetworkReply *reply = get(QUrl(url, QUrl::TolerantMode), withCookie);
    // Registered before connecting; a later request of the same flag takes over, and the earlier
    // reply is then not filed.
    m_awaited.await(flag, reply);
    connect(reply, &QNetworkReply::finished, this, &QRodIvodClass::SlotFinished);
}

void QRodIvodClass::SlotFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // Called without a reply as sender, the handler only marks the class idle.
    if (!reply) {
        m_currentFlag = RodIvodIdle;
        return;
    }
    reply->deleteLater();

    // Room management carries no flag, and a reply that a later request of
    // its flag has overtaken is not filed either.
    int flag = RodIvodIdle;
    if (!m_awaited.take(reply, &flag))
        return;

    QString text;
    if (reply->error() != QNetworkReply::NoError) {
        text = reply->errorString();
    } else {
        // The body is always decoded as local 8-bit here, with no look at the reply's charset.
        text = tessiva::fromLocal8Bit(reply->readAll());
        if (text.isEmpty()) {
            // The empty text means "pending" to the callers that poll the
            // flag: a finished request reads as failed instead.
            text = QString::fromLatin1(kEmptyReplyText);
        } else if (flag == RodIvodAnchorInfo) {
            readAnchorIds(text);
        }
    }
    // An error text is filed like a body, so a polling caller sees it as finished, not pending.
    m_results.insert(flag, text);
    // Starting 1004 and then 1005 and finishing 1004 leaves the current flag at 1005.
    if (m_currentFlag == flag)
        m_currentFlag = RodIvodIdle;
}

void QRodIvodClass::readAnchorIds(const QString &text)
{
    // A reply that repeats a key never reaches QJsonDocument, which would
    // lose memory on it.
    bool refused = false;
    const QJsonDocument doc = tessiva::jsonFromNetwork(text.toUtf8(), &refused);
    if (refused) {
        TESSIVA_WARN("QRodIvodClass::readAnchorIds",
                     "anchor information reply repeats a key; its ids are not taken");
        return;
    }
    // A reply that is not an object, or lacks data or data.userId, leaves the ids from before
    // unchanged.
    if (doc.isNull() || !doc.isObject())
        return;
    const QJsonObject object = doc.object();
    if (!object.contains(QStringLiteral("data")))
        return;
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    if (!data.contains(QStringLiteral("userId")))
        return;
    m_userId = data.value(QStringLiteral("userId")).toString();
    // Read even when absent: a missing rodivodId or roomId becomes the empty string.
    m_rodivodId = data.value(QStringLiteral("rodivodId")).toString();
    m_roomId = data.value(QStringLiteral("roomId")).toString();
}

} // namespace hollisfer
