#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class QTreasureItemWidget;
}

// One row of a treasure-dig ranking: place, receiver's name, amount and count.
class QTreasureItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QTreasureItemWidget(QWidget *parent = nullptr);
    ~QTreasureItemWidget() override;

    // Shows index + 1.
    void setRankNumber(const int &index);
    void setRoomName(const QString &name);
    void setTreasureCount(qint64 count);
    // The amount in hundredths of a unit.
    void setTreasureMoney(qint64 amount);

    QString rankText() const;
    QString nameText() const;
    QString moneyText() const;
    QString countText() const;

    // The number text of a value: mode 0 an amount in hundredths ("123 元",
    // above 10000 whole units "1.9 万元"), any other mode a count (plain, above
    // 1000099 "w.d" in ten-thousands of hundreds). Digits are truncated, never
    // rounded.
    static QString formatAmountText(qint64 value, int mode);
    // A number text of the data store read as an amount: the whole part of a
    // decimal number, 0 for a text that is no number; values beyond the
    // 64-bit range are clamped to it.
    static qint64 amountOfText(const QString &text);

private:
    std::unique_ptr<Ui::QTreasureItemWidget> ui;
};
