#pragma once

// The seeded demo account and live demo room that every stand-in agrees on.
namespace devserver::demo {

constexpr char kMobile[] = "13800000000";
constexpr char kPassword[] = "demo1234";
constexpr char kAccountId[] = "1";
constexpr char kMakerToken[] = "demo-maker-token-0001"; // the account's standing maker token
constexpr char kCreateTime[] = "2026-01-01 08:00:00";
constexpr int kPopularityQuota = 300; // popularity orders granted to the account

constexpr char kRoomId[] = "100001"; // the anchor's live room
constexpr char kRoomCustomId[] = "8888"; // the room's short number, also accepted by the room check
constexpr char kAnchorUserId[] = "300001"; // the anchor's platform user id
constexpr char kAnchorPlatformId[] = "400001"; // the anchor's platform id ("rodivodId")
constexpr char kAnchorNickname[] = "演示主播";
constexpr int kAnchorRichLevel = 11;
constexpr char kAnchorStarLevel[] = "5";
constexpr char kAnchorStarName[] = "五星";
constexpr char kAnnouncement[] = "欢迎来到演示直播间";

constexpr char kPlatformUserId[] = "300001"; // the signed-in platform user: the anchor
constexpr char kPlatformToken[] = "demo-platform-token-0001";
// The platform login cookie as the embedded login reports it ("RodIv=" and
// the cookie's value); its "t" part is the platform token.
constexpr char kCookie[] = "RodIv=RodIvID=400001&t=demo-platform-token-0001&UserID=300001";
// The anchor's sign-in on the platform login pages (QQ, WeChat, account), by
// this name or the platform id; the page sets the cookie above.
constexpr char kPlatformLoginName[] = "demoanchor";
constexpr char kPlatformLoginPassword[] = "anchor1234";

// A second account for meeting the demo account in a voice room (the run
// script's --guest copy of the program signs in with it).
constexpr char kGuestMobile[] = "13800000001";
constexpr char kGuestPassword[] = "guest1234";
constexpr char kGuestAccountId[] = "2";
constexpr char kGuestMakerToken[] = "demo-maker-token-0002";
constexpr char kGuestRoomId[] = "100101"; // the room bound to the guest account

// A viewer of the demo room (the robot's usual mute and kick target).
constexpr char kViewerUserId[] = "300002";
constexpr char kViewerPlatformId[] = "400002";
constexpr char kViewerNickname[] = "路过的观众";
constexpr char kViewerToken[] = "demo-platform-token-0002";
constexpr char kViewerLoginName[] = "demoviewer";
constexpr char kViewerLoginPassword[] = "viewer1234";

// Live rooms of other anchors that the demo anchor meets in PKs; the socket
// scheduler sends their sockets to the PK room socket stand-in.
constexpr const char *kPkRoomIds[] = {"100101", "100102"};
// Their anchors, room by room: platform user id, platform id ("rodivodId"),
// nickname, the room's short number and star level.
constexpr const char *kPkAnchorUserIds[] = {"300101", "300102"};
constexpr const char *kPkAnchorPlatformIds[] = {"400101", "400102"};
constexpr const char *kPkAnchorNicknames[] = {"对面的主播", "隔壁的主播"};
constexpr const char *kPkRoomCustomIds[] = {"8101", "8102"};
constexpr const char *kPkAnchorStarLevels[] = {"3", "4"};

} // namespace devserver::demo
