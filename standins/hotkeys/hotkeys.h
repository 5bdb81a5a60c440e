#pragma once

#include <QMap>
#include <QObject>
#include <QPair>
#include <QWidget>

namespace tessiva {

// System-wide hot keys, in the terms of the key lists the sound board keeps:
// modifier flags (1 Alt, 2 Ctrl, 4 Shift, 8 Super) and a Windows virtual-key
// code. A combination is registered under an id chosen by the caller; when it
// is pressed in any application, activated(id) is emitted on the GUI thread.
// A combination already held (by this program or another) is refused.
//
// One backend serves the process, chosen at first use: X11 when a display can
// be opened, otherwise the null backend that refuses everything. Tests install
// a FakeHotKeys.
class HotKeys : public QObject
{
    Q_OBJECT
public:
    enum Modifier { Alt = 1, Control = 2, Shift = 4, Super = 8 };

    using QObject::QObject;
    ~HotKeys() override = default;

    // True when the combination is now held under (window, id).
    virtual bool registerHotKey(WId window, int id, int modifiers, int virtualKey) = 0;
    // Releases (window, id); false when nothing was held under it.
    virtual bool unregisterHotKey(WId window, int id) = 0;
    // A short name of the backend: "x11", "null" or "fake".
    virtual QString backendName() const = 0;

    // The process's backend (created on first use, never freed unless a test
    // replaced it).
    static HotKeys *instance();
    // Replaces the process's backend; the caller keeps ownership. nullptr
    // restores the backend chosen at start.
    static void setInstance(HotKeys *backend);

signals:
    void activated(int id);
};

// Refuses every combination (no display, or a platform without global keys).
class NullHotKeys : public HotKeys
{
    Q_OBJECT
public:
    using HotKeys::HotKeys;
    bool registerHotKey(WId, int, int, int) override { return false; }
    bool unregisterHotKey(WId, int) override { return false; }
    QString backendName() const override { return QStringLiteral("null"); }
};

// Registrations in memory and a press() to drive them, for tests.
class FakeHotKeys : public HotKeys
{
    Q_OBJECT
public:
    struct Registration
    {
        WId window;
        int id;
        int modifiers;
        int virtualKey;
    };

    using HotKeys::HotKeys;
    bool registerHotKey(WId window, int id, int modifiers, int virtualKey) override;
    bool unregisterHotKey(WId window, int id) override;
    QString backendName() const override { return QStringLiteral("fake"); }

    // Held registrations, in the order they were made.
    QList<Registration> registrations() const { return m_held; }
    // Every call of registerHotKey, accepted or not.
    QList<Registration> attempts() const { return m_attempts; }
    QList<int> released() const { return m_released; }
    // Presses a combination: emits activated for the id holding it, if any.
    // Returns whether some id held it.
    bool press(int modifiers, int virtualKey);

private:
    QList<Registration> m_held;
    QList<Registration> m_attempts;
    QList<int> m_released;
};

// The X keysym of a Windows virtual-key code (letters, digits, F1-F24, the
// keypad, arrows and editing keys, punctuation); 0 when there is none.
quint32 keysymOfVirtualKey(int virtualKey);
// The X modifier mask of the flags above.
quint16 x11ModifiersOf(int modifiers);

} // namespace tessiva
