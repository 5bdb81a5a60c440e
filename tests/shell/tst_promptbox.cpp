// The program's real message boxes, as the prompter shows them: Qt's Chinese
// texts on the standard buttons, the program's dark look, the whole title in
// view, the answer of each button and of Escape, and the box over the window
// it belongs to.
#include "guikit.h"
#include "qpromptbox.h"
#include "qprompter.h"
#include "qttranslation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

enum class Kind { Information, Warning, Question };

// Runs look on the box once it is open, then closes it with the button whose
// text is press (Escape for an empty text).
void whenBoxOpens(const std::function<void(QPromptBox *)> &look, const QString &press)
{
    // The timer is created with no parent and polls every 20 ms, because the test only regains
    // control inside the event loop the box runs while show() has not yet returned. Once a box is
    // found, the timer stops and deletes itself through deleteLater.
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, look, press] {
        // Ticks before the box appears find a null or non-box modal widget, or a box not yet
        // visible, and do nothing, so the test simply waits for the box to open.
        auto *box = qobject_cast<QPromptBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopping before look runs keeps a later tick from handling the same box a second time
        // while look is still grabbing or measuring it.
        poll->stop();
        poll->deleteLater();
        // A failed QCOMPARE or QVERIFY inside look returns only from look. The failure is still
        // recorded, and the caller's looked flag shows that look ran at all.
        look(box);
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Button texts are compared exactly, so press must be the translated text, for example
        // "确定" and not "OK".
        for (QAbstractButton *button : box->buttonBox()->buttons()) {
            if (button->text() == press) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        box->done(QMessageBox::NoButton); // no such button: the test fails on the answer
    });
    poll->start();
}

// The texts are sorted so the check does not depend on the order in which the button box lays out
// its buttons.
QStringList buttonTexts(QPromptBox *box)
{
    QStringList texts;
    for (QAbstractButton *button : box->buttonBox()->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

// Information and warning give no answer, so Ok is reported for them; every row of those kinds
// expects Ok, even when the box was closed with Escape.
QMessageBox::StandardButton show(Kind kind, QWidget *parent, const QString &title,
                                 const QString &text, QMessageBox::StandardButtons buttons)
{
    switch (kind) {
    case Kind::Information:
        tessiva::Prompter::information(parent, title, text);
        return QMessageBox::Ok;
    case Kind::Warning:
        tessiva::Prompter::warning(parent, title, text);
        return QMessageBox::Ok;
    case Kind::Question:
        break;
    }
    return tessiva::Prompter::question(parent, title, text, buttons);
}

// The mean lightness of a picture's pixels (0 black .. 255 white).
int meanLightness(const QImage &image)
{
    // The sum is a 64-bit integer because a large grab overflows int: 4000×3000 pixels at
    // lightness 255 already sum to more than 3·10⁹.
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).lightness();
    // qMax keeps an empty image from dividing by zero: with 0 pixels the sum 0 is divided by 1,
    // giving 0.
    return int(sum / qMax(1, image.width() * image.height()));
}

} // namespace

// Registering these types lets them travel through QTest::addColumn and QFETCH in the data rows.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

class TstPromptBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void boxes_data();
    void boxes();
    void plainButtonText_data();
    void plainButtonText();
    void overTheActiveWindow();
    void overTheParentsWindow();
    void hiddenParentGivesWay();
};

void TstPromptBox::initTestCase()
{
    // The translation must be installed before any box opens, since every row of boxes compares
    // the standard buttons against their Chinese texts.
    QVERIFY2(tessiva::installQtTranslation(), "qttranslations5-l10n is missing");
}

