/*
 * Builds the popularity assistant's tab row and stack, adds the protocol tab as the stack's page
 * and passes the bound room id on to it.
 */
#include "qpopularassistantwidget.h"

#include "qtprorotocolwidget.h"
#include "ui_qpopularassistantwidget.h"

QPopularAssistantWidget::QPopularAssistantWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QPopularAssistantWidget>())
{
    ui->setupUi(this);
    initTabs();
}

QPopularAssistantWidget::~QPopularAssistantWidget() = default;

void QPopularAssistantWidget::initTabs()
{
    ui->pushButton_real->setCheckable(true);
    ui->pushButton_people->setCheckable(true);
    ui->pushButton_protocol->setCheckable(true);
    // Only the protocol tab's button stays visible, and it is checked from the start.
    ui->pushButton_real->hide();
    ui->pushButton_people->hide();
    ui->pushButton_protocol->setChecked(true);
    // Created without a parent; addWidget reparents it to the stack, which then owns it.
    m_pProrotocolWidget = new QtProrotocolWidget(nullptr);
    ui->stackedWidget->addWidget(m_pProrotocolWidget);
    ui->stackedWidget->setCurrentIndex(0);
}

void QPopularAssistantWidget::setRoomId(const QString &roomId)
{
    m_strRoomId = roomId;
    // The protocol tab is created in the constructor, so it gets the same room id as this page.
    if (m_pProrotocolWidget)
        m_pProrotocolWidget->setRoomId(roomId);
}

// A tab button, once clicked, stays checked.
void QPopularAssistantWidget::on_pushButton_real_clicked()
{
    // A checkable button unchecks itself when clicked while checked; this puts the check back.
    if (!ui->pushButton_real->isChecked())
        ui->pushButton_real->setChecked(true);
}

void QPopularAssistantWidget::on_pushButton_protocol_clicked()
{
    if (!ui->pushButton_protocol->isChecked())
        ui->pushButton_protocol->setChecked(true);
}

void QPopularAssistantWidget::on_pushButton_people_clicked()
{
    if (!ui->pushButton_people->isChecked())
        ui->pushButton_people->setChecked(true);
}
