// The treasure-dig ranking page against the maker's data store stand-in in
// this process: the number texts, the two requests one after the other, the
// rows in reply order and the failures that leave a list empty.
#include "devserver.h"
#include "guikit.h"
#include "makerservice.h"
#include "qarrowheadswidget.h"
#include "qtreasureitemwidget.h"
#include "pagehost.h"
#include "testkit.h"
#include "ui_qtessivaassistant.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

#include <limits>
#include <memory>

namespace {
// Bound for chainDone's wait.
constexpr int kWaitMs = 10000;

// count and totalcoin are passed as strings, as the data store sends them. nameKey lets a row
// carry its name under a different key.
QJsonObject row(const QString &count, const QString &totalcoin, const QString &name,
                const char *nameKey = "receivername")
{
    return QJsonObject {{"count", count},
                        {"totalcoin", totalcoin},
                        {"roomId", 100001},
                        {QLatin1String(nameKey), name}};
}

QTreasureItemWidget *rowAt(QListWidget *list, int index)
{
    // Null if the item's widget is not a QTreasureItemWidget; callers that index past count would
    // get null too.
    return qobject_cast<QTreasureItemWidget *>(list->itemWidget(list->item(index)));
}
} // namespace

class TstTreasureRank : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formatAmountText_data();
    void formatAmountText();
    void amountOfText_data();
    void amountOfText();
    void chainFillsBothListsInReplyOrder();
    void emptyHuntListStillAsksForGifts();
    void failedRequestGivesNoRows();
    void newEntryEmptiesBothLists();
    void fitsTheMainWindow();

private:
    // Waits until the gift list's reply was handled.
    bool chainDone();

    // These three members live for the whole run. The page and its host are rebuilt by init for
    // each test.
    testkit::TestConfig m_config;
    devserver::DevServer m_server;
    std::unique_ptr<QArrowheadsWidget> m_page;
    std::unique_ptr<QWidget> m_host;
};

void TstTreasureRank::initTestCase()
{
    QVERIFY(m_config.isValid());
    QString error;
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    m_server.applyToEnvironment();
}

void TstTreasureRank::init()
{
    m_page = std::make_unique<QArrowheadsWidget>(nullptr);
    // Hosts the page on the main window's background, for the screenshots.
    m_host = testkit::hostOnMainWindowBackground(m_page.get());
}

void TstTreasureRank::cleanup()
{
    // The host goes before the page it shows. fitsTheMainWindow has already reset it.
    m_host.reset();
    m_page.reset();
    m_config.clearOverride(QStringLiteral("DATA_STORE"));
    // Removes the closed-port store that failedRequestGivesNoRows set and points the page back at
    // the server.
    m_server.applyToEnvironment();
}

bool TstTreasureRank::chainDone()
{
    return QTest::qWaitFor(
            [this] {
                // Done when no request is flagged and no polling is running. qWaitFor returns
                // false if that never happens within kWaitMs.
                return m_page->requestFlag() == QArrowheadsWidget::kNoRequest
                        && !m_page->isPolling();
            },
            kWaitMs);
}

void TstTreasureRank::formatAmountText_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    // Mode 0 is money in hundredths, divided with no rounding: 12345 gives "123 元", and up to
    // 1000099 gives "10000 元".
    QTest::newRow("99") << qint64(99) << 0 << "0 元";
    QTest::newRow("12345") << qint64(12345) << 0 << "123 元";
    QTest::newRow("1000000") << qint64(1000000) << 0 << "10000 元";
    QTest::newRow("1000099") << qint64(1000099) << 0 << "10000 元";
    // From 1000100 up, money becomes 万元 with one truncated decimal: 1999999 gives 1.9, and
    // 123456789 gives 123.4.
    QTest::newRow("1000100") << qint64(1000100) << 0 << "1.0 万元";
    QTest::newRow("1999999 truncated") << qint64(1999999) << 0 << "1.9 万元";
    QTest::newRow("20000000") << qint64(20000000) << 0 << "20.0 万元";
    QTest::newRow("123456789") << qint64(123456789) << 0 << "123.4 万元";
    // 300000000000 is beyond int, and must still give 300000.0 with no overflow.
    QTest::newRow("beyond int") << qint64(300000000000) << 0 << "300000.0 万元";
    // Mode 1 is a count: it stays whole up to 1000099, then becomes millions with one truncated
    // decimal, so 2500000 gives "2.5" and 5123456789 gives "5123.4".
    QTest::newRow("count 15") << qint64(15) << 1 << "15";
    QTest::newRow("count 999") << qint64(999) << 1 << "999";
    QTest::newRow("count 1000099") << qint64(1000099) << 1 << "1000099";
    QTest::newRow("count 1000100") << qint64(1000100) << 1 << "1.0";
    QTest::newRow("count 2500000") << qint64(2500000) << 1 << "2.5";
    QTest::newRow("count beyond int") << qint64(5123456789) << 1 << "5123.4";
}

