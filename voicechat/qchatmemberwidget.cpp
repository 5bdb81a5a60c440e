#include "qchatmemberwidget.h"

#include "qmiddledataclass.h"
#include "qtassisthelperclass.h"

#include <QStyle>
#include <QTimer>

QChatMemberWidget::QChatMemberWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    setEnabled(false);
    m_pMiddle = QMiddleDataClass::getInstance();
    initMemberWidget();
}

QChatMemberWidget::~QChatMemberWidget() = default;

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
    pushButton_voice->setProperty("style", QStringLiteral("on"));
    pushButton_voice->setToolTip(QStringLiteral("扬声器"));
    pushButton_mkf->setProperty("style", QStringLiteral("on"));
    pushButton_mkf->setToolTip(QStringLiteral("麦克风"));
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
    resetSeatState();
    m_memberId = memberId;
    // The member's nickname and pictures come with the platform look-up;
    // until then the seat names the member by id.
    label_name->setText(memberId);
    if (ownerFlag != 1)
        return;
    pushButton_close->show();
}

void QChatMemberWidget::clearChatUser()
{
    if (m_memberId.isEmpty())
        return;
    m_memberId.clear();
    resetSeatState();
    label_img->setDefault();
    label_level->hide();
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
    if (m_memberId.isEmpty() || m_memberId == ownMemberId())
        return QString();
    return m_memberId;
}

void QChatMemberWidget::on_pushButton_close_clicked()
{
    if (m_memberId.isEmpty() || m_memberId == ownMemberId())
        return;
    emit sigkickRoomMember(m_memberId);
    clearChatUser();
}

void QChatMemberWidget::on_pushButton_voice_clicked()
{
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

void QChatMemberWidget::setChatStartTime(const QString &time)
{
    if (m_startTime != time)
        m_startTime = time;
}

void QChatMemberWidget::setExperienceText(const QString &text)
{
    label_experience->setText(QtAssistHelperClass::getInstance()->formatThousands(text));
}

void QChatMemberWidget::setMuteState(int mute)
{
    m_adminMuted = (mute == 0);
    label_mute->setVisible(m_adminMuted);
    setButtonStyle(pushButton_mkf, mute != 0);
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
    if (m_memberId.isEmpty() || !m_coinChanged)
        return QJsonObject();
    m_coinChanged = false;
    return QJsonObject {{QStringLiteral("roomid"), m_memberId},
                        {QStringLiteral("experience"), m_coinDelta}};
}
