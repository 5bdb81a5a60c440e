/*
 * Queries the X server over short-lived XCB connections to learn what the window manager did with
 * the program's windows. Root-window EWMH properties give the manager's presence, stacking order
 * and active window; per-window properties give frame extents, state, name, allowed actions and
 * transient owner. Each public function opens its own Connection, which connects on construction
 * and disconnects on destruction, so calls share no X state and each costs at least one round
 * trip. All property reads go through one helper that checks the reply format and unpacks 32-bit
 * values; a failed connection yields an empty or zero result.
 */
#include "wmkit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace wmkit {
namespace {

// Wraps one XCB connection to the display that DISPLAY names. Every member waits for its reply and
// frees it before returning, so callers never own XCB memory.
struct Connection
{
    Connection() : c(xcb_connect(nullptr, &screenNumber)) { }
    ~Connection() { xcb_disconnect(c); }
    // False when the connect failed; each public function checks this before sending any request.
    bool ok() const { return c && !xcb_connection_has_error(c); }
    xcb_window_t root() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps from the first root to the connection's default screen: with screenNumber 1, one
        // step.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        return it.data ? it.data->root : 0;
    }
    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }
    // The 8- or 32-bit values of a window's property of this type; empty when
    // the window has no such property.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint8_t format) const
    {
        QByteArray value;
        // An atom that does not exist cannot name a property on any window, so no request is sent.
        if (name == XCB_ATOM_NONE)
            return value;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, name, type, 0, 4096), nullptr);
        // A format mismatch or failed request leaves the value empty; when the type differs, the
        // server sends no value bytes, so the result is empty as well.
        if (reply && reply->format == format)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        free(reply);
        return value;
    }
    // A property of 32-bit values (windows, atoms).
    QList<quint32> values(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        const QByteArray bytes = property(window, name, type, 32);
        QList<quint32> out;
        // Takes whole 4-byte groups only: 12 bytes give three values, and a trailing partial group
        // is dropped.
        for (int i = 0; i + 4 <= bytes.size(); i += 4) {
            quint32 v;
            // memcpy avoids an unaligned read from the byte buffer.
            memcpy(&v, bytes.constData() + i, 4);
            out << v;
        }
        return out;
    }
    // The names of the atoms a window's property of atoms holds.
    QStringList atomNames(xcb_window_t window, const char *property) const
    {
        QStringList names;
        // Each atom costs a further round trip; an atom whose name lookup fails is skipped, so the
        // list can be shorter than the property.
        for (const quint32 a : values(window, atom(property), XCB_ATOM_ATOM)) {
            xcb_get_atom_name_reply_t *reply
                    = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
            if (reply)
                names << QString::fromLatin1(xcb_get_atom_name_name(reply),
                                             xcb_get_atom_name_name_length(reply));
            free(reply);
        }
        return names;
    }
    // Reads a root-window property of window ids, e.g. the single id in _NET_ACTIVE_WINDOW.
    QList<quint32> windows(const char *property) const
    {
        return values(root(), atom(property), XCB_ATOM_WINDOW);
    }

    int screenNumber = 0;
    xcb_connection_t *c;
};

} // namespace

// Polls every 50 ms on one connection; QTest::qWait keeps the program's event loop running between
// polls. The default 30000 ms allows about 600 polls.
bool waitForWindowManager(int timeoutMs)
{
    Connection x;
    if (!x.ok())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!x.windows("_NET_SUPPORTING_WM_CHECK").isEmpty())
            return true;
        QTest::qWait(50);
    }
    return false;
}

QList<quint32> stackingOrder()
{
    Connection x;
    return x.ok() ? x.windows("_NET_CLIENT_LIST_STACKING") : QList<quint32>();
}

bool isStackedAbove(const QWidget *above, const QWidget *below)
{
    const QList<quint32> order = stackingOrder();
    // window() maps a child widget to its top level, whose native id is the one the window manager
    // lists.
    const int a = order.indexOf(quint32(above->window()->winId()));
    const int b = order.indexOf(quint32(below->window()->winId()));
    // The list runs bottom first, so a higher index is higher on the stack; a window missing from
    // the list makes the answer false.
    return a >= 0 && b >= 0 && a > b;
}

quint32 activeWindow()
{
    Connection x;
    // value(0) gives 0 when the property is absent or empty.
    return x.ok() ? x.windows("_NET_ACTIVE_WINDOW").value(0) : 0;
}

void activate(const QWidget *window)
{
    Connection x;
    if (!x.ok())
        return;
    // Zero-initialised, so the sequence number and the unused data words are 0.
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->window()->winId());
    event.type = x.atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // asked for by the user
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The message goes to the root with the substructure masks and propagate 0, which is how EWMH
    // root messages reach the window manager.
    xcb_send_event(x.c, 0, x.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // A round trip before the connection closes: a request merely flushed to
    // a connection that then closes at once may never be read by a busy X
    // server, and the window manager never hears of it.
    free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
}

