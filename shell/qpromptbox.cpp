/*
 * Builds and runs the program's own modal message box. The constructor lays out a fixed-size
 * frameless dialog from a title bar, a drawn sign, a word-wrapped text label sized to even lines,
 * and a centred button box whose texts lose their keyboard marks. It then picks the default button
 * and, when given an owner, centres over it. ask() finds the owner through ownerFor(), runs the
 * box with exec() and reads answer(), which the button box's click handler or reject() sets before
 * calling done(). Every mouse press, move and release is handed to m_drag, which is built with the
 * title bar height.
 */
#include "qpromptbox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Height of the title bar in pixels; m_drag gets the same value.
constexpr int kTitleBarHeight = 36;
// Side of the square sign in logical pixels; signPicture scales its backing store by the device
// pixel ratio.
constexpr int kSignSize = 40;
// Bounds for the message label's width, applied with qBound in the constructor.
constexpr int kTextMinWidth = 220;
constexpr int kTextMaxWidth = 380;
// Room beside the title inside the title bar, both sides together.
constexpr int kTitleMargins = 2 * 20 + 24;

// Its selectors match the object names set in the constructor (QPromptBox, widget_titlebar,
// label_title), and QPushButton:default styles the button the constructor makes default.
const QString kStyle = QStringLiteral(
        "QPromptBox { background: #262b3f; border: 1px solid #3a405a; }"
        "QWidget#widget_titlebar { background: #1b1f2e; border-bottom: 1px solid #3a405a; }"
        "QLabel { background: transparent; color: #f2f2f2; font-size: 14px; }"
        "QLabel#label_title { font-size: 14px; font-weight: bold; }"
        "QPushButton { min-width: 76px; min-height: 30px; padding: 0 14px; border: none;"
        " border-radius: 15px; color: white; font-size: 14px; background: #3a405a; }"
        "QPushButton:hover { background: #4a5170; }"
        "QPushButton:pressed { background: #30354b; }"
        "QPushButton:default { font-weight: bold; background: qlineargradient(x1:0, y1:0, "
        "x2:1, y2:0, stop:0 #ff5f6d, stop:1 #ffb347); }"
        "QPushButton:default:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #ff7a86, stop:1 #ffc36b); }"
        "QPushButton:default:pressed { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #e5505e, stop:1 #e89d38); }");

