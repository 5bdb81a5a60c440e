#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QWidget;

// Tests of window placement under a real window manager (run through
// tests/kit/run-under-wm): asks the X server what the window manager did.
namespace wmkit {

// Waits until a window manager runs on the display (it names itself on the
// root window); false after timeoutMs.
bool waitForWindowManager(int timeoutMs = 30000);

// The program's top-level windows as the window manager stacks them, bottom
// first (their X window ids).
QList<quint32> stackingOrder();

// Whether above is stacked higher than below.
bool isStackedAbove(const QWidget *above, const QWidget *below);

// The window's outer frame on the screen as the window manager shows it: its
// place and size from the X server, extended by the frame the window manager
// says it gave it (_NET_FRAME_EXTENTS). Qt's own frameGeometry() rests on frame
// margins it reads once and keeps, which can be out of date; this is what the
// user sees. An empty rectangle when the window is not on the screen.
QRect frameGeometry(const QWidget *window);

// Where the keyboard focus is, as the X server, the window manager and the
// program each have it, for the message of a failed activation.
QString focusReport();

// The window that the window manager is told a window belongs to
// (WM_TRANSIENT_FOR), 0 for none.
quint32 transientFor(const QWidget *window);

// The window's name as a taskbar or window switcher reads it (_NET_WM_NAME).
QString windowName(const QWidget *window);

// What the window manager lets the user do with the window
// (_NET_WM_ALLOWED_ACTIONS), by atom name: "_NET_WM_ACTION_MAXIMIZE_HORZ", ...
QStringList allowedActions(const QWidget *window);

// The window the window manager has made the active one (_NET_ACTIVE_WINDOW),
// 0 for none.
quint32 activeWindow();

// Asks the window manager to activate the window as a user's click would
// (focus included, which a program's own request may not get).
void activate(const QWidget *window);
// Activates the window that way until the program takes it as its active one;
// false when it never did within timeoutMs.
bool activateAndWait(QWidget *window, int timeoutMs = 30000);

// Saves a picture of the screen's area (what the window manager shows, frames
// included) as <TESSIVA_SCREENSHOT_DIR>/<name>.png when that variable is set.
QString saveScreenArea(const QRect &area, const QString &name);

} // namespace wmkit
