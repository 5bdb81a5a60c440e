/*
 * One seat of the voice room: it shows the seated member and turns the seat's buttons and volume
 * slider into signals that the room carries out. Seating asks the platform for the member's room
 * information. That answer names the avatar and star-level icon, which are either shown from the
 * picture cache or queued and fetched one at a time. Every request is tagged with its kind and
 * with the seating counter, so a reply that outlives its seating can still fill the cache but
 * changes nothing on the seat. On the owner's client, a coin poll feeds samples that become a
 * one-shot gain for the relay.
 */
#include "qchatmemberwidget.h"

#include "picturefile.h"
#include "qchattimethread.h"
#include "qexperiencethread.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qtassisthelperclass.h"
#include "replybounds.h"
#include "replyflags.h"
#include "roomfetch.h"
#include "settings.h"
#include "sharedtables.h"
#include "textcodec.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QUrl>

namespace {
// Dynamic properties stored on each reply, so that SlotFinished can tell what was asked for, for
// which seating, and from which URL.
constexpr char kCodeProperty[] = "seatRequestCode";
constexpr char kSeatingProperty[] = "seatSeating";
constexpr char kUrlProperty[] = "seatPictureUrl";
} // namespace

QChatMemberWidget::QChatMemberWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    // The seat stays disabled while empty; setChatUser enables it and clearChatUser disables it
    // again.
    setEnabled(false);
    m_pMiddle = QMiddleDataClass::getInstance();
    m_manager = new QNetworkAccessManager(this);
    initMemberWidget();
}

QChatMemberWidget::~QChatMemberWidget()
{
    // The clock and the coin poll are created without a parent, so the seat deletes them itself.
    delete m_coinPoll;
    m_coinPoll = nullptr;
    delete m_clock;
    m_clock = nullptr;
}

void QChatMemberWidget::initMemberWidget()
{
    connect(horizontalSlider, &QSlider::valueChanged, this,
            &QChatMemberWidget::SlotUserVoiceValueChanged);
    connect(horizontalSlider, &QSlider::sliderPressed, this, &QChatMemberWidget::SlotSliderPressed);
    connect(horizontalSlider, &QSlider::sliderReleased, this,
            &QChatMemberWidget::SlotSliderReleased);
    pushButton_close->hide();
    label_level->hide();
    label_mute->hide();
    label_time->setText(QStringLiteral("00:00:00"));
    label_img->setDefault();
    // One clock serves the seat for its whole life; clearChatUser only clears its start time.
    m_clock = new QChatTimeThread();
    connect(m_clock, &QChatTimeThread::sigShowChatTime, this, &QChatMemberWidget::SlotShowChatTime);
    pushButton_voice->setProperty("style", QStringLiteral("on"));
    pushButton_voice->setToolTip(QStringLiteral("扬声器"));
    pushButton_mkf->setProperty("style", QStringLiteral("on"));
    pushButton_mkf->setToolTip(QStringLiteral("麦克风"));
    // A single timer guards both buttons: pressing either restarts it, and its timeout re-enables
    // both.
    m_buttonTimer = new QTimer(this);
    m_buttonTimer->setObjectName(QStringLiteral("buttonTimer"));
    connect(m_buttonTimer, &QTimer::timeout, this, &QChatMemberWidget::SlotButtonTimerEvent);
}

QString QChatMemberWidget::ownMemberId() const
{
    return m_pMiddle->getLoginInfo().roomid;
}

void QChatMemberWidget::setButtonStyle(QWidget *button, bool on)
{
    button->setProperty("style", on ? QStringLiteral("on") : QStringLiteral("off"));
    // The style sheet selects on the "style" property, so the button must be repolished before the
    // change shows.
    style()->unpolish(button);
    style()->polish(button);
    button->update();
}

void QChatMemberWidget::lockButton(QWidget *button)
{
    button->setEnabled(false);
    m_buttonTimer->start(kButtonLockMs);
}

void QChatMemberWidget::setChatUser(const QString &memberId, const int &ownerFlag)
{
    if (memberId.isEmpty())
        return;
    setEnabled(true);
    // Resetting sets the request code to NoRequest; it is set to RoomInfo right after and before
    // the request goes out.
    resetSeatState();
    // Bumps the seating counter before the new request is tagged, so every reply of the previous
    // member is already stale.
    beginSeating();
    // Another member: the pictures of the one before must not stay.
    if (memberId != m_memberId)
        showNoPictures();
    m_memberId = memberId;
    // The member's nickname and pictures come with the platform look-up;
    // until then the seat names the member by id.
    label_name->setText(memberId);
    // The poll learns the new member's platform user id from the room
    // information; until then it must not sample the previous member.
    if (m_coinPoll)
        m_coinPoll->setUserId(QString());
    m_requestCode = RoomInfo;
    requestRoomInfo();
    if (ownerFlag != 1)
        return;
    // The start time is only set while empty, and only clearChatUser empties it, so seating the
    // same member again keeps the first time.
    if (m_startTime.isEmpty())
        m_startTime = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    pushButton_close->show();
    // The poll is created on the first owner seating and kept until destruction; later seatings
    // only give it a new user id.
    if (!m_coinPoll) {
        m_coinPoll = new QExperienceThread();
        connect(m_coinPoll, &QExperienceThread::sigUserExperience, this,
                &QChatMemberWidget::SlotUserExperience);
        m_coinPoll->start();
    }
}

