#pragma once

namespace brennick {

// Reply texts of flags 100 and above (the idle mark 99999 included) belong to
// the chat-room client; every lower flag, negative ones too, to the web client.
constexpr int kChatFlagFloor = 100;

enum class ReplyRoute { WebClient, ChatClient };

constexpr ReplyRoute routeForFlag(int flag)
{
    return flag >= kChatFlagFloor ? ReplyRoute::ChatClient : ReplyRoute::WebClient;
}

} // namespace brennick