void TstPromptBox::boxes_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QStringList>("texts"); // sorted
    QTest::addColumn<QString>("press"); // "" for Escape
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("picture");

    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    const QStringList ok {QStringLiteral("确定")};
    const QStringList both {QStringLiteral("否"), QStringLiteral("是")};
    QTest::newRow("information") << Kind::Information << QStringLiteral("提醒")
                                 << QStringLiteral("注册成功")
                                 << QMessageBox::StandardButtons(QMessageBox::Ok) << ok
                                 << QStringLiteral("确定") << QMessageBox::Ok
                                 << QStringLiteral("prompt_information");
    // Escape still yields Ok here because information always reports Ok. The empty picture means
    // no screenshot is saved for this row.
    QTest::newRow("information, Escape") << Kind::Information << QStringLiteral("提醒")
                                         << QStringLiteral("该直播间存在，可以绑定！！")
                                         << QMessageBox::StandardButtons(QMessageBox::Ok) << ok
                                         << QString() << QMessageBox::Ok << QString();
    QTest::newRow("warning") << Kind::Warning << QStringLiteral("异地登录提醒")
                             << QStringLiteral("您的账号已在其他地方登录，请重新登录！")
                             << QMessageBox::StandardButtons(QMessageBox::Ok) << ok
                             << QStringLiteral("确定") << QMessageBox::Ok
                             << QStringLiteral("prompt_warning");
    QTest::newRow("question, yes")
            << Kind::Question << QStringLiteral("关闭提醒")
            << QStringLiteral("确定退出Korvane直播助手吗??") << yesNo << both
            << QStringLiteral("是") << QMessageBox::Yes << QStringLiteral("prompt_question");
    QTest::newRow("question, no") << Kind::Question << QStringLiteral("退出提醒")
                                  << QStringLiteral("因为您是房主，您若退出，则房间自动解散！")
                                  << yesNo << both << QStringLiteral("否") << QMessageBox::No
                                  << QStringLiteral("prompt_question_long");
    // This row expects Escape on a Yes/No question to answer No.
    QTest::newRow("question, Escape") << Kind::Question << QStringLiteral("停止提醒")
                                      << QStringLiteral("确定停止Korvane直播助手吗??") << yesNo
                                      << both << QString() << QMessageBox::No << QString();
    // This is the only row with Ok and Cancel. It checks that buttons other than Yes and No also
    // come out in Chinese and return their own value.
    QTest::newRow("ok and cancel")
            << Kind::Question << QStringLiteral("提醒") << QStringLiteral("确定吗？")
            << (QMessageBox::Ok | QMessageBox::Cancel)
            << QStringList {QStringLiteral("取消"), QStringLiteral("确定")}
            << QStringLiteral("取消") << QMessageBox::Cancel << QString();
}

void TstPromptBox::boxes()
{
    QFETCH(Kind, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QStringList, texts);
    QFETCH(QString, press);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, picture);

    // looked catches the case where show returns without the box ever being seen by the poll.
    bool looked = false;
    whenBoxOpens(
            [&](QPromptBox *box) {
                looked = true;
                // The texts stand as given, the buttons in Chinese.
                QCOMPARE(box->titleText(), title);
                QCOMPARE(box->messageText(), text);
                QCOMPARE(buttonTexts(box), texts);
                // Frameless, with the whole title in its own title bar.
                QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
                auto *titleLabel = box->findChild<QLabel *>(QStringLiteral("label_title"));
                QVERIFY(titleLabel);
                // The title label must be at least as wide as the rendered title so that none of
                // it is cut, and the box must be 40 pixels wider still.
                QVERIFY(titleLabel->width() >= titleLabel->fontMetrics().horizontalAdvance(title));
                QVERIFY(box->width() >= titleLabel->fontMetrics().horizontalAdvance(title) + 40);
                // Dark, as the program's windows are.
                const int lightness = meanLightness(box->grab().toImage());
                QVERIFY2(lightness < 90, qPrintable(QString::number(lightness)));
                if (!picture.isEmpty())
                    testkit::saveScreenshot(box, picture);
            },
            press);
    // show blocks until the box closes, so whenBoxOpens has to be armed before this call; nothing
    // after it runs while the box is open.
    QCOMPARE(show(kind, nullptr, title, text, buttons), answer);
    QVERIFY(looked);
}

