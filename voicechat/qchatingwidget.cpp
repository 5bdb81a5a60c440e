#include "qchatingwidget.h"

#include <QAudioDeviceInfo>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QStringList deviceNames(QAudio::Mode mode)
{
    QStringList names;
    for (const QAudioDeviceInfo &d : QAudioDeviceInfo::availableDevices(mode)) {
        if (!d.deviceName().isEmpty() && !names.contains(d.deviceName()))
            names << d.deviceName();
    }
    return names;
}

} // namespace

QChatingWidget::QChatingWidget(QWidget *parent)
    : QWidget(parent),
      m_title(new QLabel(this)),
      m_state(new QLabel(this)),
      m_enterTimer(new QTimer(this)),
      m_stage(QStringLiteral(":/chat/Resources/chat/room_banner.png")),
      m_recordingDevices(deviceNames(QAudio::AudioInput)),
      m_playoutDevices(deviceNames(QAudio::AudioOutput))
{
    m_title->setObjectName(QStringLiteral("label_room_title"));
    m_title->setStyleSheet(QStringLiteral(
            "background: transparent; color: #f2f2f2; font-size: 20px; font-weight: bold;"));
    m_title->setAlignment(Qt::AlignCenter);
    m_state->setObjectName(QStringLiteral("label_room_state"));
    m_state->setStyleSheet(
            QStringLiteral("background: transparent; color: #9aa0b8; font-size: 13px;"));
    m_state->setAlignment(Qt::AlignCenter);
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(m_title);
    column->addWidget(m_state);
    column->addStretch();

    m_enterTimer->setSingleShot(true);
    m_enterTimer->setInterval(kEnterRoomMs);
    connect(m_enterTimer, &QTimer::timeout, this, &QChatingWidget::SlotRoomEntered);
    showState();
}

QChatingWidget::~QChatingWidget() = default;

void QChatingWidget::setRoom(const QString &room, const QString &token)
{
    m_room = room;
    m_token = token;
    m_entered = false;
    if (m_enterAutomatically)
        m_enterTimer->start();
    showState();
}

void QChatingWidget::SlotRoomEntered()
{
    m_enterTimer->stop();
    if (m_room.isEmpty() || m_entered)
        return;
    m_entered = true;
    showState();
    emit sigShowChatWidget();
}

void QChatingWidget::leaveRoom()
{
    m_enterTimer->stop();
    m_room.clear();
    m_token.clear();
    m_entered = false;
    showState();
}

void QChatingWidget::setDeviceLists(const QStringList &recording, const QStringList &playout)
{
    m_recordingDevices = recording;
    m_playoutDevices = playout;
}

void QChatingWidget::loadAudioDevices()
{
    for (const QString &name : qAsConst(m_recordingDevices))
        emit sigAddDevice_mkf(name);
    for (const QString &name : qAsConst(m_playoutDevices))
        emit sigAddDevice_ysq(name);
}

void QChatingWidget::selectRecordingDevice(int index)
{
    if (index >= 0 && index < m_recordingDevices.size())
        m_recording = index;
    showState();
}

void QChatingWidget::selectPlayoutDevice(int index)
{
    if (index >= 0 && index < m_playoutDevices.size())
        m_playout = index;
    showState();
}

void QChatingWidget::showState()
{
    if (m_room.isEmpty()) {
        m_title->setText(QStringLiteral("语音房间"));
        m_state->setText(QStringLiteral("尚未进入房间"));
        return;
    }
    m_title->setText(QStringLiteral("语音房间 %1").arg(m_room));
    if (!m_entered) {
        m_state->setText(QStringLiteral("正在进入房间…"));
        return;
    }
    const QString mic
            = m_recording >= 0 ? m_recordingDevices.at(m_recording) : QStringLiteral("未选择");
    m_state->setText(QStringLiteral("已进入房间 · 麦克风：%1").arg(mic));
}

void QChatingWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), m_stage);
}
