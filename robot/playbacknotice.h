#pragma once

#include <QLabel>

class QTimer;

namespace tessiva {

// A short notice across the top of a page, over whatever the page shows (a
// web view included), that hides itself after a few seconds: the sound board
// says with it that a sound could not be played.
class PlaybackNotice : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kShowMs = 6000;
    static constexpr int kHeight = 32;

    // A hidden notice over `page` (its parent).
    explicit PlaybackNotice(QWidget *page);

    // Shows the text over the top of the page and restarts the hide timer.
    void showText(const QString &text);
    QTimer *hideTimer() const { return m_hideTimer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTimer *m_hideTimer;
};

} // namespace tessiva
