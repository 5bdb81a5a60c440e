// The shared widgets: the hint line edit, the round picture label, the button
// with the pointing hand and the deletable list row.
#include "guikit.h"
#include "qcustomlineedit.h"
#include "qheadimagelabel.h"
#include "qtcustompushbutton.h"
#include "qtlistitemwidget.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The style sheets are compared as exact strings: the hint look, the input look of kinds 9 and
// below, and the input look of kinds 10 and above, as the kindTable rows and the kind > 9 check
// use them.
const QString kHintStyle = QStringLiteral("QLineEdit{color: #aaaaaa;font-size : 12px;}");
const QString kLightStyle = QStringLiteral("QLineEdit{color: #f2f2f2;font-size : 14px;}");
const QString kDarkStyle = QStringLiteral("QLineEdit{color: black;font-size : 15px;}");
// This hint is shared by the password kinds 4 and 8 used in the form tests.
const QString kPasswordHint = QStringLiteral("请输入6-18位数密码");

// A window with three edits in tab order: before, field (the one under test),
// after. Shown and active, so focus and key events arrive as they do for a user.
struct EditForm
{
    // window owns the three edits through parenting. Qt's default tab chain follows creation
    // order, which gives before, field, after.
    QWidget window;
    QCustomLineEdit *before;
    QCustomLineEdit *field;
    QCustomLineEdit *after;

    explicit EditForm(int kind)
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QCustomLineEdit(&window);
        field = new QCustomLineEdit(&window);
        after = new QCustomLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        // Only field gets a kind; before and after keep the default kind -1 and show no hint.
        field->setKind(kind);
        window.show();
        // Activation is only requested here; ready() must be called to wait for it before any
        // focus or key event is sent.
        QApplication::setActiveWindow(&window);
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
};

void typeText(QWidget *w, const QString &text)
{
    // Key clicks carry Latin-1 only; Chinese input arrives as an input method
    // commit, as from a Pinyin input method.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

void sendEnter(QWidget *w)
{
    // One point, (1,1) inside the widget, is given in local, window and global coordinates so the
    // three positions agree.
    const QPoint at(1, 1);
    QEnterEvent enter(at, w->mapTo(w->window(), at), w->mapToGlobal(at));
    QApplication::sendEvent(w, &enter);
}

void sendLeave(QWidget *w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// The picture is 60×30, with the left half red (x 0..29) and the right half blue (x 30..59).
// Sampling at quarter points then shows how it was scaled.
QImage twoColourPicture()
{
    QImage img(60, 30, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QPainter p(&img);
    p.fillRect(30, 0, 30, 30, Qt::blue);
    return img;
}

} // namespace

class TestSharedWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // QCustomLineEdit
    void kindTable_data();
    void kindTable();
    void startsWithoutHintOrStyle();
    void hintClearedByClickAndTab_data();
    void hintClearedByClickAndTab();
    void hintKeptByOtherFocus_data();
    void hintKeptByOtherFocus();
    void leavingTheField();
    void typingOverShownHintReplacesIt_data();
    void typingOverShownHintReplacesIt();
    void typedHintTextIsTheUsers();
    void textSetByFormIsUserText();

    // QHeadImageLabel
    void roundPicture_data();
    void roundPicture();
    void modeZeroShowsPictureUnchanged();
    void unloadablePictureShowsNothing_data();
    void unloadablePictureShowsNothing();
    void defaultPictureIsRound();

    // QtCustomPushButton
    void buttonCursorFollowsMouse();

    // QtListItemWidget
    void listRowForm();
    void deleteButtonShowsWhileHovered();
    void deleteReportsKey_data();
    void deleteReportsKey();
    void listScreenshot();
    void fieldsScreenshot();

private:
    // The temporary directory holds the picture written in initTestCase and removes it when the
    // test object goes away.
    QTemporaryDir m_dir;
    QString m_picture;
};

void TestSharedWidgets::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The picture is written once here, and every QHeadImageLabel test reads this same file.
    m_picture = m_dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(twoColourPicture().save(m_picture, "PNG"));
}

// --- QCustomLineEdit -------------------------------------------------------