void QChatMemberWidget::beginSeating()
{
    // Replies carry the counter value of their seating; any reply whose value no longer matches
    // counts as stale in SlotFinished.
    ++m_seating;
    m_downloadQueue.clear();
    // A picture of the earlier seating may still be on its way; it no longer
    // holds up the pictures of this one.
    m_download = nullptr;
}

void QChatMemberWidget::clearChatUser()
{
    if (m_memberId.isEmpty())
        return;
    m_memberId.clear();
    m_startTime.clear();
    resetSeatState();
    beginSeating();
    if (m_coinPoll)
        m_coinPoll->setUserId(QString());
    m_clock->clearStartTime();
    // The seating counter is bumped before the pictures are dropped, so a picture still on its way
    // cannot bring them back.
    showNoPictures();
    label_name->setText(QStringLiteral("无"));
    label_experience->setText(QStringLiteral("0"));
    label_time->setText(QStringLiteral("00:00:00"));
    horizontalSlider->setValue(horizontalSlider->maximum());
    setEnabled(false);
}

void QChatMemberWidget::resetSeatState()
{
    pushButton_close->hide();
    m_playbackOff = false;
    m_sliderPressed = false;
    m_firstCoinSample = 0;
    m_coinDelta = 0;
    m_requestCode = NoRequest;
    // A new member starts with its microphone on and unmuted.
    m_microphoneOff = false;
    m_adminMuted = false;
    label_mute->hide();
    setButtonStyle(pushButton_mkf, true);
    setButtonStyle(pushButton_voice, true);
}

void QChatMemberWidget::hideCloseButton()
{
    pushButton_close->hide();
}

bool QChatMemberWidget::isSeatEmpty() const
{
    return m_memberId.isEmpty();
}

bool QChatMemberWidget::isChatUser(const QString &id) const
{
    return m_memberId == id;
}

QString QChatMemberWidget::getOtherUserId() const
{
    // The own seat counts as "no other user", like an empty seat.
    if (m_memberId.isEmpty() || m_memberId == ownMemberId())
        return QString();
    return m_memberId;
}

void QChatMemberWidget::on_pushButton_close_clicked()
{
    if (m_memberId.isEmpty() || m_memberId == ownMemberId())
        return;
    // The room is told first, then the seat empties itself without waiting for the room.
    emit sigkickRoomMember(m_memberId);
    clearChatUser();
}

void QChatMemberWidget::on_pushButton_voice_clicked()
{
    // Playback can only be switched for other members; on the own seat the press just locks the
    // button.
    if (!m_memberId.isEmpty() && m_memberId != ownMemberId()) {
        m_playbackOff = !m_playbackOff;
        setButtonStyle(pushButton_voice, !m_playbackOff);
        emit sigChatUserYsq(m_memberId, m_playbackOff);
    }
    lockButton(pushButton_voice);
}

void QChatMemberWidget::on_pushButton_mkf_clicked()
{
    if (!m_memberId.isEmpty()) {
        // On the own seat, kind 1 switches the local microphone, but not while the owner has muted
        // it. For another member, kind 0 asks the room and leaves the button look unchanged.
        if (m_memberId == ownMemberId()) {
            if (!m_adminMuted) {
                m_microphoneOff = !m_microphoneOff;
                emit sigChatUserMkf(m_memberId, m_microphoneOff, 1);
                setButtonStyle(pushButton_mkf, !m_microphoneOff);
            }
        } else {
            m_microphoneOff = !m_microphoneOff;
            emit sigChatUserMkf(m_memberId, m_microphoneOff, 0);
        }
    }
    lockButton(pushButton_mkf);
}

void QChatMemberWidget::SlotButtonTimerEvent()
{
    m_buttonTimer->stop();
    pushButton_voice->setEnabled(true);
    pushButton_mkf->setEnabled(true);
}

void QChatMemberWidget::SlotUserVoiceValueChanged(int value)
{
    // While the slider is dragged, intermediate values are dropped; SlotSliderReleased sends the
    // final value once.
    if (!m_memberId.isEmpty() && !m_sliderPressed)
        emit sigUserVoiceNumber(m_memberId, value);
}

void QChatMemberWidget::SlotSliderPressed()
{
    m_sliderPressed = true;
}

