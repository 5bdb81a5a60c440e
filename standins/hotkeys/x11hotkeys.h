#pragma once

#include "hotkeys.h"

#include <QHash>

struct xcb_connection_t;
struct _XCBKeySymbols;
class QSocketNotifier;

namespace tessiva {

// Global hot keys on an X server: each combination is a passive key grab on
// the root window of a connection of our own (four grabs, with and without
// Caps Lock and Num Lock), whose key presses are read as they arrive.
class X11HotKeys : public HotKeys
{
    Q_OBJECT
public:
    // A backend on $DISPLAY; nullptr when no display can be opened.
    static X11HotKeys *open();
    ~X11HotKeys() override;

    bool registerHotKey(WId window, int id, int modifiers, int virtualKey) override;
    bool unregisterHotKey(WId window, int id) override;
    QString backendName() const override { return QStringLiteral("x11"); }

private:
    struct Grab
    {
        quint8 keycode;
        quint16 mask;
    };

    explicit X11HotKeys(xcb_connection_t *connection);
    void readEvents();
    bool grab(const Grab &g);
    void ungrab(const Grab &g);

    xcb_connection_t *m_connection;
    _XCBKeySymbols *m_symbols;
    quint32 m_root;
    QSocketNotifier *m_notifier;
    QHash<QPair<WId, int>, Grab> m_grabs;
};

} // namespace tessiva