// The sign beside the text: a coloured disc with "i", "!" or "?".
QPixmap signPicture(QPromptBox::Kind kind, qreal ratio)
{
    // The backing store is ratio times larger while drawing stays in logical units: at ratio 2 a
    // 40x40 sign gets an 80x80 pixmap painted with 40-unit coordinates.
    QPixmap pixmap(QSize(kSignSize, kSignSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // Information is the fallback: any kind other than Warning or Question keeps this colour and
    // mark.
    QColor colour(QStringLiteral("#4d8dff"));
    QString mark = QStringLiteral("i");
    if (kind == QPromptBox::Warning) {
        colour = QColor(QStringLiteral("#ff5f6d"));
        mark = QStringLiteral("!");
    } else if (kind == QPromptBox::Question) {
        colour = QColor(QStringLiteral("#ff8a5c"));
        mark = QStringLiteral("?");
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Inset by one unit on each side so the antialiased edge of the disc is not cut off by the
    // pixmap border.
    painter.drawEllipse(QRectF(1, 1, kSignSize - 2, kSignSize - 2));
    QFont font = painter.font();
    // The mark's pixel size is 60 percent of the sign: 40 * 6 / 10 = 24.
    font.setPixelSize(kSignSize * 6 / 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, kSignSize, kSignSize), Qt::AlignCenter, mark);
    return pixmap;
}

} // namespace

QPromptBox::QPromptBox(Kind kind, const QString &title, const QString &text,
                       QMessageBox::StandardButtons buttons,
                       QMessageBox::StandardButton defaultButton, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      m_standardButtons(buttons),
      m_drag(kTitleBarHeight)
{
    // Lets the QPromptBox selector in kStyle match this dialog.
    setObjectName(QStringLiteral("QPromptBox"));
    setWindowTitle(title);
    setStyleSheet(kStyle);
    // Needed so the style sheet's background and border are painted for this widget.
    setAttribute(Qt::WA_StyledBackground);

    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("widget_titlebar"));
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setFixedHeight(kTitleBarHeight);
    m_title = new QLabel(title, titleBar);
    m_title->setObjectName(QStringLiteral("label_title"));
    // Plain text, so a title holding markup is shown literally.
    m_title->setTextFormat(Qt::PlainText);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(20, 0, 20, 0);
    titleLayout->addWidget(m_title);

    auto *sign = new QLabel(this);
    sign->setObjectName(QStringLiteral("label_sign"));
    // Drawn at this widget's device pixel ratio for sharp edges on dense screens, while the label
    // keeps the logical 40x40 size.
    sign->setPixmap(signPicture(kind, devicePixelRatioF()));
    sign->setFixedSize(kSignSize, kSignSize);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("label_text"));
    // Plain text here too, so markup in a message is not rendered.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // One line when it fits, else lines of even length within the measure.
    m_text->ensurePolished();
    // Natural one-line width plus 2 pixels; the extra 2 also keeps lines at least 1 for an empty
    // text, so the division by lines below never divides by zero.
    const int textWidth = m_text->fontMetrics().horizontalAdvance(text) + 2;
    // Ceiling division gives the line count at the widest measure: a 900-pixel text gives (900 +
    // 379) / 380 = 3 lines.
    const int lines = (textWidth + kTextMaxWidth - 1) / kTextMaxWidth;
    // Spreads the width evenly over those lines, rounding up, and adds one average character of
    // room for breaks that fall at word boundaries: 900 over 3 lines gives 300 plus that width.
    const int lineWidth
            = (textWidth + lines - 1) / lines + m_text->fontMetrics().averageCharWidth();
    // One line keeps its natural width and several lines use the even width; both are clamped to
    // 220..380, so even a short message gets 220 pixels.
    m_text->setFixedWidth(qBound(kTextMinWidth, lines > 1 ? lineWidth : textWidth, kTextMaxWidth));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 20, 24, 8);
    body->setSpacing(16);
    // The sign stays at the top beside a text of several lines, and the text takes the stretch.
    body->addWidget(sign, 0, Qt::AlignTop);
    body->addWidget(m_text, 1);

    // An empty set would leave no button to close the box, so Ok stands in. m_standardButtons is
    // stored again so that escapeButton() sees the set actually shown.
    if (!buttons)
        buttons = QMessageBox::Ok;
    m_standardButtons = buttons;
    // QMessageBox and QDialogButtonBox standard buttons share their values, which is what makes
    // this cast valid.
    m_buttons = new QDialogButtonBox(QDialogButtonBox::StandardButtons(static_cast<int>(buttons)),
                                     this);
    m_buttons->setCenterButtons(true);
    const QList<QAbstractButton *> shown = m_buttons->buttons();
    for (QAbstractButton *button : shown) {
        // Keep the keyboard mark as a shortcut but show the bare word.
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        button->setText(plainButtonText(button->text()));
        if (!mnemonic.isEmpty())
            button->setShortcut(mnemonic);
        auto *push = qobject_cast<QPushButton *>(button);
        // With auto-default off, only the button chosen below reacts to Enter, not whichever
        // button has focus.
        if (push)
            push->setAutoDefault(false);
        // Drops the style's standard icons so that only text shows.
        button->setIcon(QIcon());
        button->setCursor(Qt::PointingHandCursor);
    }
    QMessageBox::StandardButton preferred = defaultButton;
    // A default that is NoButton, or is not in the set, falls back to the first of Ok, Yes, Save,
    // Open and Retry that is present. If none of them is present, preferred keeps its value.
    if (preferred == QMessageBox::NoButton || !(buttons & preferred)) {
        // As the stock boxes do: the affirmative button is the default.
        for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Save,
                                              QMessageBox::Open, QMessageBox::Retry}) {
            if (buttons & b) {
                preferred = b;
                break;
            }
        }
    }
    // button() returns null when preferred is not shown, and then no button is made default.
    if (QPushButton *push = m_buttons->button(QDialogButtonBox::StandardButton(preferred))) {
        push->setDefault(true);
        push->setFocus();
    }
    // Each click records the button's standard value and closes with it as the result code; ask()
    // reads it back through answer().
    connect(m_buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton *button) {
        m_answer = QMessageBox::StandardButton(static_cast<int>(m_buttons->standardButton(button)));
        done(m_answer);
    });

    auto *layout = new QVBoxLayout(this);
    // The one-pixel margins leave room for the 1px border drawn by the style sheet.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addLayout(body);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(24, 8, 24, 18);
    buttonRow->addWidget(m_buttons);
    layout->addLayout(buttonRow);
    // The dialog takes exactly its layout's size hint, so the fixed text width sets the box width
    // unless the title bar needs more.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The whole title always shows.
    m_title->ensurePolished();
    // Adds 64 pixels to the title's width: 20 on each side for the title layout margins, plus 24
    // spare.
    const int titleWidth = m_title->fontMetrics().horizontalAdvance(title) + kTitleMargins;
    titleBar->setMinimumWidth(titleWidth);

    if (owner) {
        // Fixes the size first, so centring works with the final geometry.
        adjustSize();
        tessiva::centreOver(this, owner);
    }
}

