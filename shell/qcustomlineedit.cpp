/*
 * Makes a QLineEdit show a grey hint as its own text. setKind picks the hint through hintSlot and
 * shows it. A mouse press, Tab focus, an editing key, input-method text or a drop clears the hint
 * before the base class handles the event, and leaving the field empty brings the hint back.
 * showHint and clearHint set m_settingHint around their own text changes, so onTextChanged drops
 * m_hintShown only for changes made by others. Password kinds show the hint in normal echo and
 * switch to password echo once it is cleared.
 */
#include "qcustomlineedit.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

namespace {

// The hint is grey and smaller than input text; setInputStyle uses the light style for kinds up to
// 9 and the black one above, so kind 10 (room) and 11 type in black.
const QString kHintStyle = QStringLiteral("QLineEdit{color: #aaaaaa;font-size : 12px;}");
const QString kLightInputStyle = QStringLiteral("QLineEdit{color: #f2f2f2;font-size : 14px;}");
const QString kDarkInputStyle = QStringLiteral("QLineEdit{color: black;font-size : 15px;}");

// Slots of the hint table.
enum HintSlot {
    // The order here is the index into m_hints, so a new slot needs its text in the constructor
    // and a matching array size.
    AccountHint,
    NoHint,
    MobileHint,
    CodeHint,
    PasswordHint,
    RepeatPasswordHint,
    RoomHint,
    ShortCodeHint,
    HintCount
};

// Kinds 2 and 6, 3 and 7, 4 and 8, 5 and 9 share a hint; kind 1, -1 and any unlisted kind map to
// NoHint, whose empty text makes showHint only restyle the field.
int hintSlot(int kind)
{
    switch (kind) {
    case 0:
        return AccountHint;
    case 2:
    case 6:
        return MobileHint;
    case 3:
    case 7:
        return CodeHint;
    case 4:
    case 8:
        return PasswordHint;
    case 5:
    case 9:
        return RepeatPasswordHint;
    case 10:
        return RoomHint;
    case 11:
        return ShortCodeHint;
    default:
        return NoHint;
    }
}

// True only for keys that would change the text, so arrows, Home, Tab or modifier-only presses
// leave the hint in place; a key counts when its first typed character is printable, so control
// characters from shortcuts such as Ctrl+A do not.
bool editsText(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString typed = event->text();
    return !typed.isEmpty() && typed.at(0).isPrint();
}

} // namespace

QCustomLineEdit::QCustomLineEdit(QWidget *parent) : QLineEdit(parent)
{
    // Ties the enum to the eight texts filled below; a changed count stops the build instead of
    // reading past m_hints.
    static_assert(HintCount == 8, "one text per slot of the hint table");
    m_hints[AccountHint] = QStringLiteral("填写主播个人版APP账户");
    m_hints[NoHint] = QString();
    m_hints[MobileHint] = QStringLiteral("请输入11位手机号");
    m_hints[CodeHint] = QStringLiteral("请输入验证码");
    m_hints[PasswordHint] = QStringLiteral("请输入6-18位数密码");
    m_hints[RepeatPasswordHint] = QStringLiteral("请再次输入密码");
    m_hints[RoomHint] = QStringLiteral("请输入直播间号码");
    m_hints[ShortCodeHint] = QStringLiteral("验证码");
    connect(this, &QLineEdit::textChanged, this, &QCustomLineEdit::onTextChanged);
}

// A kind with a hint replaces whatever text the field holds; a kind without one keeps the text but
// gives it the hint style.
void QCustomLineEdit::setKind(const int &kind)
{
    m_kind = kind;
    showHint();
}

QString QCustomLineEdit::hintText() const
{
    return m_hints[hintSlot(m_kind)];
}

QString QCustomLineEdit::userText() const
{
    return m_hintShown ? QString() : text();
}

bool QCustomLineEdit::isPasswordKind(int kind)
{
    return kind == 4 || kind == 5 || kind == 8 || kind == 9;
}

void QCustomLineEdit::showHint()
{
    const QString hint = hintText();
    if (!hint.isEmpty()) {
        // textChanged fires inside setText while the flag is set, so onTextChanged leaves
        // m_hintShown alone; m_hintShown is set only after the text is in.
        m_settingHint = true;
        setText(hint);
        m_settingHint = false;
        m_hintShown = true;
        // Normal echo keeps the hint of a password field readable instead of showing it as dots.
        if (isPasswordKind(m_kind))
            setEchoMode(QLineEdit::Normal);
    }
    setHintStyle();
}

void QCustomLineEdit::clearHint()
{
    // Only the hint itself is taken away: a text the user typed stays, even
    // when it reads like the hint.
    if (m_hintShown) {
        // The same guard as in showHint keeps the clear from being taken for a user edit.
        m_settingHint = true;
        clear();
        m_settingHint = false;
        m_hintShown = false;
        if (isPasswordKind(m_kind))
            setEchoMode(QLineEdit::Password);
    }
    setInputStyle();
}

void QCustomLineEdit::setHintStyle()
{
    setStyleSheet(kHintStyle);
}

void QCustomLineEdit::setInputStyle()
{
    // Kind 9 still gets the light style; 10 and 11 get the dark one.
    setStyleSheet(m_kind > 9 ? kDarkInputStyle : kLightInputStyle);
}

void QCustomLineEdit::onTextChanged()
{
    // Any change that is not ours (typing, setText by a form) makes the text
    // the user's.
    if (!m_settingHint)
        m_hintShown = false;
}

// Clearing before the base class places the cursor means a click into a hinted field starts on an
// empty field.
void QCustomLineEdit::mousePressEvent(QMouseEvent *event)
{
    clearHint();
    QLineEdit::mousePressEvent(event);
}

void QCustomLineEdit::focusInEvent(QFocusEvent *event)
{
    // Only Tab focus clears the hint here; a click clears it in mousePressEvent, and focus set by
    // code keeps it.
    if (event->reason() == Qt::TabFocusReason)
        clearHint();
    QLineEdit::focusInEvent(event);
}

void QCustomLineEdit::focusOutEvent(QFocusEvent *event)
{
    // An empty field on leaving gets its hint back; a field that still shows its hint is not empty
    // and keeps it.
    if (text().isEmpty())
        showHint();
    QLineEdit::focusOutEvent(event);
}

void QCustomLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_hintShown && editsText(event))
        clearHint();
    QLineEdit::keyPressEvent(event);
}

void QCustomLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Both a committed string and a preedit string count, so an input method's first composing
    // keystroke already removes the hint.
    if (m_hintShown && (!event->commitString().isEmpty() || !event->preeditString().isEmpty()))
        clearHint();
    QLineEdit::inputMethodEvent(event);
}

void QCustomLineEdit::dropEvent(QDropEvent *event)
{
    if (m_hintShown)
        clearHint();
    QLineEdit::dropEvent(event);
}
