/*
 * Implements a loopback HTTP/1.1 server that parses requests from raw socket bytes, records each
 * one, and answers from registered handlers or from queued one-off overrides. Each socket gets its
 * own byte buffer in m_buffers; onReadyRead cuts complete requests out of it, dispatch picks an
 * override or a route, and answer or a delay timer writes the reply through send or sendEndless.
 * Answers can be withheld, delayed, worked out late by the route, or streamed without end.
 * Connections stay open after an answer, so several requests can arrive on one socket.
 */
#include "httpserver.h"
#include "records.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace devserver {

namespace {

// These cap an unfinished header block and a declared body size; the chunk size is the unit
// sendEndless writes at full speed.
constexpr int kMaxHeaderBytes = 64 * 1024;
constexpr int kMaxBodyBytes = 32 * 1024 * 1024;
constexpr int kEndlessChunkBytes = 64 * 1024;

// Codes outside this list still go out, with the generic phrase Status in the status line, and
// error also uses it as the body.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// Works on the raw target so that an encoded slash stays inside the segment. Example: prefix
// /room/, suffix /info and target /room/12%2F3/info?x=1 give 12/3, while /room//info or
// /room/a/b/info give a null string.
QString HttpRequest::segmentBetween(const QByteArray &prefix, const QByteArray &suffix) const
{
    QByteArray t = target;
    const int q = t.indexOf('?');
    if (q >= 0)
        t.truncate(q);
    if (!t.startsWith(prefix) || !t.endsWith(suffix) || t.size() <= prefix.size() + suffix.size())
        return QString();
    const QByteArray encoded = t.mid(prefix.size(), t.size() - prefix.size() - suffix.size());
    if (encoded.contains('/'))
        return QString();
    return QUrl::fromPercentEncoding(encoded);
}

HttpResponse HttpResponse::json(const QJsonDocument &doc)
{
    HttpResponse r;
    r.body = doc.toJson(QJsonDocument::Compact);
    return r;
}

HttpResponse HttpResponse::json(const QJsonObject &object)
{
    return json(QJsonDocument(object));
}

HttpResponse HttpResponse::text(const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse r;
    r.body = body;
    r.contentType = contentType;
    return r;
}

// With an empty body the reason phrase becomes the body, so error(404) sends Not Found as plain
// text.
HttpResponse HttpResponse::error(int status, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.body = body.isEmpty() ? reasonPhrase(status) : body;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

HttpResponse HttpResponse::noReply()
{
    HttpResponse r;
    r.withhold = true;
    return r;
}

HttpResponse HttpResponse::delayed(HttpResponse response, int ms)
{
    response.delayMs = ms;
    return response;
}

HttpResponse HttpResponse::byRoute()
{
    HttpResponse r;
    r.fromRoute = true;
    return r;
}

HttpResponse HttpResponse::endlessBody(const QByteArray &contentType)
{
    HttpResponse r;
    r.contentType = contentType;
    r.endless = true;
    return r;
}

// An intervalMs below 1 is raised to 1, so the timer always has a positive period.
HttpResponse HttpResponse::trickle(int intervalMs, const QByteArray &contentType)
{
    HttpResponse r = endlessBody(contentType);
    r.trickleMs = qMax(1, intervalMs);
    return r;
}

HttpServer::HttpServer(const QString &name, QObject *parent)
    : QObject(parent), m_name(name), m_server(new QTcpServer(this))
{
    // Registering the request type lets it travel through queued signal connections.
    qRegisterMetaType<devserver::HttpRequest>();
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() = default;

// Binds only to the loopback address; port 0 lets the system choose a port, which port() then
// reports.
bool HttpServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

void HttpServer::close()
{
    m_server->close();
}

bool HttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

QString HttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString HttpServer::errorString() const
{
    return m_server->errorString();
}

void HttpServer::route(const QByteArray &method, const QString &path, HttpHandler handler)
{
    // Routes are only appended; their order decides ties, where the one registered first wins (see
    // routeAnswer).
    m_routes.append({method, path, false, std::move(handler)});
}

void HttpServer::routePrefix(const QByteArray &method, const QString &prefix, HttpHandler handler)
{
    m_routes.append({method, prefix, true, std::move(handler)});
}

void HttpServer::overrideNext(const QString &path, const HttpResponse &response, int times)
{
    // Overrides are kept in order, so two overrides for one path are used first in, first out. A
    // times of zero or less still gives one use.
    m_overrides.append({path, response, times});
}

QList<HttpRequest> HttpServer::requestsTo(const QString &path) const
{
    QList<HttpRequest> out;
    for (const HttpRequest &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

void HttpServer::onNewConnection()
{
    // Drains every pending connection. Each gets an empty buffer that lives until its disconnected
    // signal removes it and schedules the socket for deletion.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    // A late readyRead for a socket already dropped from m_buffers is ignored.
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());

    while (true) {
        // Pipelined requests are handled in turn: each pass cuts one complete request off the
        // front of the buffer, then loops for the next.
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            // With no blank line yet, more than 64 KiB of pending header bytes ends the connection
            // with 400; fewer bytes just wait for more data.
            if (buffer.size() > kMaxHeaderBytes) {
                send(socket, HttpResponse::error(400));
                socket->disconnectFromHost();
            }
            return;
        }

        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 2) {
            send(socket, HttpResponse::error(400));
            socket->disconnectFromHost();
            return;
        }

        HttpRequest request;
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        request.received = QDateTime::currentDateTime();
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(),
                                       line.mid(colon + 1).trimmed());
        }

        bool ok = true;
        // A missing Content-Length means no body. A value that is not a number, is negative or is
        // over 32 MiB is refused with 413.
        const int length = request.headers.value("content-length", "0").toInt(&ok);
        if (!ok || length < 0 || length > kMaxBodyBytes) {
            send(socket, HttpResponse::error(413));
            socket->disconnectFromHost();
            return;
        }
        // Example: a header end at 100 and a length of 20 need at least 124 buffered bytes, the
        // extra 4 being the CRLFCRLF blank line.
        if (buffer.size() < headerEnd + 4 + length)
            return; // the body is still coming
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        // The target is only a path with a query, so a fixed scheme and host are put in front to
        // let QUrl split and decode it.
        const QUrl url(QStringLiteral("http://localhost") + QString::fromLatin1(request.target),
                       QUrl::StrictMode);
        request.path = url.path(QUrl::FullyDecoded);
        request.query = QUrlQuery(url);

        // Recording happens before dispatch, so withheld and delayed requests are in the log too.
        // A record's size is its target bytes plus its body bytes.
        keepRecentWithin(m_requests, request, m_requestBytes, [](const HttpRequest &r) {
            return (long long)(r.target.size() + r.body.size());
        });
        emit requestReceived(request);

        const HttpResponse response = dispatch(request);
        if (response.withhold)
            return; // leave the client waiting
        if (response.delayMs > 0) {
            // The timer is parented to the socket, so it is dropped if the socket goes first. The
            // loop continues at once, so later requests on this socket may be answered before this
            // one.
            QTimer::singleShot(response.delayMs, socket, [this, socket, request, response] {
                // A route's own answer is worked out now; it goes out at once.
                const HttpResponse late = response.fromRoute ? routeAnswer(request) : response;
                if (!late.withhold)
                    answer(socket, request, late);
            });
            continue;
        }
        answer(socket, request, response);
    }
}

