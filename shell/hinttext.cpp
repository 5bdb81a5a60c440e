/*
 * Gives line edits a placeholder colour between their text and base colours. dimHints installs one
 * shared HintDimmer filter on each line edit found under root and applies the colour at once.
 * After that, the filter applies it again whenever the edit is polished, shown, or has its palette
 * or style changed.
 */
#include "hinttext.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>

namespace tessiva {
namespace {

// Share of the value colour in the hint colour; the rest is the background.
constexpr int kHintShare = 45;

QColor mixed(const QColor &value, const QColor &background)
{
    // Per-channel weighted mean: black text on white gives (0*45 + 255*55) / 100 = 140 in each
    // channel. Alpha is dropped, so the hint is opaque.
    const auto mix = [](int a, int b) { return (a * kHintShare + b * (100 - kHintShare)) / 100; };
    return QColor(mix(value.red(), background.red()), mix(value.green(), background.green()),
                  mix(value.blue(), background.blue()));
}

class HintDimmer : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::Show:
            // The cast assumes the filter sits only on QLineEdits, as dimHints installs it.
            apply(static_cast<QLineEdit *>(watched));
            break;
        default:
            break;
        }
        return false;
    }

    void apply(QLineEdit *edit)
    {
        // setPalette sends a PaletteChange that comes back here; the flag stops that nested call.
        if (m_applying)
            return;
        QPalette palette = edit->palette();
        const QColor hint = mixed(palette.color(QPalette::Text), palette.color(QPalette::Base));
        // Already dimmed: leaving the palette alone avoids another PaletteChange.
        if (palette.color(QPalette::PlaceholderText) == hint)
            return;
        palette.setColor(QPalette::PlaceholderText, hint);
        m_applying = true;
        edit->setPalette(palette);
        m_applying = false;
    }

private:
    bool m_applying = false;
};

HintDimmer *dimmer()
{
    // One parentless filter for all edits, created on first use and never deleted.
    static HintDimmer *instance = new HintDimmer;
    return instance;
}

} // namespace

void dimHints(QWidget *root)
{
    const QList<QLineEdit *> edits = root->findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        // Removing first leaves each edit with one filter when dimHints runs again on the same
        // tree; edits created later are not covered.
        edit->removeEventFilter(dimmer());
        edit->installEventFilter(dimmer());
        dimmer()->apply(edit);
    }
}

} // namespace tessiva
