/*
 * Grabs hot keys on the X root window through its own XCB connection. registerHotKey maps a
 * virtual key to the first keycode of its keysym, then makes four checked grabs, one for each Caps
 * Lock and Num Lock combination. A socket notifier on the connection calls readEvents. That drains
 * the queue, matches each key press against m_grabs with the lock bits removed, and refreshes the
 * keysym table when the keyboard mapping changes.
 */
#include "x11hotkeys.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace tessiva {

namespace {

// Caps Lock and Num Lock do not change a combination.
constexpr quint16 kLockMask = XCB_MOD_MASK_LOCK;
constexpr quint16 kNumLockMask = XCB_MOD_MASK_2;
// Each combination is grabbed with each of these four masks added, so it fires whatever state Caps
// Lock and Num Lock are in.
const quint16 kLockVariants[] = {0, kLockMask, kNumLockMask, kLockMask | kNumLockMask};

} // namespace

X11HotKeys *X11HotKeys::open()
{
    // With DISPLAY unset, no connection is tried; xcb_connect(nullptr, …) below reads the same
    // variable.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        // A connection in error is still allocated, so it is disconnected before giving up.
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    return new X11HotKeys(connection);
}

X11HotKeys::X11HotKeys(xcb_connection_t *connection)
    : m_connection(connection), m_symbols(xcb_key_symbols_alloc(connection)), m_root(0)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Only the first screen's root is used. With no screen, m_root stays 0 and every registration
    // is refused.
    if (it.rem)
        m_root = it.data->root;
    // The notifier fires when the connection's socket has data, which is how presses reach
    // readEvents.
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection),
                                     QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11HotKeys::readEvents);
}

X11HotKeys::~X11HotKeys()
{
    for (const Grab &g : qAsConst(m_grabs))
        ungrab(g);
    // The ungrab requests are flushed here so they reach the server before the connection closes.
    xcb_flush(m_connection);
    xcb_key_symbols_free(m_symbols);
    xcb_disconnect(m_connection);
}

bool X11HotKeys::grab(const Grab &g)
{
    bool ok = true;
    for (quint16 variant : kLockVariants) {
        xcb_void_cookie_t cookie
                = xcb_grab_key_checked(m_connection, 1, m_root, g.mask | variant, g.keycode,
                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // xcb_request_check waits for the server's answer to each grab. A grab fails when another
        // client already holds that key and mask, for instance. The error reply must be freed by
        // the caller.
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            std::free(error);
            ok = false;
        }
    }
    // When any of the four grabs fails, all four are undone, so a combination is never left
    // half-held.
    if (!ok)
        ungrab(g);
    return ok;
}

void X11HotKeys::ungrab(const Grab &g)
{
    for (quint16 variant : kLockVariants)
        xcb_ungrab_key(m_connection, g.keycode, m_root, g.mask | variant);
    // The ungrabs are unchecked, so the flush is what sends them.
    xcb_flush(m_connection);
}

// For example, Ctrl+A with id 3 maps vk 0x41 to keysym 0x61 and then to that key's current
// keycode, with mask 4. The request is refused on an already-held (window, id), an unmapped key, a
// keysym with no keycode, a keycode and mask already grabbed here, or a grab the server rejects.
bool X11HotKeys::registerHotKey(WId window, int id, int modifiers, int virtualKey)
{
    const QPair<WId, int> key(window, id);
    if (m_grabs.contains(key) || !m_root)
        return false;
    const quint32 keysym = keysymOfVirtualKey(virtualKey);
    if (!keysym)
        return false;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    if (!codes)
        return false;
    // Only the first keycode that produces the keysym is grabbed; the list is freed straight
    // after.
    const Grab g{codes[0], x11ModifiersOf(modifiers)};
    std::free(codes);
    if (g.keycode == XCB_NO_SYMBOL)
        return false;
    for (const Grab &held : qAsConst(m_grabs)) {
        if (held.keycode == g.keycode && held.mask == g.mask)
            return false;
    }
    if (!grab(g))
        return false;
    m_grabs.insert(key, g);
    return true;
}

bool X11HotKeys::unregisterHotKey(WId window, int id)
{
    const auto it = m_grabs.find(qMakePair(window, id));
    if (it == m_grabs.end())
        return false;
    ungrab(it.value());
    m_grabs.erase(it);
    return true;
}

void X11HotKeys::readEvents()
{
    // The queue is drained in full, because the notifier fires only once for all the data that has
    // arrived.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The high bit, set on events sent by another client, is masked off before the type is
        // compared.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
            // The lock bits and everything above the low eight modifier bits are removed, so the
            // mask compares with the stored one. For example, Ctrl with Num Lock on gives 4|16,
            // which becomes 4.
            const quint16 mask = press->state & quint16(~(kLockMask | kNumLockMask))
                                 & quint16(0xff);
            int hit = -1;
            for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
                if (it.value().keycode == press->detail && it.value().mask == mask) {
                    hit = it.key().second;
                    break;
                }
            }
            if (hit >= 0)
                emit activated(hit);
        } else if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
            // This keeps later keysym lookups current. Grabs already made keep their old keycodes.
            xcb_refresh_keyboard_mapping(m_symbols,
                                         reinterpret_cast<xcb_mapping_notify_event_t *>(event));
        }
        std::free(event);
    }
}

} // namespace tessiva