void TestSharedWidgets::kindTable_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("password");
    QTest::addColumn<QString>("inputStyle");

    const QString mobile = QStringLiteral("请输入11位手机号");
    const QString code = QStringLiteral("请输入验证码");
    const QString again = QStringLiteral("请再次输入密码");
    // Each row gives the kind, the hint it shows, whether clearing the hint turns on password
    // echo, and the input style afterwards. Kinds -2, -1, 1 and 12 have no hint.
    QTest::newRow("-2") << -2 << QString() << false << kLightStyle;
    QTest::newRow("-1") << -1 << QString() << false << kLightStyle;
    QTest::newRow("0 account") << 0 << QStringLiteral("填写主播个人版APP账户") << false
                               << kLightStyle;
    QTest::newRow("1") << 1 << QString() << false << kLightStyle;
    QTest::newRow("2 mobile") << 2 << mobile << false << kLightStyle;
    QTest::newRow("3 code") << 3 << code << false << kLightStyle;
    QTest::newRow("4 password") << 4 << kPasswordHint << true << kLightStyle;
    QTest::newRow("5 again") << 5 << again << true << kLightStyle;
    QTest::newRow("6 mobile") << 6 << mobile << false << kLightStyle;
    QTest::newRow("7 code") << 7 << code << false << kLightStyle;
    QTest::newRow("8 password") << 8 << kPasswordHint << true << kLightStyle;
    QTest::newRow("9 again") << 9 << again << true << kLightStyle;
    QTest::newRow("10 room") << 10 << QStringLiteral("请输入直播间号码") << false << kDarkStyle;
    QTest::newRow("11 code") << 11 << QStringLiteral("验证码") << false << kDarkStyle;
    QTest::newRow("12") << 12 << QString() << false << kDarkStyle;
}

void TestSharedWidgets::kindTable()
{
    QFETCH(int, kind);
    QFETCH(QString, hint);
    QFETCH(bool, password);
    QFETCH(QString, inputStyle);

    QCustomLineEdit e;
    e.setKind(kind);
    // Right after setKind the text is the hint, yet userText is empty and echo is normal even for
    // password kinds, so the hint stays readable.
    QCOMPARE(e.kind(), kind);
    QCOMPARE(e.hintText(), hint);
    QCOMPARE(e.text(), hint);
    QCOMPARE(e.isHintShown(), !hint.isEmpty());
    QCOMPARE(e.userText(), QString());
    QCOMPARE(e.echoMode(), QLineEdit::Normal);
    // setKind gives the hint style even when the kind has no hint.
    QCOMPARE(e.styleSheet(), kHintStyle);

    // clearHint switches to the input look: empty text, password echo for kinds 4, 5, 8 and 9, and
    // the light or dark style.
    e.clearHint();
    QCOMPARE(e.text(), QString());
    QVERIFY(!e.isHintShown());
    QCOMPARE(e.echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
    QCOMPARE(e.styleSheet(), inputStyle);

    // Back to the hint: the echo is readable again.
    e.showHint();
    QCOMPARE(e.text(), hint);
    QCOMPARE(e.echoMode(), QLineEdit::Normal);
    QCOMPARE(e.styleSheet(), kHintStyle);
}

void TestSharedWidgets::startsWithoutHintOrStyle()
{
    QCustomLineEdit e;
    // A new edit has kind -1 but, unlike setKind(-1), no style sheet at all.
    QCOMPARE(e.kind(), -1);
    QCOMPARE(e.text(), QString());
    QCOMPARE(e.styleSheet(), QString());
    QVERIFY(!e.isHintShown());

    // Without a hint, clearing touches no text but gives the input style.
    e.setText(QStringLiteral("abc"));
    e.clearHint();
    QCOMPARE(e.text(), QStringLiteral("abc"));
    QCOMPARE(e.userText(), QStringLiteral("abc"));
    QCOMPARE(e.styleSheet(), kLightStyle);

    // Kind 1 has no hint, so setKind keeps the typed "abc" and only changes the style back to the
    // hint style.
    e.setKind(1);
    QCOMPARE(e.text(), QStringLiteral("abc"));
    QCOMPARE(e.styleSheet(), kHintStyle);
    e.clearHint();
    QCOMPARE(e.text(), QStringLiteral("abc"));
    QCOMPARE(e.styleSheet(), kLightStyle);
}

void TestSharedWidgets::hintClearedByClickAndTab_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << QStringLiteral("click");
    QTest::newRow("tab") << QStringLiteral("tab");
}