void TstTreasureRank::formatAmountText()
{
    QFETCH(qint64, value);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QCOMPARE(QTreasureItemWidget::formatAmountText(value, mode), text);
}

void TstTreasureRank::amountOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("amount");
    QTest::newRow("whole") << "52000" << qint64(52000);
    // The fraction is cut, not rounded. 16777217 lies beyond the point where a float loses whole
    // numbers, so it must come back exact. 1e30 stops at the qint64 maximum, and text with no
    // number gives 0.
    QTest::newRow("fraction dropped") << "12345.9" << qint64(12345);
    QTest::newRow("exact above 2^24") << "16777217" << qint64(16777217);
    QTest::newRow("beyond int") << "5000000000" << qint64(5000000000);
    QTest::newRow("beyond 64 bits") << "1e30" << std::numeric_limits<qint64>::max();
    QTest::newRow("no number") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

void TstTreasureRank::amountOfText()
{
    QFETCH(QString, text);
    QFETCH(qint64, amount);
    QCOMPARE(QTreasureItemWidget::amountOfText(text), amount);
}

void TstTreasureRank::chainFillsBothListsInReplyOrder()
{
    QJsonArray hunt;
    // Row i has count 20−i and totalcoin (20−i)×1000. Row 0, for example, is count 20 and 20000,
    // which shows as "200 元".
    for (int i = 0; i < 20; ++i)
        hunt.append(row(QString::number(20 - i), QString::number((20 - i) * 1000),
                        QStringLiteral("收宝房间%1").arg(i + 1)));
    QJsonArray gifts;
    // An empty "receivername" falls back to "receiveName".
    gifts.append(QJsonObject {{"count", "1000100"},
                              {"totalcoin", "12345.9"},
                              {"roomId", 100003},
                              {"receivername", ""},
                              {"receiveName", QStringLiteral("夜航船")}});
    gifts.append(row("7", "1999999", QStringLiteral("出宝房间")));
    // Not an object, yet it still makes a row, with rank 3, no name, "0 元" and count "0".
    gifts.append(QJsonValue(42)); // no object: an empty row
    m_server.maker()->setNewGameHunt(hunt);
    m_server.maker()->setGiftShint(gifts);

    m_page->updateTreasureRank();
    // Checked right after the call: the hunt request goes out first, and gifts are asked for only
    // after its reply.
    QCOMPARE(m_page->requestFlag(), QArrowheadsWidget::kHuntFlag);
    QVERIFY(chainDone());

    QListWidget *huntList = m_page->huntList();
    QCOMPARE(huntList->count(), 20);
    for (int i = 0; i < 20; ++i) {
        QTreasureItemWidget *w = rowAt(huntList, i);
        QVERIFY(w);
        // The rank is the 1-based position, so reply order is kept without sorting.
        QCOMPARE(w->rankText(), QString::number(i + 1));
        QCOMPARE(w->nameText(), QStringLiteral("收宝房间%1").arg(i + 1));
        QCOMPARE(w->countText(), QString::number(20 - i));
        QCOMPARE(w->moneyText(), QStringLiteral("%1 元").arg((20 - i) * 10));
        // With no item flags, the rows cannot be selected or focused.
        QCOMPARE(huntList->item(i)->flags(), Qt::NoItemFlags);
        QCOMPARE(huntList->item(i)->sizeHint(), QSize(0, QArrowheadsWidget::kRowHeight));
    }

    QListWidget *giftList = m_page->giftList();
    QCOMPARE(giftList->count(), 3);
    QCOMPARE(rowAt(giftList, 0)->nameText(), QStringLiteral("夜航船"));
    // totalcoin "12345.9" gives 12345, which shows as "123 元", and count 1000100 shows as "1.0".
    QCOMPARE(rowAt(giftList, 0)->moneyText(), QStringLiteral("123 元"));
    QCOMPARE(rowAt(giftList, 0)->countText(), QStringLiteral("1.0"));
    QCOMPARE(rowAt(giftList, 1)->moneyText(), QStringLiteral("1.9 万元"));
    QCOMPARE(rowAt(giftList, 2)->rankText(), QStringLiteral("3"));
    QCOMPARE(rowAt(giftList, 2)->nameText(), QString());
    QCOMPARE(rowAt(giftList, 2)->moneyText(), QStringLiteral("0 元"));
    QCOMPARE(rowAt(giftList, 2)->countText(), QStringLiteral("0"));
    QVERIFY(huntList->alternatingRowColors());
    testkit::saveScreenshot(m_host.get(), QStringLiteral("treasure_rank_page"));
}

void TstTreasureRank::emptyHuntListStillAsksForGifts()
{
    // An empty hunt reply still leads on to the gift request.
    m_server.maker()->setNewGameHunt(QJsonArray());
    m_server.maker()->setGiftShint(QJsonArray {row("3", "6000", QStringLiteral("出宝房间"))});
    m_page->updateTreasureRank();
    QVERIFY(chainDone());
    QCOMPARE(m_page->huntList()->count(), 0);
    QCOMPARE(m_page->giftList()->count(), 1);
    // 6000 hundredths show as "60 元".
    QCOMPARE(rowAt(m_page->giftList(), 0)->moneyText(), QStringLiteral("60 元"));
}

