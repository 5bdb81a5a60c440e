// Texts that come from outside (the platform, the relay, a server reply) are
// shown as they are: a nickname that looks like markup must neither fetch a
// picture nor style itself. Each place is fed the same hostile nickname
// through its real path and its label is checked: plain text format, the raw
// text, and no pixel of the picture the markup names.
#include "demodata.h"
#include "devserver.h"
#include "devserverfixture.h"
#include "guikit.h"
#include "platform.h"
#include "qanchorstartagwidget.h"
#include "qchatmemberwidget.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qownergiftitemwidget.h"
#include "qprompter.h"
#include "qtessivaassistant.h"
#include "qtreasureitemwidget.h"
#include "sharedtables.h"
#include "testkit.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Bound in milliseconds on each wait for the dev server or the window's request chain; a wait that
// runs out only logs a warning, and the label is then checked as it stands.
const int kWaitMs = 20000;
// The guest's room id is appended to this prefix, so the override in seatAfterLookUp answers
// exactly that seat's look-up.
const QString kRoomInfoPath = QStringLiteral("/VServices/RoomService.RoomService.roomInfo/");
// Fill colour of the bait picture: a label that loaded the image would paint pixels of exactly
// this colour, and pixelsOfColour counts them.
const QRgb kPictureColour = qRgb(255, 0, 255);

// What a label looked like when it was checked.
struct Shown
{
    QString where;
    // Starts as AutoText, so a label that was never read cannot pass the PlainText check.
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    // Stays null when no label was found; shownAsPlainText checks for a null picture first, so a
    // missing label fails under its own name.
    QImage picture;
};

// Records what the label shows at this moment: its format, its text and its rendered pixels. For a
// null label only the name is set.
Shown shownBy(const QString &where, QLabel *label)
{
    Shown s;
    s.where = where;
    if (!label)
        return s;
    s.format = label->textFormat();
    s.text = label->text();
    // Converted to RGB32 so that pixelsOfColour can read each scanline as an array of 32-bit QRgb
    // values.
    s.picture = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return s;
}

// Counts the pixels of one colour with alpha ignored, because each pixel is rebuilt with qRgb,
// which sets alpha to 255. It expects a 32-bit format such as the RGB32 that shownBy produces.
int pixelsOfColour(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == colour;
    }
    return n;
}

} // namespace

// One data row runs for each place the hostile nickname can reach. Each private helper builds that
// place through its real path and returns the labels to check.
class TstOutsideText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void shownAsPlainText_data();
    void shownAsPlainText();

private:
    QList<Shown> rankingRow();
    QList<Shown> seatBeforeLookUp();
    QList<Shown> seatAfterLookUp();
    QList<Shown> treasureRow();
    QList<Shown> mainWindowPanels();
    QList<Shown> messageBox();

    // A widget kept until the row ends.
    template<typename W> W *keep(std::unique_ptr<W> widget)
    {
        W *w = widget.get();
        // m_widgets owns the widget, and cleanup() clears it after every row, so the returned
        // pointer is valid only for the current row.
        m_widgets.push_back(std::move(widget));
        return w;
    }

    devserver::DevServer *server() const { return m_fixture.server.get(); }

    testkit::DevServerFixture m_fixture;
    // Built once in initTestCase. Every place is fed exactly this string, and its label must show
    // it unchanged.
    QString m_hostile;
    std::vector<std::unique_ptr<QWidget>> m_widgets;
    // Only mainWindowPanels sets this, to catch the boxes the session chain raises; cleanup()
    // resets it after every row.
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstOutsideText::initTestCase()
{
    QString error;
    // If the fixture does not start, every row is skipped, because each one needs its server and
    // config directory.
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    // These image folders are created under the config directory before any widget is built.
    for (const QString &folder :
         {tessiva::RichLevelImgDir, tessiva::StarIconImgDir, tessiva::UserLogoImgDir})
        QVERIFY(QDir().mkpath(m_fixture.config->configDir() + folder));

    // The picture the markup names: a local file of one loud colour.
    const QString picture = m_fixture.config->path(QStringLiteral("bait.png"));
    QImage bait(64, 64, QImage::Format_RGB32);
    bait.fill(kPictureColour);
    QVERIFY(bait.save(picture));
    // The markup is an img tag that names the bait file, plus a large styled span. As rich text it
    // would paint bait pixels and enlarge the text; as plain text neither happens.
    m_hostile = QStringLiteral("<img src=\"%1\" width=300>"
                               "<span style=\"font-size:48pt\">官方客服</span>")
                        .arg(picture);
    // Qt must guess this string as rich text. Otherwise an AutoText label would already show it as
    // plain text, and the test would prove nothing.
    QVERIFY(Qt::mightBeRichText(m_hostile));
}

