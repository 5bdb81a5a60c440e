#pragma once

#include <QObject>
#include <QString>

class QWebEnginePage;

namespace tessiva {

// Writes text as a JavaScript string literal in single quotes, so that a
// script holding it receives exactly that text: quotes, backslashes, line
// breaks (also U+2028 and U+2029), control characters, unpaired surrogates
// and "<" are written as escapes; everything else stands as it is.
QString javaScriptStringLiteral(const QString &text);

} // namespace tessiva

// The bridge between an embedded page and its page widget. The widget
// registers it in the view's web channel under the name "context"; the page
// calls onReceiveWebMsg with one text, and the widget answers through
// sendMessageToJS, which calls the page's global function recvMessage.
class TInteractObj : public QObject
{
    Q_OBJECT
public:
    explicit TInteractObj(QObject *parent = nullptr);

    // Runs "recvMessage('<text>');" in the page's main script world without
    // waiting for a result; the page receives the text unchanged.
    static void sendMessageToJS(QWebEnginePage *page, const QString &text);

public slots:
    // Called by the page's script through the web channel.
    void onReceiveWebMsg(QString msg);

signals:
    void SigReceivedMessFromJS(QString strParameter);
};
