#include "qtreasureitemwidget.h"

#include "ui_qtreasureitemwidget.h"

#include <cmath>
#include <limits>

namespace {
constexpr qint64 kHundredths = 100;
constexpr qint64 kTenThousand = 10000;
constexpr qint64 kThousand = 1000;
constexpr int kAmountMode = 0;
} // namespace

QTreasureItemWidget::QTreasureItemWidget(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::QTreasureItemWidget>())
{
    ui->setupUi(this);
}

QTreasureItemWidget::~QTreasureItemWidget() = default;

void QTreasureItemWidget::setRankNumber(const int &index)
{
    ui->label_rank->setText(QStringLiteral("%1").arg(index + 1));
}

void QTreasureItemWidget::setRoomName(const QString &name)
{
    ui->label_name->setText(name);
}

void QTreasureItemWidget::setTreasureCount(qint64 count)
{
    ui->label_number->setText(formatAmountText(count, 1));
}

void QTreasureItemWidget::setTreasureMoney(qint64 amount)
{
    ui->label_money->setText(formatAmountText(amount, kAmountMode));
}

QString QTreasureItemWidget::rankText() const
{
    return ui->label_rank->text();
}

QString QTreasureItemWidget::nameText() const
{
    return ui->label_name->text();
}

QString QTreasureItemWidget::moneyText() const
{
    return ui->label_money->text();
}

QString QTreasureItemWidget::countText() const
{
    return ui->label_number->text();
}

QString QTreasureItemWidget::formatAmountText(qint64 value, int mode)
{
    const qint64 y = value / kHundredths;
    if (y > kTenThousand) {
        const qint64 w = y / kTenThousand;
        const qint64 d = (y - w * kTenThousand) / kThousand;
        return mode == kAmountMode ? QStringLiteral("%1.%2 万元").arg(w).arg(d)
                                   : QStringLiteral("%1.%2").arg(w).arg(d);
    }
    if (mode == kAmountMode)
        return QStringLiteral("%1 元").arg(y);
    return QStringLiteral("%1").arg(value);
}

qint64 QTreasureItemWidget::amountOfText(const QString &text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || std::isnan(number))
        return 0;
    const double whole = std::trunc(number);
    // 2^63 is exactly representable; anything at or beyond it is clamped.
    constexpr double kLimit = 9223372036854775808.0;
    if (whole >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (whole < -kLimit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}
