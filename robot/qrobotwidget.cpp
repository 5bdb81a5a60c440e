#include "qrobotwidget.h"

#include "brennick.h"
#include "pageintro.h"
#include "qjsonassist.h"

#include <QJsonDocument>
#include <QJsonObject>

QRobotWidget::QRobotWidget(QWidget *parent) : QWidget(parent)
{
    m_pBrennick = Brennick::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    setWindowTitle(QStringLiteral("QRobotWidget"));
    tessiva::buildPageIntro(
            this, QStringLiteral("场控机器人"),
            QStringLiteral("进场欢迎、礼物答谢、公告播报、喷子监控、自动发言与主播音效，"
                           "开启后机器人在直播间里替主播招呼观众。"));
}

QRobotWidget::~QRobotWidget() = default;

void QRobotWidget::setRodIvodCookie(const QString &cookie)
{
    m_strCookie = cookie;
}

void QRobotWidget::setRodIvodId(const QString &id)
{
    m_strRodIvodId = id;
}

void QRobotWidget::setRoomId(const QString &roomId)
{
    m_strRoomId = roomId;
}

void QRobotWidget::logoutRodIvodSystem()
{
    m_bRunning = false;
    m_strRodIvodId.clear();
    m_strCookie.clear();
    m_pBrennick->closeSslEchoClient();
}

void QRobotWidget::setRobotConfig(const QString &text)
{
    QString basic, spray, autoSpeak, soundEffect;
    m_pJsonAssist->parseRobotConfig(text, basic, spray, autoSpeak, soundEffect);
    if (!basic.isEmpty())
        m_strBasicConfig = basic;
    if (!spray.isEmpty())
        m_strSprayConfig = spray;
    if (!autoSpeak.isEmpty())
        m_strAutoSpeakConfig = autoSpeak;
    if (!soundEffect.isEmpty())
        m_strSoundEffectConfig = soundEffect;
}

QString QRobotWidget::getRobotConfig() const
{
    QJsonObject document;
    document.insert(QStringLiteral("BasicRobot"), m_strBasicConfig);
    document.insert(QStringLiteral("SprayMonitor"), m_strSprayConfig);
    document.insert(QStringLiteral("AutoSpeak"), m_strAutoSpeakConfig);
    document.insert(QStringLiteral("AnchorSoundEffect"), m_strSoundEffectConfig);
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
}
