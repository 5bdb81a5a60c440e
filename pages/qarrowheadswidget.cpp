#include "qarrowheadswidget.h"

#include "pageintro.h"

QArrowheadsWidget::QArrowheadsWidget(QWidget *parent) : QWidget(parent)
{
    tessiva::buildPageIntro(this, QStringLiteral("挖宝榜单"),
                            QStringLiteral("今日收宝房间与出宝房间的前十五名，每次进入本页时刷新。"));
}

QArrowheadsWidget::~QArrowheadsWidget() = default;

void QArrowheadsWidget::updateTreasureRank()
{
    ++m_nRankRequests;
}
