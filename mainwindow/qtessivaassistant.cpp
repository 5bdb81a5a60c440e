#include "qtessivaassistant.h"

#include "qmiddledataclass.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 480;
constexpr int kHeight = 300;
constexpr int kLogoSize = 72;
} // namespace

QTessivaAssistant::QTessivaAssistant(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QTessivaAssistant"));
    setWindowTitle(QStringLiteral("Korvane直播助手"));
    setWindowIcon(QIcon(QStringLiteral(":/QTessivaAssistant/Resources/logo.ico")));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
            "QWidget#QTessivaAssistant{background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
            " stop:0 #262b3f, stop:1 #1b1f2e);}"
            "QLabel{background: transparent; color: #f2f2f2;}"
            "QLabel#label_title{font-size: 22px; font-weight: bold;}"
            "QLabel#label_account{color: #9aa0b8; font-size: 14px;}"
            "QLabel#label_tip{color: #9aa0b8; font-size: 13px;}"));

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("label_logo"));
    logo->setFixedSize(kLogoSize, kLogoSize);
    logo->setPixmap(
            QPixmap(QStringLiteral(":/QTessivaAssistant/Resources/logo.png"))
                    .scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    auto *title = new QLabel(QStringLiteral("欢迎使用 Korvane直播助手"), this);
    title->setObjectName(QStringLiteral("label_title"));
    title->setAlignment(Qt::AlignCenter);

    const QString mobile = QMiddleDataClass::getInstance()->getLoginInfo().mobile;
    auto *account = new QLabel(QStringLiteral("当前账号：%1").arg(mobile), this);
    account->setObjectName(QStringLiteral("label_account"));
    account->setAlignment(Qt::AlignCenter);

    auto *tip = new QLabel(QStringLiteral("登录成功。关闭本窗口即退出助手。"), this);
    tip->setObjectName(QStringLiteral("label_tip"));
    tip->setAlignment(Qt::AlignCenter);

    auto *logoRow = new QHBoxLayout;
    logoRow->addStretch();
    logoRow->addWidget(logo);
    logoRow->addStretch();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(12);
    column->addLayout(logoRow);
    column->addWidget(title);
    column->addWidget(account);
    column->addStretch();
    column->addWidget(tip);
}

QTessivaAssistant::~QTessivaAssistant() = default;

void QTessivaAssistant::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit sigFormExit();
}
