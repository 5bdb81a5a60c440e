#pragma once

#include <QWidget>

// Page 5 of the main window: today's treasure-dig rankings, the rooms that
// received and the rooms that gave out the most treasure.
class QArrowheadsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QArrowheadsWidget(QWidget *parent = nullptr);
    ~QArrowheadsWidget() override;

    // Empties both rankings and asks for them again; called on every visit.
    void updateTreasureRank();
    // How many times the rankings were asked for.
    int rankRequests() const { return m_nRankRequests; }

private:
    int m_nRankRequests = 0;
};
