/*
 * The first window of the program; it checks the running version against the server's list of
 * released versions. The constructor starts a check: the tip reads "checking", the button is
 * disabled, the timer starts and the request goes out. SlotTimerEvent polls the reply while the
 * mode is Checking. It then moves to Current, which hides this window and shows the login window;
 * to UpdateNeeded; or to NetworkError. The one button's meaning follows the mode: retry after an
 * error, open the download page when an update is needed, nothing otherwise.
 */
#include "qappversionwidget.h"

#include "brennick.h"
#include "qjsonassist.h"
#include "qloginwidget.h"
#include "qmiddledataclass.h"
#include "qtassisthelperclass.h"
#include "settings.h"
#include "ui_qappversionwidget.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {
// A press this close below the top edge starts a window drag.
constexpr int kDragBandHeight = 120;

QString checkingText()
{
    return QStringLiteral("正在检测是否有新版本……");
}
QString updateNoticeText()
{
    return QStringLiteral("有新版本更新，请至官网进行下载最新版本！！");
}
QString networkErrorText()
{
    return QStringLiteral("网络连接失败，无法检测新版本，请检查网络后重试！");
}
QString downloadButtonText()
{
    return QStringLiteral("下载新版本");
}
QString retryButtonText()
{
    return QStringLiteral("重新检测");
}

} // namespace

QAppVersionWidget::QAppVersionWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QAppVersionWidget>()), m_drag(kDragBandHeight)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/QTessivaAssistant/Resources/logo.ico")));

    m_pJsonAssist = QJsonAssist::getInstance();
    m_pHelper = QtAssistHelperClass::getInstance();
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pBrennick = Brennick::getInstance();

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QAppVersionWidget::SlotTimerEvent);
    // The check starts as soon as the window exists; nothing else starts it apart from the retry
    // button.
    startCheck();
}

QAppVersionWidget::~QAppVersionWidget()
{
    // The login widget has no parent, so this window deletes it.
    delete m_pLoginWidget;
}

bool QAppVersionWidget::isVersionListed(const QString &version, const QString &releasedVersions)
{
    if (version.isEmpty())
        return true;
    // Commas, blanks, ";", "|", the brackets and quotes of a JSON array:
    // whatever cannot be part of a version separates two.
    static const QRegularExpression separators(QStringLiteral("[^0-9A-Za-z.]+"));
    // Example: "1.2.3" against ["1.2.3","1.2.4"] splits into 1.2.3 and 1.2.4 and matches; "1.2"
    // matches neither. An empty list matches nothing.
    return releasedVersions.split(separators, Qt::SkipEmptyParts).contains(version);
}

void QAppVersionWidget::startCheck()
{
    m_mode = Mode::Checking;
    ui->label_tip->setText(checkingText());
    // Resets the text a network error replaced with "check again", and keeps the button disabled
    // until a result arrives.
    ui->pushButton_url->setText(downloadButtonText());
    ui->pushButton_url->setEnabled(false);
    // The timer starts before the request is sent; each tick does nothing until a reply is there.
    m_pTimer->start(kPollIntervalMs);
    m_pMiddleData->CheckAppVersionSystem(kVersionFlag);
}

void QAppVersionWidget::SlotTimerEvent()
{
    // Polls arriving after the mode has left Checking are ignored.
    if (!m_pBrennick || !m_pHelper || m_mode != Mode::Checking)
        return;
    const QString reply = m_pBrennick->GetKVWebRequestRes(kVersionFlag);
    if (reply.isEmpty())
        return;
    // Stopped once for every outcome; a retry restarts it through startCheck.
    m_pTimer->stop();

    // "_error_result_", an error page or a cut-off body: the server was not
    // heard, which says nothing about the version.
    if (!QJsonAssist::isJsonObject(reply)) {
        m_pMiddleData->writeLogData(QStringLiteral("CheckAppVersionSystem: no usable reply"), 1);
        showNetworkError();
        return;
    }

    QString released;
    // If parseAppVersion leaves released empty, no non-empty version is listed, and the update
    // notice is shown.
    m_pJsonAssist->parseAppVersion(reply, released);
    if (isVersionListed(m_pHelper->getAppFileVersion(), released))
        openLoginWidget();
    else
        showUpdateNotice();
}

void QAppVersionWidget::showUpdateNotice()
{
    m_mode = Mode::UpdateNeeded;
    ui->label_tip->setText(updateNoticeText());
    ui->pushButton_url->setText(downloadButtonText());
    ui->pushButton_url->setEnabled(true);
}

void QAppVersionWidget::showNetworkError()
{
    m_mode = Mode::NetworkError;
    ui->label_tip->setText(networkErrorText());
    ui->pushButton_url->setText(retryButtonText());
    ui->pushButton_url->setEnabled(true);
}

void QAppVersionWidget::openLoginWidget()
{
    m_mode = Mode::Current;
    // Hidden, not closed: this window stays alive as the login window's owner.
    hide();
    // Created once; a later call shows the same login window again.
    if (!m_pLoginWidget)
        m_pLoginWidget = new QLoginWidget;
    tessiva::bringToFront(m_pLoginWidget);
}

void QAppVersionWidget::on_pushButton_close_clicked()
{
    // Closing this window ends the whole program, not just the window.
    QCoreApplication::quit();
}

void QAppVersionWidget::on_pushButton_url_clicked()
{
    switch (m_mode) {
    case Mode::NetworkError:
        // Retry runs the same path as the constructor, back into Checking.
        startCheck();
        break;
    case Mode::UpdateNeeded:
        QDesktopServices::openUrl(QUrl(tessiva::Settings::downloadPage()));
        break;
    case Mode::Checking:
    case Mode::Current:
        break;
    }
}

void QAppVersionWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QWidget::mousePressEvent(event);
}

void QAppVersionWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QWidget::mouseMoveEvent(event);
}

void QAppVersionWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(event);
}