void TestSharedWidgets::hintClearedByClickAndTab()
{
    QFETCH(QString, how);
    // Kind 4 is a password kind that has a hint.
    EditForm form(4);
    QVERIFY(form.ready());
    QCOMPARE(form.field->text(), kPasswordHint);

    if (how == QLatin1String("click")) {
        QTest::mouseClick(form.field, Qt::LeftButton);
    } else {
        form.before->setFocus();
        QTest::keyClick(form.before, Qt::Key_Tab);
    }
    QVERIFY(form.field->hasFocus());
    QCOMPARE(form.field->text(), QString());
    QCOMPARE(form.field->userText(), QString());
    QCOMPARE(form.field->echoMode(), QLineEdit::Password);
    QCOMPARE(form.field->styleSheet(), kLightStyle);

    // keyClicks sends plain keys; userText collects them while the echo stays masked.
    QTest::keyClicks(form.field, QStringLiteral("secret12"));
    QCOMPARE(form.field->userText(), QStringLiteral("secret12"));
    QCOMPARE(form.field->echoMode(), QLineEdit::Password);
}

void TestSharedWidgets::hintKeptByOtherFocus_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("backtab") << QStringLiteral("backtab");
    QTest::newRow("code") << QStringLiteral("code");
    QTest::newRow("mouse reason") << QStringLiteral("mouse");
    QTest::newRow("activation") << QStringLiteral("activation");
}

