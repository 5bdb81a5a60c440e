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
constexpr char kAnchorUserId[] = "300001"; // the anchor's platform user id
constexpr char kAnchorPlatformId[] = "400001"; // the anchor's platform id (kugou-style number)
constexpr char kAnchorNickname[] = "演示主播";

constexpr char kPlatformUserId[] = "300001"; // the signed-in platform user: the anchor
constexpr char kPlatformToken[] = "demo-platform-token-0001";
constexpr char kCookie[] = "RodIv=t=demo-platform-token-0001&KugooID=300001";

} // namespace devserver::demo
