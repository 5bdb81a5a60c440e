#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include "records.h"

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace devserver {

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as it stood on the request line, still encoded
    QString path; // decoded path
    QUrlQuery query; // decoded query
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QDateTime received;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    // The one path segment between prefix and suffix, decoded; taken from the
    // target as sent, so an encoded "/" stays part of it. A null text when the
    // path is not prefix + one segment + suffix.
    QString segmentBetween(const QByteArray &prefix, const QByteArray &suffix) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool withhold = false; // never answer (the connection stays open)
    int delayMs = 0; // answer this much later
    // Answer as the request's route does (see byRoute).
    bool fromRoute = false;
    // A body without end after the headers (no length; the body would end
    // with the connection): as fast as the client takes it, or one byte every
    // trickleMs when that is above 0.
    bool endless = false;
    int trickleMs = 0;

    static HttpResponse json(const QJsonDocument &doc);
    static HttpResponse json(const QJsonObject &object);
    static HttpResponse text(const QByteArray &body,
                             const QByteArray &contentType = "text/plain; charset=utf-8");
    static HttpResponse error(int status, const QByteArray &body = QByteArray());
    static HttpResponse noReply();
    static HttpResponse delayed(HttpResponse response, int ms);
    // The route's own answer. Delayed, the route handles the request only
    // when its answer goes out, as a slow server that applies a change just
    // before it answers: delayed(byRoute(), ms).
    static HttpResponse byRoute();
    // A 200 answer whose body never ends: at full speed, or a byte every
    // intervalMs (so that a transfer time-out never fires).
    static HttpResponse endlessBody(const QByteArray &contentType = "application/json");
    static HttpResponse trickle(int intervalMs, const QByteArray &contentType = "application/json");
};

using HttpHandler = std::function<HttpResponse(const HttpRequest &)>;

// A small HTTP/1.1 server on loopback for the stand-in services. Requests are
// matched by method ("*" for any) and exact path, then by the longest path
// prefix; every request is recorded, answered or not (the latest kRecordLimit
// are kept, and no more than kRecordBytesLimit of them, records.h).
class HttpServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRecordedRequests = kRecordLimit;

    explicit HttpServer(const QString &name, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 port() const;
    QString origin() const; // "http://127.0.0.1:PORT"
    QString name() const { return m_name; }
    QString errorString() const;

    void route(const QByteArray &method, const QString &path, HttpHandler handler);
    void routePrefix(const QByteArray &method, const QString &prefix, HttpHandler handler);

    // Test controls: the next n requests on a path get this answer instead.
    void overrideNext(const QString &path, const HttpResponse &response, int times = 1);
    // Drops the answers set with overrideNext that are still unused.
    void clearOverrides() { m_overrides.clear(); }

    QList<HttpRequest> requests() const { return m_requests; }
    QList<HttpRequest> requestsTo(const QString &path) const;
    void clearRequests()
    {
        m_requests.clear();
        m_requestBytes = 0;
    }

signals:
    void requestReceived(const devserver::HttpRequest &request);
    // An answer to a recorded request went out (not for a request withheld
    // or refused before it could be read).
    void answered(const devserver::HttpRequest &request, int status);

private:
    struct Route
    {
        QByteArray method;
        QString path;
        bool prefix;
        HttpHandler handler;
    };
    struct Override
    {
        QString path;
        HttpResponse response;
        int times;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    HttpResponse dispatch(const HttpRequest &request);
    HttpResponse routeAnswer(const HttpRequest &request);
    void answer(QTcpSocket *socket, const HttpRequest &request, const HttpResponse &response);
    static void send(QTcpSocket *socket, const HttpResponse &response);
    static void sendEndless(QTcpSocket *socket, const HttpResponse &response);

    QString m_name;
    QTcpServer *m_server;
    QList<Route> m_routes;
    QList<Override> m_overrides;
    QList<HttpRequest> m_requests;
    long long m_requestBytes = 0; // their targets and bodies
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace devserver

Q_DECLARE_METATYPE(devserver::HttpRequest)