HttpResponse HttpServer::dispatch(const HttpRequest &request)
{
    // The first override whose decoded path matches wins and loses one use. An undelayed byRoute
    // override runs the route now; a delayed one is returned as it is and resolved by the timer in
    // onReadyRead.
    for (int i = 0; i < m_overrides.size(); ++i) {
        Override &o = m_overrides[i];
        if (o.path == request.path) {
            const HttpResponse r = o.response;
            if (--o.times <= 0)
                m_overrides.removeAt(i);
            return r.fromRoute && r.delayMs <= 0 ? routeAnswer(request) : r;
        }
    }
    return routeAnswer(request);
}

HttpResponse HttpServer::routeAnswer(const HttpRequest &request)
{
    // Exact paths beat prefixes, and a longer prefix beats a shorter one: with prefixes /a and
    // /a/b, a request for /a/b/c chooses /a/b. A path matched only under another method gives 405;
    // no match at all gives 404.
    const Route *best = nullptr;
    bool pathKnown = false;
    for (const Route &r : m_routes) {
        const bool matches = r.prefix ? request.path.startsWith(r.path) : request.path == r.path;
        if (!matches)
            continue;
        pathKnown = true;
        if (r.method != "*" && r.method != request.method)
            continue;
        if (!best || (!r.prefix && best->prefix)
            || (r.prefix && best->prefix && r.path.size() > best->path.size()))
            best = &r;
    }
    if (!best)
        return HttpResponse::error(pathKnown ? 405 : 404);
    return best->handler(request);
}

void HttpServer::answer(QTcpSocket *socket, const HttpRequest &request,
                        const HttpResponse &response)
{
    send(socket, response);
    emit answered(request, response.status);
}

void HttpServer::send(QTcpSocket *socket, const HttpResponse &response)
{
    if (response.endless) {
        sendEndless(socket, response);
        return;
    }
    // Content-Length always follows the body size and Connection: keep-alive is always last, so
    // custom headers sit between them.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
            + reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += response.body;
    socket->write(out);
}

void HttpServer::sendEndless(QTcpSocket *socket, const HttpResponse &response)
{
    // The body would end with the connection, which the server never closes.
    socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' '
                  + reasonPhrase(response.status) + "\r\nContent-Type: " + response.contentType
                  + "\r\nConnection: close\r\n\r\n");
    // The trickle timer is a child of the socket, so it stops when the socket is deleted.
    if (response.trickleMs > 0) {
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(response.trickleMs);
        return;
    }
    // At full speed, but never more than a few chunks waiting in this
    // process: the next chunk goes out as the client takes the previous ones.
    static const QByteArray chunk(kEndlessChunkBytes, '0');
    // Keeps fewer than four chunks queued. With 200 KiB waiting, one 64 KiB chunk is added to
    // reach 264 KiB, and bytesWritten calls this again as the client drains it.
    auto refill = [socket] {
        while (socket->bytesToWrite() < 4 * kEndlessChunkBytes)
            socket->write(chunk);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    refill();
}

} // namespace devserver
