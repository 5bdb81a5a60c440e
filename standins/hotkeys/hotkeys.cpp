/*
 * Picks the process-wide hot-key backend and lets tests override it. Also holds the in-memory test
 * backend and turns virtual keys and modifier flags into X keysyms and masks. instance() returns
 * the override while one is set; otherwise it returns the backend chosen once, at its first use.
 */
#include "hotkeys.h"

#include "x11hotkeys.h"

namespace tessiva {

namespace {

// A test's backend, not owned here; nullptr means use the chosen one.
HotKeys *g_override = nullptr;

HotKeys *chosenAtStart()
{
    // Runs only when instance() is first called with no override set, so a test that installs its
    // backend first never opens a display. The backend made here is never freed.
    static HotKeys *backend = [] {
        HotKeys *x11 = X11HotKeys::open();
        return x11 ? x11 : static_cast<HotKeys *>(new NullHotKeys);
    }();
    return backend;
}

} // namespace

HotKeys *HotKeys::instance()
{
    return g_override ? g_override : chosenAtStart();
}

void HotKeys::setInstance(HotKeys *backend)
{
    g_override = backend;
}

// Every call is logged first, and only then checked. The registration is refused if any held
// registration uses the same combination, whatever its window, or if the same (window, id) pair is
// already held.
bool FakeHotKeys::registerHotKey(WId window, int id, int modifiers, int virtualKey)
{
    const Registration r{window, id, modifiers, virtualKey};
    m_attempts.append(r);
    for (const Registration &held : qAsConst(m_held)) {
        if ((held.modifiers == modifiers && held.virtualKey == virtualKey)
            || (held.window == window && held.id == id))
            return false;
    }
    m_held.append(r);
    return true;
}

bool FakeHotKeys::unregisterHotKey(WId window, int id)
{
    // Since registerHotKey refuses a duplicate pair, at most one entry matches. Only its id is
    // recorded as released.
    for (int i = 0; i < m_held.size(); ++i) {
        if (m_held.at(i).window == window && m_held.at(i).id == id) {
            m_held.removeAt(i);
            m_released.append(id);
            return true;
        }
    }
    return false;
}

bool FakeHotKeys::press(int modifiers, int virtualKey)
{
    // A combination is held by at most one registration, so the first match is the only one.
    // activated is emitted at once, inside press.
    for (const Registration &held : qAsConst(m_held)) {
        if (held.modifiers == modifiers && held.virtualKey == virtualKey) {
            emit activated(held.id);
            return true;
        }
    }
    return false;
}

quint32 keysymOfVirtualKey(int vk)
{
    // For example, 0x41 ('A') gives 0x61, and F1 (0x70) gives 0xffbe while F24 (0x87) gives
    // 0xffd5. Keypad 0 (0x60) gives 0xffb0.
    if (vk >= 0x41 && vk <= 0x5A) // A-Z: the lower-case keysym
        return quint32(vk + 0x20);
    if (vk >= 0x30 && vk <= 0x39) // 0-9
        return quint32(vk);
    if (vk >= 0x70 && vk <= 0x87) // F1-F24
        return quint32(0xffbe + (vk - 0x70));
    if (vk >= 0x60 && vk <= 0x69) // keypad 0-9
        return quint32(0xffb0 + (vk - 0x60));
    // Built once, on the first call that reaches it.
    static const QMap<int, quint32> others = {
        {0x08, 0xff08}, {0x09, 0xff09}, {0x0D, 0xff0d}, {0x10, 0xffe1}, {0x11, 0xffe3},
        {0x12, 0xffe9}, {0x13, 0xff13}, {0x14, 0xffe5}, {0x1B, 0xff1b}, {0x20, 0x0020},
        {0x21, 0xff55}, {0x22, 0xff56}, {0x23, 0xff57}, {0x24, 0xff50}, {0x25, 0xff51},
        {0x26, 0xff52}, {0x27, 0xff53}, {0x28, 0xff54}, {0x2C, 0xff61}, {0x2D, 0xff63},
        {0x2E, 0xffff}, {0x6A, 0xffaa}, {0x6B, 0xffab}, {0x6D, 0xffad}, {0x6E, 0xffae},
        {0x6F, 0xffaf}, {0x90, 0xff7f}, {0x91, 0xff14}, {0xBA, 0x003b}, {0xBB, 0x003d},
        {0xBC, 0x002c}, {0xBD, 0x002d}, {0xBE, 0x002e}, {0xBF, 0x002f}, {0xC0, 0x0060},
        {0xDB, 0x005b}, {0xDC, 0x005c}, {0xDD, 0x005d}, {0xDE, 0x0027},
    };
    // Any code not covered gives 0, which registerHotKey treats as a key it cannot grab.
    return others.value(vk, 0);
}

// For example, Ctrl|Alt (2|1 = 3) gives 4|8 = 12. Flag bits other than the four known ones are
// dropped.
quint16 x11ModifiersOf(int modifiers)
{
    quint16 mask = 0;
    if (modifiers & HotKeys::Shift)
        mask |= 1; // ShiftMask
    if (modifiers & HotKeys::Control)
        mask |= 4; // ControlMask
    if (modifiers & HotKeys::Alt)
        mask |= 8; // Mod1Mask
    if (modifiers & HotKeys::Super)
        mask |= 64; // Mod4Mask
    return mask;
}

} // namespace tessiva
