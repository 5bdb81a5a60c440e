#include "brennick.h"
#include "demodata.h"
#include "devserver.h"
#include "pksocketserver.h"
#include "platform.h"
#include "testkit.h"
#include "vantrell.h"

#include <QProcess>
#include <QtTest>

namespace {

// The dynamic symbols a shared library defines, demangled.
QStringList exportedSymbols(const QString &library)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "-C", library});
    if (!nm.waitForFinished(60000) || nm.exitCode() != 0)
        return {};
    QStringList names;
    for (const QString &line :
         QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << line.section(' ', 2);
    return names;
}

} // namespace

// Brennick and Vantrell each have a socket client called SslEchoClient, in a
// namespace of its own and exported by neither: both libraries load into one
// process and each client keeps its own behaviour.
class TstCoexistence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void neitherExportsItsSocketClient();
    void vantrellExportsItsFacade();
    void bothLibrariesInOneProcess();

private:
    testkit::TestConfig m_config;
    devserver::DevServer m_server;
};

void TstCoexistence::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.applyToEnvironment();
}

void TstCoexistence::neitherExportsItsSocketClient()
{
    for (const QString &library : {QStringLiteral(BRENNICK_SO), QStringLiteral(VANTRELL_SO)}) {
        const QStringList symbols = exportedSymbols(library);
        QVERIFY2(!symbols.isEmpty(), qPrintable(library));
        QCOMPARE(symbols.filter("SslEchoClient"), QStringList());
        QCOMPARE(symbols.filter("QtPkDataManager"), QStringList());
    }
}

void TstCoexistence::vantrellExportsItsFacade()
{
    // The operations, the instance pointer and the special members that the
    // program never calls but finds by name.
    const QStringList expected {"Vantrell::getInstance()",
                                "Vantrell::createRodIvodClient(QMap<int, QList<QString> >)",
                                "Vantrell::stopRodIvodClient(int const&)",
                                "Vantrell::GetRodIvodCmdData()",
                                "Vantrell::Vantrell()",
                                "Vantrell::Vantrell(Vantrell const&)",
                                "Vantrell::Vantrell(Vantrell&&)",
                                "Vantrell::~Vantrell()",
                                "Vantrell::operator=(Vantrell const&)",
                                "Vantrell::operator=(Vantrell&&)",
                                "Vantrell::m_pVantrell"};
    QStringList symbols = exportedSymbols(QStringLiteral(VANTRELL_SO)).filter("Vantrell::");
    symbols.removeDuplicates(); // constructor and destructor variants
    symbols.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(symbols, sorted);
}

void TstCoexistence::bothLibrariesInOneProcess()
{
    // Both are loaded into this process.
    QVERIFY(Brennick::getInstance());
    const QByteArray maps = testkit::readFile("/proc/self/maps");
    QVERIFY(maps.contains("libBrennick.so"));
    QVERIFY(maps.contains("libVantrell.so"));

    // The PK socket works with the room socket's library loaded. The demo PK
    // rooms get the PK socket stand-in's address from the scheduler.
    devserver::PkSocketServer *pk = m_server.pkSockets();
    const QStringList rooms {devserver::demo::kPkRoomIds[0], devserver::demo::kPkRoomIds[1]};
    Vantrell::getInstance()->createRodIvodClient(PkGroupMap {{1, rooms}});
    QTRY_COMPARE(pk->joinedRooms(), rooms);
    devserver::PkGift gift;
    gift.msgId = "c";
    gift.senderName = "s";
    gift.pvalue = 9;
    pk->pushGift(rooms.at(1), gift);
    QList<kv_rodivod::KV_PK_GiftModel> gifts;
    QTRY_VERIFY(!(gifts += Vantrell::getInstance()->GetRodIvodCmdData()).isEmpty());
    QCOMPARE(gifts.first().roomid, rooms.at(1));
    Vantrell::getInstance()->stopRodIvodClient(1);
    QTRY_COMPARE(pk->connectionCount(), 0);
}

QTEST_GUILESS_MAIN(TstCoexistence)
#include "tst_coexistence.moc"
