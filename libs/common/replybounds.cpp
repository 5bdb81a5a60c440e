/*
 * Bounds a network reply by its kind's largest body and overall deadline. boundReply connects
 * three size checks and a single-shot timer to the reply, and each one holds a copy of the same
 * Bounds value. The first bound that is passed stores its reason in a dynamic property, may write
 * a warn line, and aborts the reply. overrunOf reads that reason back. Every connection uses the
 * reply, or the timer that the reply owns, as its context, so the connections end when the reply
 * does.
 */
#include "replybounds.h"

#include "logline.h"
#include "settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <limits>

namespace tessiva {

namespace {

// Name of the dynamic property that carries why a reply was aborted.
constexpr char kOverrunProperty[] = "tessivaReplyOverrun";

// Each lambda gets its own copy. The raw reply pointer stays usable because those lambdas run only
// while the reply, their context object, lives.
struct Bounds
{
    QNetworkReply *reply;
    qint64 maxBytes;
    const char *function;
    int sourceLine;

    void end(const QByteArray &why) const
    {
        // The property is set before abort(), so a signal that abort() emits and that reaches
        // end() again stops here; only the first reason is kept and logged.
        if (reply->isFinished() || reply->property(kOverrunProperty).isValid())
            return;
        reply->setProperty(kOverrunProperty, why);
        if (function)
            appendWarnLine(function, sourceLine,
                           reply->url().path(QUrl::FullyEncoded).toLatin1() + ": request ended, "
                                   + why);
        // Finishes the reply at once: nothing of this may be used after it.
        reply->abort();
    }

    void checkSize(qint64 bytes) const
    {
        // Strictly greater: a JSON body of exactly 4194304 bytes passes, and one of 4194305 bytes
        // is aborted.
        if (bytes > maxBytes)
            end("body over " + QByteArray::number(maxBytes) + " bytes");
    }
};

struct KindBounds
{
    qint64 maxBytes;
    int deadlineTimeouts;
};

KindBounds boundsOf(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::Picture:
        return {kPictureReplyMaxBytes, kPictureDeadlineTimeouts};
    case ReplyKind::Sound:
        return {kSoundReplyMaxBytes, kSoundDeadlineTimeouts};
    case ReplyKind::Json:
        break;
    }
    // Json, and any value outside the listed cases, gets the JSON bounds.
    return {kJsonReplyMaxBytes, kJsonDeadlineTimeouts};
}

} // namespace

qint64 replyMaxBytes(ReplyKind kind)
{
    return boundsOf(kind).maxBytes;
}

int replyDeadlineTimeouts(ReplyKind kind)
{
    return boundsOf(kind).deadlineTimeouts;
}

int replyDeadlineMs(ReplyKind kind)
{
    // Computed in 64 bits and clamped. The default 30000 ms gives 60000 for JSON and pictures and
    // 120000 for sound; a setting of 1500000000 would give 3000000000, which is clamped to
    // 2147483647.
    const qint64 ms = qint64(Settings::httpTimeoutMs()) * replyDeadlineTimeouts(kind);
    return int(qMin<qint64>(ms, std::numeric_limits<int>::max()));
}

void boundReply(QNetworkReply *reply, ReplyKind kind)
{
    boundReply(reply, kind, nullptr, 0);
}

void boundReply(QNetworkReply *reply, ReplyKind kind, const char *function, int sourceLine)
{
    if (!reply || reply->isFinished())
        return;
    const Bounds bounds {reply, replyMaxBytes(kind), function, sourceLine};

    // A declared Content-Length lets an oversized body be refused before it arrives. A missing or
    // non-numeric header leaves known false and skips the check.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [bounds] {
        bool known = false;
        const qint64 declared
                = bounds.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            bounds.checkSize(declared);
    });
    // Progress signals come at most every 100 ms; readyRead comes with each
    // piece of the body, which the callers read once the reply finished.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [bounds] { bounds.checkSize(bounds.reply->bytesAvailable()); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [bounds](qint64 received) { bounds.checkSize(received); });

    // Read once here, so a later change of the setting does not move this reply's deadline.
    const int deadlineMs = replyDeadlineMs(kind);
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [bounds, deadlineMs] {
        bounds.end("no end after " + QByteArray::number(deadlineMs) + " ms");
    });
    // A reply that ends normally stops its timer and so is never marked as overrun.
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(deadlineMs);
}

QNetworkReply *boundedGet(QNetworkAccessManager *manager, QNetworkRequest request, ReplyKind kind,
                          const char *function, int sourceLine)
{
    request.setTransferTimeout(Settings::httpTimeoutMs());
    QNetworkReply *reply = manager->get(request);
    boundReply(reply, kind, function, sourceLine);
    return reply;
}

QByteArray overrunOf(const QNetworkReply *reply)
{
    return reply ? reply->property(kOverrunProperty).toByteArray() : QByteArray();
}

} // namespace tessiva
