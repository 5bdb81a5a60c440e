// Every local page of standins/pages/ speaks in one sans-serif font stack with
// the CJK font: buttons, inputs and texts alike (form controls do not take the
// page's font unless told to, and fall back to a serif one).
#include "guikit.h"
#include "testkit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

class TstLocalPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oneFontStack_data();
    void oneFontStack();

private:
    QTemporaryDir m_home;
};

void TstLocalPages::initTestCase()
{
    QVERIFY(m_home.isValid() && testkit::useTemporaryHome(m_home.path()));
}

void TstLocalPages::oneFontStack_data()
{
    QTest::addColumn<QString>("page");
    const QStringList pages = QDir(QStringLiteral(TESSIVA_PAGES_DIR))
                                      .entryList({QStringLiteral("*.html")}, QDir::Files);
    QVERIFY(pages.contains(QStringLiteral("sound.html")));
    for (const QString &page : pages)
        QTest::newRow(qPrintable(page)) << page;
}

void TstLocalPages::oneFontStack()
{
    QFETCH(QString, page);
    QWebEngineView view;
    view.resize(960, 720);
    bool loaded = false;
    connect(&view, &QWebEngineView::loadFinished, this, [&loaded](bool) { loaded = true; });
    view.load(QUrl::fromLocalFile(QStringLiteral(TESSIVA_PAGES_DIR "/") + page));
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(loaded, 20000);

    // The font of the page and of every control (a few made on the spot, as
    // pages add theirs while they run).
    const QVariant fonts = testkit::runScript(&view, QStringLiteral(R"(
        (function () {
            for (const tag of ['button', 'input', 'select', 'textarea']) {
                const made = document.createElement(tag);
                made.className = 'font-probe';
                document.body.appendChild(made);
            }
            const seen = {};
            seen['body'] = getComputedStyle(document.body).fontFamily;
            for (const el of document.querySelectorAll('button, input, select, textarea, h1, p, span, div, td, th, li, label')) {
                const family = getComputedStyle(el).fontFamily;
                const key = el.tagName.toLowerCase() + ' ' + family;
                seen[key] = family;
            }
            return JSON.stringify(seen);
        })())"));
    QVERIFY2(fonts.isValid(), "the page answered no script");
    const QJsonObject seen = QJsonDocument::fromJson(fonts.toString().toUtf8()).object();
    const QString body = seen.value(QStringLiteral("body")).toString();
    QVERIFY2(body.startsWith(QStringLiteral("\"Noto Sans CJK SC\"")), qPrintable(body));
    QVERIFY2(body.endsWith(QStringLiteral("sans-serif")), qPrintable(body));
    for (auto it = seen.begin(); it != seen.end(); ++it)
        QVERIFY2(it.value().toString() == body,
                 qPrintable(it.key() + QStringLiteral(" ≠ ") + body));
}

TESSIVA_GUI_TEST_MAIN(TstLocalPages)
#include "tst_localpages.moc"
