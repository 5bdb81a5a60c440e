#pragma once

#include <QString>

namespace brennick {

// Command numbers of the platform's live-room socket. 201 is both the client's
// login and the server's "user enters".
constexpr int kCmdLogin = 201;
constexpr int kCmdEnter = 201;
constexpr int kCmdAdmin = 321;
constexpr int kCmdLevelUp = 332;
constexpr int kCmdMedal = 333;
constexpr int kCmdChat = 501;
constexpr int kCmdGift = 601;
constexpr int kCmdSong = 1901;
constexpr int kCmdSeat = 300103;

// Joins the fields of a queued chat entry and of the texts the intake hands
// out (chat, level-ups).
inline QString fieldSeparator()
{
    return QStringLiteral("@#&");
}

} // namespace brennick