void QChatMemberWidget::SlotSliderReleased()
{
    m_sliderPressed = false;
    if (!m_memberId.isEmpty())
        emit sigUserVoiceNumber(m_memberId, horizontalSlider->value());
}

void QChatMemberWidget::SlotShowChatTime(const QString &time)
{
    label_time->setText(time);
}

void QChatMemberWidget::setChatStartTime(const QString &time)
{
    if (time.isEmpty())
        return;
    m_startTime = time;
    // The clock keeps the first time it was given until the seat is cleared.
    m_clock->setStartTime(m_startTime);
}

void QChatMemberWidget::SlotUserExperience(const qlonglong &coinTotal)
{
    if (m_memberId.isEmpty())
        return;
    // A first total of 0 is not kept as a base, so the next sample becomes the base instead.
    if (m_firstCoinSample == 0) {
        m_firstCoinSample = coinTotal;
        return;
    }
    // The difference is cut to its low 32 bits as a signed number. Example: a base of 1000 and a
    // sample of 1250 give 250, which is stored and marked. A second 1250 repeats 250 and is
    // ignored, and a sample of 900 gives -100 and is ignored.
    const auto gain = qint32(quint32(quint64(coinTotal - m_firstCoinSample)));
    if (gain <= 0 || gain == m_coinDelta)
        return;
    m_coinDelta = gain;
    m_coinChanged = true;
}

// ---------------------------------------------------------------- requests

QString QChatMemberWidget::roomInfoUrl(const QString &memberId)
{
    // The member id is escaped by urlValue before it is appended as the last path part.
    return tessiva::Settings::platformService()
            + QStringLiteral("/VServices/RoomService.RoomService.roomInfo/")
            + tessiva::urlValue(memberId);
}

int QChatMemberWidget::pendingRequests() const
{
    int n = 0;
    // Replies stay children of the manager until deleteLater removes them; only those still
    // running are counted.
    for (const QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>()) {
        if (reply->isRunning())
            ++n;
    }
    return n;
}

void QChatMemberWidget::requestRoomInfo()
{
    QNetworkReply *reply
            = tessiva::timedGet(m_manager, QUrl(roomInfoUrl(m_memberId)), tessiva::ReplyKind::Json);
    reply->setProperty(kCodeProperty, int(RoomInfo));
    reply->setProperty(kSeatingProperty, m_seating);
    connect(reply, &QNetworkReply::finished, this, &QChatMemberWidget::SlotFinished);
}

void QChatMemberWidget::SlotFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // The reply is deleted later, so its properties and data can still be read below.
    reply->deleteLater();
    if (reply == m_download)
        m_download = nullptr;
    const int code = reply->property(kCodeProperty).toInt();
    const QString url = reply->property(kUrlProperty).toString();
    // A reply counts as current only if the seat is occupied and the reply carries the present
    // seating counter.
    const bool current
            = !m_memberId.isEmpty() && reply->property(kSeatingProperty).toULongLong() == m_seating;
    QString userId, logoUrl, iconUrl, nickName;
    bool roomInfo = false;
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray bytes = reply->readAll();
        switch (code) {
        case RoomInfo:
            // A stale room-information reply is dropped completely: no name, poll id or pictures
            // from it.
            if (!current)
                break;
            roomInfo = true;
            QJsonAssist::getInstance()->parseRoomInfo(
                    tessiva::fromDeclaredCharset(reply->rawHeader("Content-Type"), bytes), userId,
                    logoUrl, iconUrl, nickName);
            if (!userId.isEmpty() && m_coinPoll)
                m_coinPoll->setUserId(userId);
            label_name->setText(nickName);
            break;
        case UserLogo:
            showUserLogo(url, bytes, current);
            break;
        case StarIcon:
            showStarIcon(url, bytes, current);
            break;
        default:
            break;
        }
    }
    reply->close();
    // Pictures are only looked up when the room information names both an avatar and an icon.
    if (roomInfo && !logoUrl.isEmpty() && !iconUrl.isEmpty())
        setUserImages(logoUrl, iconUrl);
    // Called after every reply, including failed and stale ones, so the queue never stalls on a
    // finished download.
    startNextDownload();
}

// ---------------------------------------------------------------- pictures

void QChatMemberWidget::setUserImages(const QString &logoUrl, const QString &iconUrl)
{
    // A cached file is shown at once; otherwise only a web address is queued. The queue is keyed
    // by request code, so UserLogo (2) is fetched before StarIcon (3), and a second URL of the
    // same kind replaces the first.
    const QString logoPath = tessiva::roomPictureCachePath(tessiva::UserLogoImgDir, logoUrl);
    if (!logoPath.isEmpty() && QFileInfo(logoPath).isFile())
        showUserLogoFile(logoPath);
    else if (!logoPath.isEmpty() && tessiva::isWebAddress(logoUrl))
        m_downloadQueue.insert(UserLogo, logoUrl);

    if (iconUrl.isEmpty())
        return;
    const QString iconPath = tessiva::roomPictureCachePath(tessiva::StarIconImgDir, iconUrl);
    if (!iconPath.isEmpty() && QFileInfo(iconPath).isFile())
        showStarIconFile(iconPath);
    else if (!iconPath.isEmpty() && tessiva::isWebAddress(iconUrl))
        m_downloadQueue.insert(StarIcon, iconUrl);
}