void TstPromptBox::plainButtonText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    // The "(&Y)" mnemonic suffix is dropped, a leading & is removed, and an escaped && becomes a
    // single &.
    QTest::newRow("chinese mark") << QStringLiteral("是(&Y)") << QStringLiteral("是");
    QTest::newRow("no mark") << QStringLiteral("确定") << QStringLiteral("确定");
    QTest::newRow("latin mark") << QStringLiteral("&Yes") << QStringLiteral("Yes");
    QTest::newRow("ampersand kept") << QStringLiteral("A && B") << QStringLiteral("A & B");
}

void TstPromptBox::plainButtonText()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(QPromptBox::plainButtonText(text), plain);
}

// A box asked for without a parent belongs to the window the user is in.
void TstPromptBox::overTheActiveWindow()
{
    // main is shown first but dialog is activated last, so the box must follow the active window
    // rather than the first or largest one.
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.setGeometry(60, 60, 900, 700);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QWidget dialog(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // The two windows have distinct centres, roughly main at (510, 410) and dialog at (910, 550),
    // so the centre check tells which window the box sat over.
    dialog.setGeometry(700, 400, 420, 300);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QPoint centre;
    QWindow *transientParent = nullptr;
    whenBoxOpens(
            [&](QPromptBox *box) {
                centre = box->frameGeometry().center();
                // The transient parent is the window-system owner that keeps the box above its
                // window.
                transientParent = box->windowHandle()->transientParent();
            },
            QStringLiteral("确定"));
    tessiva::Prompter::information(nullptr, QStringLiteral("提醒"),
                                   QStringLiteral("该直播间存在，可以绑定！！"));
    QCOMPARE(transientParent, dialog.windowHandle());
    // A slack of 4 pixels in Manhattan distance allows for centre rounding when frame sizes are
    // odd.
    QVERIFY2((centre - dialog.frameGeometry().center()).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

// A box with a parent widget belongs to that widget's window.
void TstPromptBox::overTheParentsWindow()
{
    QWidget main;
    main.setGeometry(80, 80, 800, 600);
    // inner is a plain child, so the box must centre on main's frame rather than on inner's small
    // rectangle at 10,10.
    auto *inner = new QWidget(&main);
    inner->setGeometry(10, 10, 100, 100);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    QPoint centre;
    whenBoxOpens([&](QPromptBox *box) { centre = box->frameGeometry().center(); },
                 QStringLiteral("否"));
    // No buttons are passed, and pressing 否 answers No, so the default buttons include No.
    QCOMPARE(tessiva::Prompter::question(inner, QStringLiteral("注销提醒"),
                                         QStringLiteral("确定注销当前场控账号吗??")),
             QMessageBox::No);
    QVERIFY((centre - main.frameGeometry().center()).manhattanLength() <= 4);
}

// A parent in a hidden window (the login window behind the main window) gives
// way to the window the user is in.
void TstPromptBox::hiddenParentGivesWay()
{
    QWidget hidden;
    auto *inner = new QWidget(&hidden);
    QWidget main;
    main.setGeometry(120, 90, 700, 500);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));

    // hidden has never been shown, so inner's window is passed over in favour of the active window
    // main.
    QCOMPARE(QPromptBox::ownerFor(inner), &main);
    // A null parent also gives the active window.
    QCOMPARE(QPromptBox::ownerFor(nullptr), &main);
    hidden.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden));
    // Once hidden is exposed, ownerFor returns inner's own top-level again, so the choice depends
    // on whether the parent's window is visible.
    QCOMPARE(QPromptBox::ownerFor(inner), &hidden);
}

TESSIVA_GUI_TEST_MAIN(TstPromptBox)
#include "tst_promptbox.moc"