// Backtab, focus by code, setFocus with MouseFocusReason and window reactivation all leave the
// hint in place. A real mouse click clears it, so a mouse focus reason alone is not what clears
// the hint.
void TestSharedWidgets::hintKeptByOtherFocus()
{
    QFETCH(QString, how);
    EditForm form(4);
    QVERIFY(form.ready());

    if (how == QLatin1String("backtab")) {
        form.after->setFocus();
        QTest::keyClick(form.after, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (how == QLatin1String("code")) {
        form.field->setFocus();
    } else if (how == QLatin1String("mouse")) {
        form.field->setFocus(Qt::MouseFocusReason);
    } else {
        form.field->setFocus();
        // A second window takes activation so that field loses focus; reactivating the form
        // returns focus without clearing the hint.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!form.field->hasFocus());
        QApplication::setActiveWindow(&form.window);
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
    }
    QVERIFY(form.field->hasFocus());
    QCOMPARE(form.field->text(), kPasswordHint);
    QVERIFY(form.field->isHintShown());
    QCOMPARE(form.field->userText(), QString());
    QCOMPARE(form.field->echoMode(), QLineEdit::Normal);
    QCOMPARE(form.field->styleSheet(), kHintStyle);
}

void TestSharedWidgets::leavingTheField()
{
    EditForm form(4);
    QVERIFY(form.ready());
    // Tabbing in from before clears the hint, as in hintClearedByClickAndTab.
    form.before->setFocus();
    QTest::keyClick(form.before, Qt::Key_Tab);

    // Leaving with text keeps text, echo and style.
    QTest::keyClicks(form.field, QStringLiteral("abc123"));
    QTest::keyClick(form.field, Qt::Key_Tab);
    QVERIFY(form.after->hasFocus());
    QCOMPARE(form.field->text(), QStringLiteral("abc123"));
    QCOMPARE(form.field->echoMode(), QLineEdit::Password);
    QCOMPARE(form.field->styleSheet(), kLightStyle);

    // Only spaces are text too: no hint comes back.
    QTest::mouseClick(form.field, Qt::LeftButton);
    // The click leaves "abc123" in place; selectAll makes the typed spaces replace it.
    form.field->selectAll();
    QTest::keyClicks(form.field, QStringLiteral("   "));
    QTest::keyClick(form.field, Qt::Key_Tab);
    QCOMPARE(form.field->text(), QStringLiteral("   "));
    QCOMPARE(form.field->userText(), QStringLiteral("   "));
    QCOMPARE(form.field->styleSheet(), kLightStyle);

    // Leaving it empty brings the hint back, readable.
    QTest::mouseClick(form.field, Qt::LeftButton);
    form.field->selectAll();
    // Delete on the whole selection empties the field, and leaving an empty field is the only case
    // that brings the hint back.
    QTest::keyClick(form.field, Qt::Key_Delete);
    QTest::keyClick(form.field, Qt::Key_Tab);
    QCOMPARE(form.field->text(), kPasswordHint);
    QCOMPARE(form.field->userText(), QString());
    QCOMPARE(form.field->echoMode(), QLineEdit::Normal);
    QCOMPARE(form.field->styleSheet(), kHintStyle);
}

void TestSharedWidgets::typingOverShownHintReplacesIt_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("input"); // "keys" or "ime"
    QTest::addColumn<QString>("typed");

    // Kinds 0 and 8 are typed as keys, 10 and 4 as input-method commits. Kind 10 covers the dark
    // style, and 8 and 4 cover password echo.
    QTest::newRow("account keys") << 0 << QStringLiteral("keys") << QStringLiteral("13800000000");
    QTest::newRow("password keys") << 8 << QStringLiteral("keys") << QStringLiteral("pw1234");
    QTest::newRow("room ime") << 10 << QStringLiteral("ime") << QStringLiteral("房间");
    QTest::newRow("password ime") << 4 << QStringLiteral("ime") << QStringLiteral("密码");
}

void TestSharedWidgets::typingOverShownHintReplacesIt()
{
    QFETCH(int, kind);
    QFETCH(QString, input);
    QFETCH(QString, typed);

    // Focus set by code leaves the hint in place; the first key replaces it,
    // so neither the hint ends up in the input nor a password in clear.
    EditForm form(kind);
    QVERIFY(form.ready());
    form.field->setFocus();
    QVERIFY(form.field->isHintShown());
    if (input == QLatin1String("keys"))
        QTest::keyClicks(form.field, typed);
    else
        typeText(form.field, typed);
    QCOMPARE(form.field->text(), typed);
    QCOMPARE(form.field->userText(), typed);
    QCOMPARE(form.field->echoMode(),
             QCustomLineEdit::isPasswordKind(kind) ? QLineEdit::Password : QLineEdit::Normal);
    // kind > 9 selects the dark style, matching kindTable rows 10 to 12.
    QCOMPARE(form.field->styleSheet(), kind > 9 ? kDarkStyle : kLightStyle);
}

void TestSharedWidgets::typedHintTextIsTheUsers()
{
    // A user may type exactly the hint: it is input, kept by the next click and
    // read as the user's text.
    EditForm form(8);
    QVERIFY(form.ready());
    QTest::mouseClick(form.field, Qt::LeftButton);
    // The click has already removed the hint, so committing the same text counts as input;
    // isHintShown tells it apart even though the text equals the hint.
    typeText(form.field, kPasswordHint);
    QCOMPARE(form.field->text(), kPasswordHint);
    QVERIFY(!form.field->isHintShown());
    QCOMPARE(form.field->userText(), kPasswordHint);

    QTest::keyClick(form.field, Qt::Key_Tab);
    // Clicking back into a field that holds the hint's text must not mistake it for the hint and
    // wipe it.
    QTest::mouseClick(form.field, Qt::LeftButton);
    QCOMPARE(form.field->text(), kPasswordHint);
    QCOMPARE(form.field->userText(), kPasswordHint);
    QCOMPARE(form.field->echoMode(), QLineEdit::Password);
}

void TestSharedWidgets::textSetByFormIsUserText()
{
    // A form filling a field (a remembered account) gives the user's text.
    QCustomLineEdit e;
    e.setKind(0);
    QCOMPARE(e.userText(), QString());
    // Text set directly, without clearHint, is reported as the user's text.
    e.setText(QStringLiteral("13800000000"));
    QCOMPARE(e.userText(), QStringLiteral("13800000000"));
    e.clearHint();
    // clearHint leaves the form's text alone, because that text is not a shown hint.
    QCOMPARE(e.text(), QStringLiteral("13800000000"));
    e.clear();
    // After clear, showHint puts the hint back and userText is empty again.
    e.showHint();
    QCOMPARE(e.userText(), QString());
}

// --- QHeadImageLabel -------------------------------------------------------

void TestSharedWidgets::roundPicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("square") << QSize(40, 40);
    QTest::newRow("wide") << QSize(80, 30);
    QTest::newRow("tall") << QSize(24, 50);
}