void QChatMemberWidget::startNextDownload()
{
    // Only one picture download runs at a time; the next one starts from SlotFinished.
    if (m_download || m_downloadQueue.isEmpty())
        return;
    const int code = m_downloadQueue.firstKey();
    const QString url = m_downloadQueue.take(code);
    // Records the request last started, readable through requestCode.
    m_requestCode = code;
    QNetworkReply *reply = tessiva::timedGet(m_manager, QUrl(url, QUrl::TolerantMode),
                                             tessiva::ReplyKind::Picture);
    reply->setProperty(kCodeProperty, code);
    reply->setProperty(kSeatingProperty, m_seating);
    reply->setProperty(kUrlProperty, url);
    m_download = reply;
    connect(reply, &QNetworkReply::finished, this, &QChatMemberWidget::SlotFinished);
}

void QChatMemberWidget::showUserLogo(const QString &url, const QByteArray &bytes, bool current)
{
    // A picture goes into the cache whoever asked for it; the seat shows it
    // only for the member it was fetched for.
    const QString path = tessiva::roomPictureCachePath(tessiva::UserLogoImgDir, url);
    // The picture is written even when stale, and shown only when it was written and still belongs
    // to this seating.
    if (tessiva::writePicture(path, bytes) && current)
        showUserLogoFile(path);
}

void QChatMemberWidget::showStarIcon(const QString &url, const QByteArray &bytes, bool current)
{
    const QString path = tessiva::roomPictureCachePath(tessiva::StarIconImgDir, url);
    if (tessiva::writePicture(path, bytes) && current)
        showStarIconFile(path);
}

void QChatMemberWidget::showNoPictures()
{
    label_img->setDefault();
    m_shownUserLogo.clear();
    label_level->hide();
    label_level->clear();
    m_shownStarIcon.clear();
}

void QChatMemberWidget::showUserLogoFile(const QString &path)
{
    label_img->setImage(path, 1);
    m_shownUserLogo = path;
}

void QChatMemberWidget::showStarIconFile(const QString &path)
{
    // The level icon keeps its own shape, cached or just fetched.
    label_level->setImage(path, 2);
    label_level->show();
    m_shownStarIcon = path;
}

void QChatMemberWidget::setExperienceText(const QString &text)
{
    label_experience->setText(QtAssistHelperClass::getInstance()->formatThousands(text));
}

void QChatMemberWidget::setMuteState(int mute)
{
    // 0 means muted by the owner. The microphone button shows off while muted, and m_microphoneOff
    // is left as it was.
    m_adminMuted = (mute == 0);
    label_mute->setVisible(m_adminMuted);
    setButtonStyle(pushButton_mkf, mute != 0);
    // On the own seat the room is asked to switch the local microphone to match; other seats only
    // change what they show.
    if (!m_memberId.isEmpty() && m_memberId == ownMemberId())
        emit sigChatUserMkf(m_memberId, m_adminMuted, 1);
}

QJsonObject QChatMemberWidget::getRoomIdJson() const
{
    if (m_memberId.isEmpty())
        return QJsonObject();
    return QJsonObject {{QStringLiteral("roomid"), m_memberId}};
}

QJsonObject QChatMemberWidget::getTimeJson() const
{
    // Without a start time there is nothing to report, so the seat is left out of the time array.
    if (m_memberId.isEmpty() || m_startTime.isEmpty())
        return QJsonObject();
    return QJsonObject {{QStringLiteral("roomid"), m_memberId},
                        {QStringLiteral("time"), m_startTime}};
}

QJsonObject QChatMemberWidget::getMuteJson() const
{
    if (m_memberId.isEmpty() || !m_adminMuted)
        return QJsonObject();
    return QJsonObject {{QStringLiteral("roomid"), m_memberId}, {QStringLiteral("mute"), 0}};
}

QJsonObject QChatMemberWidget::getExperienceJson()
{
    // The change mark is cleared when the gain is read, so each gain is broadcast once until
    // SlotUserExperience finds a different one.
    if (m_memberId.isEmpty() || !m_coinChanged)
        return QJsonObject();
    m_coinChanged = false;
    return QJsonObject {{QStringLiteral("roomid"), m_memberId},
                        {QStringLiteral("experience"), m_coinDelta}};
}
