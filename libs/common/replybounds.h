#pragma once

#include <QByteArray>
#include <QtGlobal>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace tessiva {

// What a download fetches. Every kind has a largest body and an overall
// deadline; the transfer time-out of a request (Settings::httpTimeoutMs) only
// fires while no data arrives, so a server that answers without end, or a
// byte now and then, would otherwise hold a request and grow its body for
// ever.
enum class ReplyKind {
    Json, // replies of the web APIs, room and ranking information
    Picture, // avatars, level and star icons
    Sound, // the sound board's files
};

constexpr qint64 kJsonReplyMaxBytes = 4 * 1024 * 1024;
constexpr qint64 kPictureReplyMaxBytes = 4 * 1024 * 1024;
constexpr qint64 kSoundReplyMaxBytes = 32 * 1024 * 1024;

// The overall deadline of a request, as a multiple of the transfer time-out
// (30 s by default): JSON replies and pictures get a minute, sound files two.
constexpr int kJsonDeadlineTimeouts = 2;
constexpr int kPictureDeadlineTimeouts = 2;
constexpr int kSoundDeadlineTimeouts = 4;

qint64 replyMaxBytes(ReplyKind kind);
// The deadline in transfer time-outs, and in milliseconds as set now.
int replyDeadlineTimeouts(ReplyKind kind);
int replyDeadlineMs(ReplyKind kind);

// Bounds a started request by its kind: once its body passes the kind's
// largest size (as the reply declares it, or as it arrives) or the request
// runs past the kind's deadline, it is aborted, so that it finishes at once
// with QNetworkReply::OperationCanceledError, on its caller's error path.
//
// TESSIVA_BOUND_REPLY(reply, kind, function) then writes one warn line that
// names the function, the reply's path (never its query, which may hold
// credentials) and the bound it passed. A caller whose error path writes a
// warn line of its own for every failed reply uses boundReply(reply, kind)
// and puts overrunOf() into its line instead.
void boundReply(QNetworkReply *reply, ReplyKind kind);
void boundReply(QNetworkReply *reply, ReplyKind kind, const char *function, int sourceLine);

// Starts a GET of the request with the program's transfer time-out
// (Settings::httpTimeoutMs), bounded by its kind as TESSIVA_BOUND_REPLY
// bounds it; TESSIVA_BOUNDED_GET names the calling function in the warn line.
QNetworkReply *boundedGet(QNetworkAccessManager *manager, QNetworkRequest request, ReplyKind kind,
                          const char *function, int sourceLine);

// Why a bounded reply was aborted ("body over 4194304 bytes", "no end after
// 60000 ms"); empty for a reply that stayed within its bounds.
QByteArray overrunOf(const QNetworkReply *reply);

} // namespace tessiva

#define TESSIVA_BOUND_REPLY(reply, kind, function)                                                 \
    ::tessiva::boundReply((reply), (kind), (function), __LINE__)

#define TESSIVA_BOUNDED_GET(manager, request, kind, function)                                      \
    ::tessiva::boundedGet((manager), (request), (kind), (function), __LINE__)
