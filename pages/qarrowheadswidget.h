#pragma once

#include "qjsonassist.h"

#include <QList>
#include <QWidget>

#include <memory>

class Brennick;
class QListWidget;
class QMiddleDataClass;
class QTimer;

namespace Ui {
class QArrowheadsWidget;
}

// Page 5 of the main window: today's treasure-dig rankings, the rooms that
// received (left) and the rooms that gave out (right) the most treasure. Each
// visit empties both lists and asks the maker's data store for them, one after
// the other: the hunt list (flag 14), then the gift list (flag 13).
class QArrowheadsWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHuntFlag = 14;
    static constexpr int kGiftFlag = 13;
    static constexpr int kNoRequest = -1;
    static constexpr int kPollMs = 100;
    static constexpr int kRowHeight = 48;

    explicit QArrowheadsWidget(QWidget *parent = nullptr);
    ~QArrowheadsWidget() override;

    // Empties both rankings and asks for them again; called on every visit.
    void updateTreasureRank();
    // How many times the rankings were asked for.
    int rankRequests() const { return m_nRankRequests; }
    int requestFlag() const { return m_nRequestFlag; }
    bool isPolling() const;

    QListWidget *huntList() const;
    QListWidget *giftList() const;

public slots:
    // Polls the awaited reply.
    void SlotWebTimerEvent();

private:
    void startRequest(int flag);
    static void clearListWidget(QListWidget *list);
    static void addTreasureItems(QListWidget *list, const QList<TreasureRankInfo> &rows);

    std::unique_ptr<Ui::QArrowheadsWidget> ui;
    int m_nRequestFlag = kNoRequest;
    QTimer *m_pTimer = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    Brennick *m_pBrennick = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;
    int m_nRankRequests = 0;
};