// Each round sends one activation, then waits up to 10 × 50 ms = 500 ms for Qt to report the
// window active. The clock is checked only between rounds, so a call can overrun timeoutMs by up
// to one round, and a timeoutMs of 0 returns false without trying.
bool activateAndWait(QWidget *window, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        activate(window);
        for (int i = 0; i < 10 && QApplication::activeWindow() != window->window(); ++i)
            QTest::qWait(50);
        if (QApplication::activeWindow() == window->window())
            return true;
    }
    return false;
}

QRect frameGeometry(const QWidget *window)
{
    Connection x;
    if (!x.ok())
        return QRect();
    const xcb_window_t id = xcb_window_t(window->window()->winId());
    // The geometry gives the client window's own size; the translation gives its origin in root
    // coordinates, which is where the window manager actually placed it.
    xcb_get_geometry_reply_t *size = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, id), nullptr);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
            x.c, xcb_translate_coordinates(x.c, id, x.root(), 0, 0), nullptr);
    QRect frame;
    // If either reply failed, the result stays a null QRect.
    if (size && origin) {
        // left, right, top, bottom
        const QList<quint32> extents
                = x.values(id, x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        // Absent extents read as 0, so the frame then equals the client rectangle. Example: client
        // at (100, 50), 400×300, extents 2, 2, 30, 2 → QRect(98, 20, 404, 332).
        const int left = int(extents.value(0)), right = int(extents.value(1));
        const int top = int(extents.value(2)), bottom = int(extents.value(3));
        frame = QRect(origin->dst_x - left, origin->dst_y - top, size->width + left + right,
                      size->height + top + bottom);
    }
    free(size);
    free(origin);
    return frame;
}

QString focusReport()
{
    Connection x;
    if (!x.ok())
        return QStringLiteral("no display");
    // Labels an X id with the matching top-level widget's object name, or its class name when
    // unnamed; ids belonging to no widget print as bare hex.
    auto name = [](quint32 id) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // internalWinId is used so that widgets without a native window are skipped rather
            // than given one.
            if (w->internalWinId() && quint32(w->internalWinId()) == id)
                return QStringLiteral("%1 (0x%2)").arg(
                        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName(),
                        QString::number(id, 16));
        }
        return QStringLiteral("0x%1").arg(QString::number(id, 16));
    };
    xcb_get_input_focus_reply_t *focus
            = xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr);
    // 0 when the focus request failed.
    const quint32 focused = focus ? focus->focus : 0;
    free(focus);
    // activeWindow opens a second connection of its own.
    const quint32 active = activeWindow();
    const QWidget *qtActive = QApplication::activeWindow();
    // Each shown window's state with the window manager (one it would not
    // activate is marked as demanding attention).
    QStringList windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->internalWinId())
            windows << QStringLiteral("%1 [%2]").arg(
                    name(quint32(w->internalWinId())),
                    x.atomNames(xcb_window_t(w->internalWinId()), "_NET_WM_STATE").join(' '));
    }
    return QStringLiteral("X focus on %1, the window manager's active window %2, the program's %3; %4")
            .arg(name(focused), active ? name(active) : QStringLiteral("none"),
                 qtActive ? name(quint32(qtActive->winId())) : QStringLiteral("none"),
                 windows.join(QStringLiteral("; ")));
}

quint32 transientFor(const QWidget *window)
{
    Connection x;
    if (!x.ok())
        return 0;
    const QList<quint32> owner = x.values(xcb_window_t(window->window()->winId()),
                                          XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    // WM_TRANSIENT_FOR holds one window id, so only the first value counts.
    return owner.isEmpty() ? 0 : owner.first();
}

QString windowName(const QWidget *window)
{
    Connection x;
    if (!x.ok())
        return QString();
    // Asks for 8-bit UTF8_STRING data; if either atom is not interned, the name atom is NONE and
    // the result is an empty string.
    return QString::fromUtf8(x.property(xcb_window_t(window->window()->winId()),
                                        x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), 8));
}

QStringList allowedActions(const QWidget *window)
{
    Connection x;
    return x.ok() ? x.atomNames(xcb_window_t(window->window()->winId()), "_NET_WM_ALLOWED_ACTIONS")
                  : QStringList();
}

QString saveScreenArea(const QRect &area, const QString &name)
{
    const QString dir = qEnvironmentVariable("TESSIVA_SCREENSHOT_DIR");
    QScreen *screen = QGuiApplication::primaryScreen();
    if (dir.isEmpty() || !screen)
        return QString();
    // A failed mkpath is not checked here; the save below then fails and the function returns an
    // empty string.
    QDir().mkpath(dir);
    // Lets pending paints reach the screen before pixels are grabbed.
    QApplication::processEvents();
    // Clips the area to the primary screen, so a rectangle wholly off it grabs nothing.
    const QRect shown = area.intersected(screen->geometry());
    const QPixmap picture
            = screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // The saved file's path on success, an empty string otherwise.
    return picture.save(file, "PNG") ? file : QString();
}

} // namespace wmkit