void TestSharedWidgets::roundPicture()
{
    QFETCH(QSize, size);
    QHeadImageLabel label;
    label.resize(size);
    // Mode 1 asks for the round picture, sized to the label: for example, the 60×30 picture
    // becomes 80×30 in the wide row.
    label.setImage(m_picture, 1);

    const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown.size(), size);
    const int w = size.width(), h = size.height();
    // Outside the ellipse: the corners stay transparent.
    for (const QPoint &corner :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        QCOMPARE(qAlpha(shown.pixel(corner)), 0);
    // Inside: the picture scaled to the whole label, its aspect not kept, so
    // both halves show, red on the left, blue on the right.
    QCOMPARE(shown.pixelColor(w / 4, h / 2), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(3 * w / 4, h / 2), QColor(Qt::blue));
    // In the 40×40 row this samples (18,6), which is 2 across and 14 up from the centre (20,20),
    // inside the radius of 20; alpha 255 there shows the edge blending does not reach it.
    QCOMPARE(shown.pixelColor(w / 2 - 2, h / 6).alpha(), 255);

    // makeRound alone must produce the same image as setImage in mode 1 at this label size.
    QCOMPARE(label.makeRound(m_picture).toImage(), shown);
}

void TestSharedWidgets::modeZeroShowsPictureUnchanged()
{
    QHeadImageLabel label;
    label.resize(40, 40);
    label.setImage(m_picture, 0);
    // The image is converted so it is compared in the format twoColourPicture was built with. In
    // mode 0 the 60×30 picture stays unscaled inside the 40×40 label.
    const QImage shown
            = label.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, twoColourPicture());
}

void TestSharedWidgets::unloadablePictureShowsNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    QTest::newRow("missing, round") << QStringLiteral("missing.png") << 1;
    QTest::newRow("missing, plain") << QStringLiteral("missing.png") << 0;
    QTest::newRow("not a picture, round") << QStringLiteral("garbage.png") << 1;
    QTest::newRow("not a picture, plain") << QStringLiteral("garbage.png") << 0;
    QTest::newRow("empty path, round") << QString() << 1;
}

void TestSharedWidgets::unloadablePictureShowsNothing()
{
    QFETCH(QString, file);
    QFETCH(int, mode);
    // The garbage file is rewritten for each row; its bytes are not an image, so loading it fails.
    QFile garbage(m_dir.filePath(QStringLiteral("garbage.png")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is no picture");
    garbage.close();

    QHeadImageLabel label;
    label.resize(40, 40);
    label.setImage(m_picture, mode); // an earlier picture goes away
    QVERIFY(!label.pixmap(Qt::ReturnByValue).isNull());
    // An empty file name is passed unchanged, so setImage gets an empty path rather than one
    // inside the directory.
    label.setImage(file.isEmpty() ? file : m_dir.filePath(file), mode);
    QVERIFY(label.pixmap(Qt::ReturnByValue).isNull());
}

void TestSharedWidgets::defaultPictureIsRound()
{
    QHeadImageLabel label;
    label.resize(48, 48);
    label.setDefault();
    const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown.size(), QSize(48, 48));
    QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(shown.pixel(47, 47)), 0);

    // The reference is the same resource scaled to 48×48 with its aspect ignored. Each colour
    // channel may differ by at most 2.
    const QImage source = QImage(QHeadImageLabel::defaultImagePath)
                                  .scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!source.isNull());
    // All three points lie inside the circle of radius 24 around (24,24); (10,30), for example, is
    // about 15 away.
    for (const QPoint &inside : {QPoint(24, 24), QPoint(24, 6), QPoint(10, 30)}) {
        const QColor got = shown.pixelColor(inside), want = source.pixelColor(inside);
        QVERIFY2(qAbs(got.red() - want.red()) <= 2 && qAbs(got.green() - want.green()) <= 2
                         && qAbs(got.blue() - want.blue()) <= 2 && got.alpha() == 255,
                 qPrintable(got.name() + QLatin1String(" vs ") + want.name()));
    }
}

