/*
 * Builds JavaScript string literals that carry a text unchanged and sends them to an embedded page
 * as recvMessage calls. Texts coming from the page arrive through onReceiveWebMsg and are passed
 * on as a signal.
 */
#include "tinteractobj.h"

#include <QWebEnginePage>
#include <QWebEngineScript>

namespace tessiva {

namespace {

void appendUnicodeEscape(QString &out, ushort code)
{
    out += QStringLiteral("\\u");
    out += QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString javaScriptStringLiteral(const QString &text)
{
    QString out;
    // Room for the text, one extra character in eight for escapes, and the two quotes. This is
    // only a size hint; the string still grows if more escapes are needed.
    out.reserve(text.size() + text.size() / 8 + 2);
    out += QLatin1Char('\'');
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            continue;
        case '\'':
            out += QLatin1String("\\'");
            continue;
        case '"':
            out += QLatin1String("\\\"");
            continue;
        case '\n':
            out += QLatin1String("\\n");
            continue;
        case '\r':
            out += QLatin1String("\\r");
            continue;
        case '\t':
            out += QLatin1String("\\t");
            continue;
        case '\b':
            out += QLatin1String("\\b");
            continue;
        case '\f':
            out += QLatin1String("\\f");
            continue;
        case '<': // keeps "</script>" and "<!--" harmless inside an HTML script
            appendUnicodeEscape(out, u);
            continue;
        default:
            break;
        }
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) {
            appendUnicodeEscape(out, u);
        } else if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            appendUnicodeEscape(out, u); // unpaired: keep the code unit as it is
        } else {
            out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

} // namespace tessiva

TInteractObj::TInteractObj(QObject *parent)
    : QObject(parent)
{
}

void TInteractObj::onReceiveWebMsg(QString msg)
{
    emit SigReceivedMessFromJS(msg);
}

void TInteractObj::sendMessageToJS(QWebEnginePage *page, const QString &text)
{
    if (!page)
        return;
    // For example, the text it's becomes recvMessage('it\'s');.
    const QString script = QStringLiteral("recvMessage(%1);")
                                   .arg(tessiva::javaScriptStringLiteral(text));
    // No callback is passed, so any result of the script is dropped.
    page->runJavaScript(script, QWebEngineScript::MainWorld);
}
