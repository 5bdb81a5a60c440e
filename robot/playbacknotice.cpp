/*
 * A red pill-shaped label that floats over the top of its parent page and hides itself after
 * kShowMs. showText sets the text, places the pill, raises it over the page's other children and
 * restarts the single-shot timer. The event filter on the page places it again on each resize, so
 * it stays centred.
 */
#include "playbacknotice.h"

#include <QEvent>
#include <QTimer>

namespace tessiva {

PlaybackNotice::PlaybackNotice(QWidget *page) : QLabel(page), m_hideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("label_playbackNotice"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel#label_playbackNotice { background: rgba(190, 48, 48, 230);"
                                 " color: #ffffff; font-size: 14px; border-radius: 16px; }"));
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(kShowMs);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    page->installEventFilter(this);
    hide();
}

void PlaybackNotice::showText(const QString &text)
{
    setText(text);
    place();
    show();
    raise();
    m_hideTimer->start();
}

bool PlaybackNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void PlaybackNotice::place()
{
    // A pill across the middle of the page's top edge, as wide as its text.
    const QWidget *page = parentWidget();
    constexpr int kMargin = 8;
    constexpr int kPadding = 24;
    // The width is the text's width plus 24 px on each side, capped at the page width less 8 px on
    // each side. A page narrower than 16 px gives a negative width, which qMax turns into 0.
    const int width = qMin(page->width() - 2 * kMargin,
                           fontMetrics().horizontalAdvance(text()) + 2 * kPadding);
    setGeometry((page->width() - width) / 2, kMargin, qMax(0, width), kHeight);
}

} // namespace tessiva
