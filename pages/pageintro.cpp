/*
 * Builds the common intro of a page: a bold heading, a short gradient accent bar and a
 * word-wrapped summary, stacked top to bottom in a margined vertical layout on the page.
 */
#include "pageintro.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace tessiva {

namespace {
constexpr int kMargin = 36;
constexpr int kAccentWidth = 56;
constexpr int kAccentHeight = 3;
} // namespace

void buildPageIntro(QWidget *page, const QString &heading, const QString &summary)
{
    auto *title = new QLabel(heading, page);
    title->setObjectName(QStringLiteral("label_page_heading"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #f2f2f2;"));

    auto *accent = new QFrame(page);
    accent->setObjectName(QStringLiteral("frame_page_accent"));
    // The fixed size keeps the bar at 56 by 3 pixels however wide the column grows.
    accent->setFixedSize(kAccentWidth, kAccentHeight);
    accent->setStyleSheet(QStringLiteral(
            "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ff5f6d, stop:1 #ffb347);"
            "border-radius: 1px;"));

    auto *line = new QLabel(summary, page);
    line->setObjectName(QStringLiteral("label_page_summary"));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("font-size: 14px; color: #9aa0b8;"));

    // Giving the page as parent makes this the page's layout, which is why the page must not have
    // one yet.
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(accent);
    column->addSpacing(4);
    column->addWidget(line);
    // The stretch takes up all spare height, so the three items stay at the top.
    column->addStretch();
}

} // namespace tessiva
