#include "qrodivodassistantwidget.h"

#include "companions.h"
#include "process.h"
#include "qloadallurlclass.h"
#include "qprompter.h"
#include "settings.h"
#include "webpageview.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStyle>
#include <QUrl>

QRodIvodAssistantWidget::QRodIvodAssistantWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_StyledBackground); // the page's own dark ground
    tessiva::attachWebPage(webEngineView);
    m_bStopped = true;
    label_4->hide();
    pushButton_plugin->setProperty("style", QStringLiteral("on"));
    m_pLoader = QLoadAllUrlClass::getInstance();
    tessiva::prepareWebPage(webEngineView);
    m_pLoader->loadUrl(webEngineView, QLoadAllUrlClass::InstructionsPage);
}

QRodIvodAssistantWidget::~QRodIvodAssistantWidget()
{
    // A plug-in started here ends with the page: asked first, then killed.
    for (QProcess *plugin : findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly)) {
        plugin->disconnect(this);
        if (plugin->state() != QProcess::NotRunning) {
            plugin->terminate();
            if (!plugin->waitForFinished(tessiva::process::kStopGraceMs)) {
                plugin->kill();
                plugin->waitForFinished(tessiva::process::kStopGraceMs);
            }
        }
    }
}

QString QRodIvodAssistantWidget::pluginName()
{
    return tessiva::companion::pluginExecutable();
}

QString QRodIvodAssistantWidget::pluginPath()
{
    return tessiva::companion::executablePath(pluginName());
}

void QRodIvodAssistantWidget::on_pushButton_plugin_clicked()
{
    if (m_bStopped) {
        // One launch, as a child of this page, with the path as the program
        // itself: no command line is split, so a folder with spaces works.
        if (!tessiva::process::startOwned(pluginPath(), {}, this)) {
            tessiva::Prompter::information(this, QStringLiteral("提醒"),
                                           QStringLiteral("未找到CPU优化插件程序！"));
            return;
        }
        showRunning(true);
    } else {
        showRunning(false);
        tessiva::process::stopByName(pluginName());
    }
    m_bStopped = !m_bStopped;
}

void QRodIvodAssistantWidget::showRunning(bool running)
{
    label_4->setVisible(running);
    pushButton_plugin->setText(running ? QStringLiteral("停止") : QStringLiteral("启动"));
    pushButton_plugin->setProperty("style",
                                   running ? QStringLiteral("off") : QStringLiteral("on"));
    // The style sheet follows the new property value only once polished again.
    style()->unpolish(pushButton_plugin);
    style()->polish(pushButton_plugin);
}

void QRodIvodAssistantWidget::on_pushButton_url_clicked()
{
    QDesktopServices::openUrl(QUrl(tessiva::Settings::extensionUrl(), QUrl::TolerantMode));
}