void TstTreasureRank::failedRequestGivesNoRows()
{
    // A data store that refuses connections: both replies are the library's
    // error mark, and both lists stay empty.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    // The port was free a moment ago and now has no listener, so connections to it are refused.
    closed.close();
    m_config.setOverride(QStringLiteral("DATA_STORE"), QStringLiteral("http://127.0.0.1:%1").arg(port));
    m_page->updateTreasureRank();
    // The chain still finishes when both requests fail.
    QVERIFY(chainDone());
    QCOMPARE(m_page->huntList()->count(), 0);
    QCOMPARE(m_page->giftList()->count(), 0);
}

void TstTreasureRank::newEntryEmptiesBothLists()
{
    m_server.maker()->setNewGameHunt(QJsonArray {row("6", "15000", QStringLiteral("甲"))});
    m_server.maker()->setGiftShint(QJsonArray {row("9", "27000", QStringLiteral("乙")),
                                               row("2", "100", QStringLiteral("丙"))});
    m_page->updateTreasureRank();
    QVERIFY(chainDone());
    QCOMPARE(m_page->huntList()->count(), 1);
    QCOMPARE(m_page->giftList()->count(), 2);
    // A QPointer becomes null when its widget is deleted.
    QPointer<QWidget> oldRow = m_page->giftList()->itemWidget(m_page->giftList()->item(0));

    m_page->updateTreasureRank();
    // The second call empties both lists at once, before any reply arrives.
    QCOMPARE(m_page->huntList()->count(), 0);
    QCOMPARE(m_page->giftList()->count(), 0);
    QVERIFY(oldRow.isNull()); // the row widgets are freed with their items
    QCOMPARE(m_page->requestFlag(), QArrowheadsWidget::kHuntFlag);
    QVERIFY(chainDone());
    QCOMPARE(m_page->huntList()->count(), 1);
    QCOMPARE(m_page->giftList()->count(), 2);
    // Reads 2 after the two update calls.
    QCOMPARE(m_page->rankRequests(), 2);
}

TESSIVA_GUI_TEST_MAIN(TstTreasureRank)
// At the main window's size, filled as the data store fills it (fifteen rows
// each), the page needs no scroll bar of its own and its tables end inside
// it; each table scrolls its rows.
void TstTreasureRank::fitsTheMainWindow()
{
    // Large totals, such as 40×123400 = 4936000 ("4.9 万元"), give the widest money texts.
    QJsonArray hunt;
    QJsonArray gifts;
    for (int i = 0; i < 15; ++i) {
        hunt.append(row(QString::number(40 - i), QString::number((40 - i) * 123400),
                        QStringLiteral("收宝房间%1").arg(i + 1)));
        gifts.append(row(QString::number(30 - i), QString::number((30 - i) * 56700),
                         QStringLiteral("出宝房间%1").arg(i + 1)));
    }
    m_server.maker()->setNewGameHunt(hunt);
    m_server.maker()->setGiftShint(gifts);

    // The page in the main window's page stack, the window at its own size.
    m_host.reset();
    QWidget window;
    Ui::QTessivaAssistantClass form;
    form.setupUi(&window);
    form.stackedWidget->addWidget(m_page.get());
    form.stackedWidget->setCurrentWidget(m_page.get());
    // The page goes back to the test before the window goes, whatever fails.
    struct TakeBack
    {
        // Declared after the window, so it is destroyed first. The window would otherwise delete
        // the page along with its own children while m_page still owns it.
        QWidget *page;
        ~TakeBack() { page->setParent(nullptr); }
    } takeBack {m_page.get()};
    window.show();
    m_page->updateTreasureRank();
    QVERIFY(chainDone());
    // Lets the layouts settle after the rows are added, before anything is measured.
    QApplication::processEvents();

    auto *area = m_page->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QVERIFY(area);
    QVERIFY(!area->verticalScrollBar()->isVisible());
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    for (QListWidget *list : {m_page->huntList(), m_page->giftList()}) {
        QCOMPARE(list->count(), 15);
        // The list's rectangle in the page's coordinates, which must lie wholly inside the page.
        const QRect inPage(list->mapTo(m_page.get(), QPoint(0, 0)), list->size());
        QVERIFY2(m_page->rect().contains(inPage),
                 qPrintable(QStringLiteral("%1 ends at %2 in a page %3 high")
                                    .arg(list->objectName())
                                    .arg(inPage.bottom())
                                    .arg(m_page->height())));
        // The last row can be reached.
        list->scrollToBottom();
        QApplication::processEvents();
        // Item 14 is the last of the 15 rows.
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(14))));
        // Scrolls back to the top so the screenshot shows the first rows.
        list->scrollToTop();
    }
    testkit::saveScreenshot(&window, QStringLiteral("treasure_page_filled"));
}

#include "tst_treasurerank.moc"
