#include "qanchorstartagwidget.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int kTagSpacing = 4;
} // namespace

QAnchorStarTagWidget::QAnchorStarTagWidget(QWidget *parent) : QWidget(parent)
{
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(kTagSpacing);
}

QAnchorStarTagWidget::~QAnchorStarTagWidget() = default;

void QAnchorStarTagWidget::clearTags()
{
    for (QLabel *label : qAsConst(m_labels))
        label->deleteLater();
    m_labels.clear();
}

void QAnchorStarTagWidget::addTag(const QString &name, const QString &color)
{
    auto *label = new QLabel(name, this);
    label->setAlignment(Qt::AlignCenter);
    // The colour comes from the platform: only a colour goes into the style
    // sheet, anything else leaves the pill in the default colours.
    const QString colours = QColor::isValidColor(color)
            ? QStringLiteral("color: %1; border-color: %1; ").arg(color)
            : QString();
    label->setStyleSheet(QStringLiteral("max-width: 40px; height: 16px; border: 1px solid;"
                                        "border-radius:10px; padding: 0 3px; font-size: 12px; ")
                         + colours);
    append(label);
}

void QAnchorStarTagWidget::addNoTag()
{
    auto *label = new QLabel(QStringLiteral("暂无标签"), this);
    label->setAlignment(Qt::AlignCenter);
    append(label);
}

void QAnchorStarTagWidget::append(QLabel *label)
{
    // Tag names come from the platform: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    m_labels.append(label);
    m_pLayout->addWidget(label);
}