// --- QtCustomPushButton ----------------------------------------------------

void TestSharedWidgets::buttonCursorFollowsMouse()
{
    QWidget window;
    auto *button = new QtCustomPushButton(&window);
    button->setGeometry(10, 10, 60, 24);
    window.resize(120, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Mouse tracking is on from construction, and the button starts with no text.
    QVERIFY(button->hasMouseTracking());
    QCOMPARE(button->text(), QString());

    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    // The Enter event alone switches to the pointing hand. The click after it must still emit
    // clicked exactly once.
    sendEnter(button);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    sendLeave(button);
    QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
}

// --- QtListItemWidget ------------------------------------------------------

void TestSharedWidgets::listRowForm()
{
    QtListItemWidget row;
    QCOMPARE(row.objectName(), QStringLiteral("QtListItemWidget"));
    QCOMPARE(row.windowTitle(), QStringLiteral("QtListItemWidget"));
    QCOMPARE(row.key(), QString());
    // The row's height is fixed at 28 by its minimum and maximum, and the delete button is fixed
    // at 40×28, filling that height.
    QCOMPARE(row.size(), QSize(163, 28));
    QCOMPARE(row.minimumHeight(), 28);
    QCOMPARE(row.maximumHeight(), 28);
    QtCustomPushButton *button
            = row.findChild<QtCustomPushButton *>(QStringLiteral("pushButton_delete"));
    QVERIFY(button);
    QCOMPARE(button, row.deleteButton());
    QVERIFY(button->isHidden());
    QCOMPARE(button->text(), QString());
    QCOMPARE(button->minimumSize(), QSize(40, 28));
    QCOMPARE(button->maximumSize(), QSize(40, 28));
    // The style names a normal image and a hover image for the delete button; both must load from
    // the resources.
    QVERIFY(row.styleSheet().contains(
            QLatin1String(":/button/Resources/button/item_delete_n.png")));
    QVERIFY(row.styleSheet().contains(
            QLatin1String(":/button/Resources/button/item_delete_h.png")));
    // The pictures the style names are in the resources.
    QVERIFY(!QPixmap(QStringLiteral(":/button/Resources/button/item_delete_n.png")).isNull());
    QVERIFY(!QPixmap(QStringLiteral(":/button/Resources/button/item_delete_h.png")).isNull());
}

void TestSharedWidgets::deleteButtonShowsWhileHovered()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *row = new QtListItemWidget(&window);
    layout->addWidget(row);
    window.resize(260, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Inside the layout the row stays 28 high because of its maximum height.
    QCOMPARE(row->height(), 28);
    QtCustomPushButton *button = row->deleteButton();
    QVERIFY(!button->isVisible());

    sendEnter(row);
    QVERIFY(button->isVisible());
    QCOMPARE(button->size(), QSize(40, 28));
    // right() equal to width - 1 means the button sits flush at the row's right edge, occupying
    // columns width - 40 to width - 1.
    const QRect inRow(button->mapTo(row, QPoint(0, 0)), button->size());
    QCOMPARE(inRow.right(), row->width() - 1);

    sendLeave(row);
    QVERIFY(!button->isVisible());
}

void TestSharedWidgets::deleteReportsKey_data()
{
    QTest::addColumn<bool>("setKey");
    QTest::addColumn<QString>("key");
    // The key holds quotes and Chinese to show it is reported unchanged; the replaced-key row sets
    // a key twice and expects only the last one.
    QTest::newRow("key") << true << QStringLiteral("刷礼物 'x'");
    QTest::newRow("replaced key") << true << QStringLiteral("广告");
    QTest::newRow("no key") << false << QString();
}

void TestSharedWidgets::deleteReportsKey()
{
    QFETCH(bool, setKey);
    QFETCH(QString, key);

    QListWidget list;
    auto *item = new QListWidgetItem(key, &list);
    item->setSizeHint(QSize(200, 28));
    // The QPointer turns null if the row is deleted, which the check after the deferred deletes
    // relies on.
    QPointer<QtListItemWidget> row = new QtListItemWidget;
    if (setKey) {
        row->setKey(QStringLiteral("old"));
        row->setKey(key);
    }
    list.setItemWidget(item, row);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QSignalSpy spy(row.data(), &QtListItemWidget::sigDeleteItem);
    // Hovering shows the delete button, as a user's pointer would, before it is clicked.
    sendEnter(row);
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), key);

    // The row leaves its entry to the owner.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(row);
    QCOMPARE(list.count(), 1);
}

