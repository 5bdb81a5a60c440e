/*
 * Shows two treasure rankings, filled by a chain of two web requests that one timer polls.
 * updateTreasureRank empties both lists and asks for the hunt ranking. Every kPollMs,
 * SlotWebTimerEvent reads the reply filed under the pending flag. A non-empty reply stops the
 * timer and fills the hunt list, then the gift ranking is asked for, and its reply fills the gift
 * list and ends the chain. Each row is a list item carrying a QTreasureItemWidget.
 */
#include "qarrowheadswidget.h"

#include "brennick.h"
#include "qmiddledataclass.h"
#include "qtreasureitemwidget.h"
#include "ui_qarrowheadswidget.h"

#include <QListWidget>
#include <QTimer>

namespace {
constexpr int kInfoLog = 1;
} // namespace

QArrowheadsWidget::QArrowheadsWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QArrowheadsWidget>())
{
    ui->setupUi(this);
    m_pJsonAssist = QJsonAssist::getInstance();
    m_pMiddleData = QMiddleDataClass::getInstance();
    m_pBrennick = Brennick::getInstance();
    ui->listWidget_tuhao->setAlternatingRowColors(true);
    ui->listWidget_chubao->setAlternatingRowColors(true);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QArrowheadsWidget::SlotWebTimerEvent);
}

QArrowheadsWidget::~QArrowheadsWidget() = default;

QListWidget *QArrowheadsWidget::huntList() const
{
    return ui->listWidget_tuhao;
}

QListWidget *QArrowheadsWidget::giftList() const
{
    return ui->listWidget_chubao;
}

bool QArrowheadsWidget::isPolling() const
{
    return m_pTimer->isActive();
}

void QArrowheadsWidget::updateTreasureRank()
{
    ++m_nRankRequests;
    clearListWidget(ui->listWidget_chubao);
    clearListWidget(ui->listWidget_tuhao);
    // The gift ranking is asked for only after the hunt reply has come.
    startRequest(kHuntFlag);
}

void QArrowheadsWidget::startRequest(int flag)
{
    // The flag is set first, because the request files its reply under it and the poll reads by
    // it.
    m_nRequestFlag = flag;
    m_pTimer->start(kPollMs);
    if (flag == kHuntFlag)
        m_pMiddleData->getNewGameHunt(m_nRequestFlag);
    else
        m_pMiddleData->getGiftShint(m_nRequestFlag);
}

void QArrowheadsWidget::SlotWebTimerEvent()
{
    const QString reply = m_pBrennick->GetKVWebRequestRes(m_nRequestFlag);
    // An empty reply means it has not come yet, so the timer keeps polling with no limit.
    if (reply.isEmpty())
        return;
    m_pTimer->stop();
    switch (m_nRequestFlag) {
    case kGiftFlag:
        m_pMiddleData->writeLogData(QStringLiteral("Q_WABAO_GIFT_LIST"), kInfoLog);
        m_nRequestFlag = kNoRequest;
        addTreasureItems(ui->listWidget_chubao, m_pJsonAssist->parseTreasureRank(reply));
        break;
    case kHuntFlag:
        m_pMiddleData->writeLogData(QStringLiteral("Q_WABAO_HUNT_LIST"), kInfoLog);
        m_nRequestFlag = kNoRequest;
        addTreasureItems(ui->listWidget_tuhao, m_pJsonAssist->parseTreasureRank(reply));
        // This sets a new flag and restarts the timer for the second step.
        startRequest(kGiftFlag);
        break;
    default:
        break;
    }
}

void QArrowheadsWidget::clearListWidget(QListWidget *list)
{
    // Removes rows from the front until none are left, deleting each row's widget and its item.
    while (list->count() > 0) {
        QListWidgetItem *item = list->item(0);
        delete list->itemWidget(item);
        delete list->takeItem(0);
    }
}

void QArrowheadsWidget::addTreasureItems(QListWidget *list, const QList<TreasureRankInfo> &rows)
{
    int place = 0;
    for (const TreasureRankInfo &row : rows) {
        auto *item = new QListWidgetItem();
        item->setFlags(Qt::NoItemFlags);
        item->setSizeHint(QSize(0, kRowHeight));
        list->addItem(item);

        // The widget is created without a parent and then placed in the list by setItemWidget.
        auto *widget = new QTreasureItemWidget(nullptr);
        // Places count from 0, so the first row gets rank number 0.
        widget->setRankNumber(place);
        widget->setRoomName(row.receiverName);
        bool ok = false;
        const qint64 count = row.count.toLongLong(&ok, 10);
        // Count text that is not a base-10 integer, such as "" or "12a", shows as 0.
        widget->setTreasureCount(ok ? count : 0);
        widget->setTreasureMoney(QTreasureItemWidget::amountOfText(row.totalcoin));
        list->setItemWidget(item, widget);
        ++place;
    }
}
