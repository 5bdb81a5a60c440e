/*
 * A frameless popup whose three buttons each emit sigLoginType with their LoginType value and
 * leave the popup open; SlotParentMouseClick hides it when the owner reports a click.
 */
#include "qloginchoosewidget.h"
#include "windowframe.h"

#include "ui_qloginchoosewidget.h"

#include <QPainter>
#include <QStyleOption>

QLoginChooseWidget::QLoginChooseWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QLoginChooseWidget>())
{
    ui->setupUi(this);
    // Qt::Tool makes the popup a tool window of its parent. Without a frame, the window's look
    // comes only from paintEvent.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::Tool);
}

QLoginChooseWidget::~QLoginChooseWidget() = default;

void QLoginChooseWidget::SlotParentMouseClick()
{
    if (isVisible())
        hide();
}

void QLoginChooseWidget::on_pushButton_qq_clicked()
{
    emit sigLoginType(QQLogin);
}

void QLoginChooseWidget::on_pushButton_wx_clicked()
{
    emit sigLoginType(WeChatLogin);
}

void QLoginChooseWidget::on_pushButton_user_account_clicked()
{
    emit sigLoginType(AccountLogin);
}

void QLoginChooseWidget::paintEvent(QPaintEvent *event)
{
    // Frameless: the style sheet paints the window itself.
    tessiva::paintStyleSheetBackground(this);
    QWidget::paintEvent(event);
}