void TestSharedWidgets::listScreenshot()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("关键词"));
    // The dark style sheet gives the screenshot a look like the program's own lists.
    window.setStyleSheet(QStringLiteral("QWidget{background: #1b1f2e;}"
                                        "QListWidget{background: #262b3f; color: #f2f2f2;"
                                        " border: 1px solid #3a405a; font-size: 13px;}"
                                        "QListWidget::item{padding-left: 8px;}"));
    auto *layout = new QVBoxLayout(&window);
    auto *list = new QListWidget(&window);
    layout->addWidget(list);
    QList<QtListItemWidget *> rows;
    for (const QString &text : {QStringLiteral("刷屏"), QStringLiteral("加我微信"),
                                QStringLiteral("广告链接"), QStringLiteral("骗子主播")}) {
        auto *item = new QListWidgetItem(text, list);
        item->setSizeHint(QSize(200, 28));
        auto *row = new QtListItemWidget;
        row->setKey(text);
        list->setItemWidget(item, row);
        rows << row;
    }
    window.resize(240, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Only the second row is hovered, so only its delete button shows in the screenshot.
    sendEnter(rows.at(1));
    QVERIFY(rows.at(1)->deleteButton()->isVisible());
    QVERIFY(!rows.at(0)->deleteButton()->isVisible());
    testkit::saveScreenshot(&window, QStringLiteral("sharedwidgets_list"));
}

void TestSharedWidgets::fieldsScreenshot()
{
    // The fields as a form shows them: hints, typed input, a masked password,
    // and the default avatar beside a round picture.
    QWidget window;
    // Forms give the fields their ground and frame; the field sets its text.
    window.setStyleSheet(QStringLiteral("QWidget#gallery{background: #1b1f2e;}"
                                        "QLineEdit{background: #262b3f; border: 1px solid #3a405a;"
                                        " border-radius: 4px; padding: 4px 8px;}"));
    window.setObjectName(QStringLiteral("gallery"));
    auto *layout = new QVBoxLayout(&window);
    auto *avatars = new QHBoxLayout;
    auto *avatar = new QHeadImageLabel(&window);
    avatar->setFixedSize(56, 56);
    avatar->setDefault();
    auto *picture = new QHeadImageLabel(&window);
    picture->setFixedSize(56, 56);
    picture->setImage(m_picture, 1);
    avatars->addWidget(avatar);
    avatars->addWidget(picture);
    avatars->addStretch();
    layout->addLayout(avatars);
    // For typed text, the hint is cleared first so the text appears as input with the input style;
    // an empty typed text leaves the hint showing.
    auto addField = [&](int kind, const QString &typed) {
        auto *e = new QCustomLineEdit(&window);
        e->setKind(kind);
        if (!typed.isEmpty()) {
            e->clearHint();
            e->setText(typed);
        }
        e->setMinimumWidth(220);
        layout->addWidget(e);
        return e;
    };
    // The four fields show an account hint, a typed account, a password hint and a masked typed
    // password.
    addField(0, QString());
    addField(0, QStringLiteral("13800000000"));
    addField(4, QString());
    addField(4, QStringLiteral("secret12"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    testkit::saveScreenshot(&window, QStringLiteral("sharedwidgets_fields"));
}

TESSIVA_GUI_TEST_MAIN(TestSharedWidgets)
#include "tst_sharedwidgets.moc"