void TstOutsideText::cleanupTestCase()
{
    // The dev server stops here, while the application object still exists.
    m_fixture.server.reset();
}

void TstOutsideText::cleanup()
{
    // The row's widgets are destroyed, so no window from one place stays shown during the next
    // row.
    m_widgets.clear();
    m_prompter.reset();
}

void TstOutsideText::shownAsPlainText_data()
{
    QTest::addColumn<QString>("place");
    // The row name is only for the report; the column value chooses the helper in
    // shownAsPlainText.
    QTest::newRow("voice room ranking row") << "ranking row";
    QTest::newRow("seat named by the relayed member id") << "seat before look-up";
    QTest::newRow("seat named by the platform's nickname") << "seat after look-up";
    QTest::newRow("treasure-dig ranking row") << "treasure row";
    QTest::newRow("account and room panels, star tag") << "main window";
    QTest::newRow("message box with a server's text") << "message box";
}

void TstOutsideText::shownAsPlainText()
{
    QFETCH(QString, place);
    QList<Shown> shown;
    // A place name that matches no branch leaves shown empty, and the isEmpty check below fails
    // the row.
    if (place == QLatin1String("ranking row"))
        shown = rankingRow();
    else if (place == QLatin1String("seat before look-up"))
        shown = seatBeforeLookUp();
    else if (place == QLatin1String("seat after look-up"))
        shown = seatAfterLookUp();
    else if (place == QLatin1String("treasure row"))
        shown = treasureRow();
    else if (place == QLatin1String("main window"))
        shown = mainWindowPanels();
    else if (place == QLatin1String("message box"))
        shown = messageBox();
    // A helper that failed a QVERIFY returns early with partial results; stopping here keeps its
    // failure as the one reported.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!shown.isEmpty());

    for (const Shown &s : qAsConst(shown)) {
        const QByteArray where = s.where.toUtf8();
        // The checks run in this order: the label exists and was grabbed, its format is PlainText,
        // its text is the raw string, and no bait pixel was painted. Each failure message names
        // the label.
        QVERIFY2(!s.picture.isNull(), where.constData());
        QVERIFY2(s.format == Qt::PlainText, where.constData());
        QVERIFY2(s.text == m_hostile, where.constData());
        QVERIFY2(pixelsOfColour(s.picture, kPictureColour) == 0, where.constData());
    }
}

QList<Shown> TstOutsideText::rankingRow()
{
    auto *row = keep(std::make_unique<QOwnerGiftItemWidget>());
    row->show();
    // The nickname goes in as the user-name argument; the other values only fill out the row.
    row->setItemData(m_hostile, QString(), 1200, 3);
    return {shownBy(QStringLiteral("label_user_name"), row->label_user_name)};
}

QList<Shown> TstOutsideText::seatBeforeLookUp()
{
    auto *seat = keep(std::make_unique<QChatMemberWidget>());
    seat->show();
    // No look-up has answered yet, so the label shows the relayed id as given, and here that id is
    // the hostile string.
    seat->setChatUser(m_hostile, 0);
    return {shownBy(QStringLiteral("label_name"), seat->label_name)};
}

QList<Shown> TstOutsideText::seatAfterLookUp()
{
    const QString guest = QString::fromLatin1(devserver::demo::kPkRoomIds[0]);
    const QJsonObject data {{"userId", QString::fromLatin1(devserver::demo::kPkAnchorUserIds[0])},
                            {"nickName", m_hostile},
                            {"userLogo", ""},
                            {"starIcon", ""}};
    // Only the next room-info request for this guest gets this reply. Its nickName is the hostile
    // string, so the seat's label is set from a server reply.
    server()->http(QStringLiteral("PLATFORM_SERVICE"))
            ->overrideNext(
                    kRoomInfoPath + guest,
                    devserver::HttpResponse::json(QJsonObject {{"code", 0}, {"data", data}}));
    auto *seat = keep(std::make_unique<QChatMemberWidget>());
    seat->show();
    seat->setChatUser(guest, 0);
    // Waits until the seat has no request in flight. On time-out it only warns; if the nickname
    // never arrived, the text check fails.
    if (!QTest::qWaitFor([seat] { return seat->pendingRequests() == 0; }, kWaitMs))
        qWarning("the seat's look-up did not end");
    return {shownBy(QStringLiteral("label_name"), seat->label_name)};
}