QPromptBox::~QPromptBox() = default;

QString QPromptBox::titleText() const
{
    return m_title->text();
}

QString QPromptBox::messageText() const
{
    return m_text->text();
}

QString QPromptBox::plainButtonText(const QString &text)
{
    // Static, so the pattern is compiled only once. It matches a trailing "(&X)" together with any
    // spaces before it.
    static const QRegularExpression mark(QStringLiteral("\\s*\\(&.\\)$"));
    QString plain = text;
    plain.remove(mark);
    // "&&" is parked as \x01 while lone ampersands are removed, so an escaped ampersand survives
    // as a single "&": "Save && Quit" becomes "Save & Quit".
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return plain;
}

QWidget *QPromptBox::ownerFor(QWidget *parent)
{
    // A hidden window (the login window once the main window shows) gives way
    // to the window the user is in.
    if (parent && parent->window()->isVisible())
        return parent->window();
    // Without a visible parent window, the active modal widget comes first, so a box raised while
    // another dialog is open sits over that dialog; the active window is the fallback.
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    // Returns null when no visible window is found, and the box then opens without an owner.
    return active && active->isVisible() ? active->window() : nullptr;
}

QMessageBox::StandardButton QPromptBox::ask(Kind kind, QWidget *parent, const QString &title,
                                            const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    // The owner may go while the box is open (the program ends, say).
    QPointer<QPromptBox> box
            = new QPromptBox(kind, title, text, buttons, defaultButton, ownerFor(parent));
    // The box is deleted below, after its answer has been read, not at the moment it closes.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    // exec() runs a local event loop. If the owner is destroyed during it, the box (its child) is
    // destroyed too, and the QPointer becomes null.
    box->exec();
    // A box destroyed during exec() answers Cancel, even when Cancel was not offered.
    if (!box)
        return QMessageBox::Cancel;
    const QMessageBox::StandardButton answer = box->answer();
    delete box;
    return answer;
}

QMessageBox::StandardButton QPromptBox::escapeButton() const
{
    // The first of these that is present answers Escape: for Yes|No it is No.
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort,
                                          QMessageBox::Close, QMessageBox::Ignore}) {
        if (m_standardButtons & b)
            return b;
    }
    // A box with a single button closes with it.
    const QList<QAbstractButton *> shown = m_buttons->buttons();
    // With a single button, Escape gives that button, so an Ok-only box closes with Ok. With
    // several buttons and none of the above, the result is NoButton.
    if (shown.size() == 1)
        return QMessageBox::StandardButton(
                static_cast<int>(m_buttons->standardButton(shown.first())));
    return QMessageBox::NoButton;
}

void QPromptBox::reject()
{
    // Escape and close requests of the dialog end up here; with no escape button, the box stays
    // open, as for Yes|Save.
    const QMessageBox::StandardButton escape = escapeButton();
    if (escape == QMessageBox::NoButton)
        return; // a question without a way out waits for an answer
    // The answer is set before done() so that ask() returns the escape button.
    m_answer = escape;
    done(m_answer);
}

void QPromptBox::mousePressEvent(QMouseEvent *event)
{
    // Each event goes to m_drag first and then to QDialog as usual.
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void QPromptBox::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}

void QPromptBox::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}