QList<Shown> TstOutsideText::treasureRow()
{
    auto *row = keep(std::make_unique<QTreasureItemWidget>());
    row->show();
    row->setRoomName(m_hostile);
    // Found by object name; a missing label gives a null picture and fails the row.
    return {shownBy(QStringLiteral("label_name"),
                    row->findChild<QLabel *>(QStringLiteral("label_name")))};
}

QList<Shown> TstOutsideText::mainWindowPanels()
{
    // The demo anchor is also the signed-in platform user: one nickname
    // reaches both panels.
    devserver::PlatformStandIn *platform = server()->platform();
    const QString roomId = QString::fromLatin1(devserver::demo::kRoomId);
    const devserver::PlatformUser anchor
            = platform->user(QString::fromLatin1(devserver::demo::kAnchorUserId));
    // The anchor and the room's tags are saved first, so they can be restored once the window has
    // read them and later tests see the demo data again.
    const QList<devserver::StarTag> tags = platform->room(roomId).starTags;
    devserver::PlatformUser renamed = anchor;
    renamed.nickName = m_hostile;
    platform->addUser(renamed);
    devserver::StarTag tag;
    tag.tagsId = 7;
    tag.tagsName = m_hostile;
    tag.tagsColor = QStringLiteral("#ff7a45");
    platform->setStarTags(roomId, {tag});

    m_prompter = std::make_unique<testkit::RecordingPrompter>();
    const QJsonObject login {{"id", 1},
                             {"mobile", QString::fromLatin1(devserver::demo::kMobile)},
                             {"password", QString::fromLatin1(devserver::demo::kPassword)},
                             {"roomid", roomId},
                             {"token", QString::fromLatin1(devserver::demo::kMakerToken)},
                             {"cookie", QString::fromLatin1(devserver::demo::kCookie)}};
    // A login reply with code "1" and the demo credentials is parsed here, so the main window
    // starts its session chain as the demo anchor.
    QJsonAssist::getInstance()->parseLoginInfo(QString::fromUtf8(
            QJsonDocument(QJsonObject {{"code", "1"}, {"msg", "ok"}, {"data", login}}).toJson()));

    auto *w = keep(std::make_unique<QTessivaAssistant>());
    w->move(20, 20);
    w->show();
    // Idle means no request is pending, both nickname labels agree (the anchor is also the
    // signed-in user), and the tag widget has built at least one label.
    const bool idle = QTest::qWaitFor(
            [w] {
                return w->requestFlag() == QTessivaAssistant::kNoRequest
                        && w->label_zhubo_nickname->text() == w->label_nickname->text()
                        && !w->widget_zhubo_tag->tagLabels().isEmpty();
            },
            kWaitMs);
    // The demo data is restored before any check, so a failure below still leaves it intact.
    platform->addUser(anchor);
    platform->setStarTags(roomId, tags);
    if (!idle)
        qWarning("the session chain did not end");

    QList<Shown> shown {shownBy(QStringLiteral("label_nickname"), w->label_nickname),
                        shownBy(QStringLiteral("label_zhubo_nickname"), w->label_zhubo_nickname)};
    const QList<QLabel *> tagLabels = w->widget_zhubo_tag->tagLabels();
    // With no tag label, shownBy gets null and the row fails on the null picture.
    shown << shownBy(QStringLiteral("star tag"), tagLabels.isEmpty() ? nullptr : tagLabels.first());
    // The room number as the account's record names it.
    w->SlotBindRoomOK(m_hostile);
    shown << shownBy(QStringLiteral("label_roomid"), w->label_roomid);
    // Waits for the bind step's requests to end, so they do not run on into the next row.
    if (!QTest::qWaitFor([w] { return w->requestFlag() == QTessivaAssistant::kNoRequest; },
                         kWaitMs))
        qWarning("the room step did not end");
    return shown;
}

QList<Shown> TstOutsideText::messageBox()
{
    // The real boxes: look at the box while it is open, then close it.
    tessiva::Prompter::setBackend(nullptr);
    Shown shown;
    shown.where = QStringLiteral("message box");
    // information() blocks until its box closes, so this timer polls every 20 ms from inside that
    // modal loop.
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        look.stop();
        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            // A label matches on the full string or on the span's inner text, so a box that
            // rendered the markup is still found and then fails the checks. If several labels
            // match, the last one wins.
            if (label->text() == m_hostile || label->text().contains(QStringLiteral("官方客服")))
                shown = shownBy(shown.where, label);
        }
        // Closing the box ends the modal loop, and information() returns.
        box->close();
    });
    look.start(20);
    tessiva::Prompter::information(nullptr, QStringLiteral("提醒"), m_hostile);
    return {shown};
}

TESSIVA_GUI_TEST_MAIN(TstOutsideText)
#include "tst_outsidetext.moc"
