// The registration dialog and its twin, the password-reset dialog, against the
// maker stand-in run in this process on loopback: the form, the input check,
// the code and account requests with their replies, and the window itself.
#include "accountform.h"
#include "brennick.h"
#include "devserver.h"
#include "guikit.h"
#include "makerservice.h"
#include "qcustomlineedit.h"
#include "qfindpasswordwidget.h"
#include "qregisterwidget.h"
#include "qtcustompushbutton.h"
#include "testkit.h"
#include "textcodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

using devserver::HttpRequest;
using devserver::HttpResponse;
using Kind = devserver::MakerService::CaptchaKind;

namespace {

// Upper bound for waitForReply's loop. With its 5 ms steps that is at most about 2000 reads before
// it gives up and returns an empty string.
constexpr int kWaitMs = 10000;
// Every request path the tests look up starts with this prefix. requestsTo and overrideNext match
// paths exactly, so accountPath and codePath must build the same string the dialogs send.
const QString kRobot = QString::fromLatin1(devserver::MakerService::kRobotPath);
// Title that every box from either dialog is expected to carry.
const QString kReminder = QStringLiteral("提醒");
// logLinesSince keeps only what follows this mark on a log line, trimmed; lines without it are
// dropped.
const QString kLogMark = QStringLiteral("账号注册结果：");
// In a field column: leave the field untouched, showing its hint.
const QString kHint = QStringLiteral("<hint>");

// Fresh mobile numbers, one per use, so that the rows never meet.
QString freshMobile()
{
    // The counter is shared by every test in the process and is incremented before formatting, so
    // the first call gives "15900000001". The width 4 is only a minimum, so past 9999 the number
    // grows to twelve characters.
    static int next = 0;
    return QStringLiteral("1590000%1").arg(++next, 4, 10, QLatin1Char('0'));
}

// One of the two dialogs, reached by its object names.
struct Dialog
{
    // Any value other than "register" builds the reset dialog.
    QString which; // "register" or "reset"
    // Owns the dialog, so each test row gets a new widget that is destroyed when the Dialog leaves
    // scope.
    std::unique_ptr<QWidget> window;
    // Reads requestFlag from whichever class was built. The lambda holds a raw pointer that stays
    // valid only while window owns the widget.
    std::function<int()> flag;

    // Shows the window at once, so visibility checks and mouse clicks act on a real top-level
    // widget.
    explicit Dialog(const QString &w) : which(w)
    {
        if (which == QLatin1String("register")) {
            auto *d = new QRegisterWidget;
            flag = [d] { return d->requestFlag(); };
            window.reset(d);
        } else {
            auto *d = new QFindPasswordWidget;
            flag = [d] { return d->requestFlag(); };
            window.reset(d);
        }
        window->show();
    }

    bool isRegister() const { return which == QLatin1String("register"); }
    // Searches all descendants by object name and returns null when none matches. Most callers
    // dereference the result directly.
    QCustomLineEdit *edit(const char *name) const
    {
        return window->findChild<QCustomLineEdit *>(QLatin1String(name));
    }
    QtCustomPushButton *button(const char *name) const
    {
        return window->findChild<QtCustomPushButton *>(QLatin1String(name));
    }
    // The submit button has a different object name in each dialog.
    QtCustomPushButton *mainButton() const
    {
        return button(isRegister() ? "pushButton_register" : "pushButton_save_pwd");
    }
    // Takes the first QTimer found among the children. The tests treat it as the dialog's reply
    // poll.
    QTimer *timer() const { return window->findChild<QTimer *>(); }
    // The account request's path and the code request's path prefix.
    QString accountPath() const
    {
        // Path of the account request. Tests use it to count what the server received and to
        // replace the next reply.
        return kRobot + (isRegister() ? "register/register" : "register/modifypassword");
    }
    QString codePath(const QString &mobile) const
    {
        // The mobile number is part of the path. With a fresh number per test, requestsTo sees
        // only this test's code requests.
        return kRobot
                + (isRegister() ? "register/sendCaptcha/mobile/"
                                : "register/modifyPasswordCaptcha/mobile/")
                + mobile;
    }
    // Chooses which code store lastCaptcha reads, so a code sent for a reset is not counted as a
    // registration code.
    Kind kind() const { return isRegister() ? Kind::Registration : Kind::PasswordReset; }

    // Puts text into a field as the user does: a click into it takes the
    // hint away, then the text arrives. kHint leaves the field untouched.
    void type(const char *name, const QString &text) const
    {
        // A field left alone keeps its hint. The inputCheck rows expect the dialogs to treat that
        // as no input.
        if (text == kHint)
            return;
        QCustomLineEdit *e = edit(name);
        QTest::mouseClick(e, Qt::LeftButton);
        e->setText(text);
    }
    // Fills the fields in a fixed order: account, code, password, confirmation. Any of them may be
    // kHint.
    void fill(const QString &account, const QString &code, const QString &password,
              const QString &again) const
    {
        type("lineEdit_account", account);
        type("lineEdit_code", code);
        type("lineEdit_pwd", password);
        type("lineEdit_pwd_again", again);
    }
};

// Bytes that are not a JSON object give an empty object, so a later value() lookup yields an empty
// string and the comparison fails.
QJsonObject objectOf(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

// The config and the server live for the whole run. The prompter is rebuilt around each test
// function by init and cleanup.
class TstRegister : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form_data();
    void form();
    void inputCheck_data();
    void inputCheck();
    void codeRequest_data();
    void codeRequest();
    void registerThenSignIn();
    void resetThenSignIn();
    void serverRejection_data();
    void serverRejection();
    void networkError_data();
    void networkError();
    void maskedReply_data();
    void maskedReply();
    void registrationLogMasksTheReply();
    void hiddenDialogStillAnswers();
    void windowDrag_data();
    void windowDrag();

private:
    // First column of every data-driven test except maskedReply. Each test fetches it as "dialog".
    void addDialogColumn();
    // Waits for the reply of the dialog's request and polls once.
    bool deliver(const Dialog &d);
    // Returns the stored reply text for a request flag, or an empty string once kWaitMs has
    // passed.
    QString waitForReply(int flag) const;
    QStringList logLinesSince(int size) const;
    // Raw byte size of info.log. logLinesSince uses it as an offset, so only text written after
    // this call is read.
    int logSize() const { return testkit::readFile(m_config.logDir() + "/info.log").size(); }
    // Only requests whose path matches exactly, in the order the server recorded them.
    QList<HttpRequest> requestsTo(const QString &path) const
    {
        return m_server.http(QStringLiteral("MAKER_WEB"))->requestsTo(path);
    }
    // A code sent to the number through the dialog, as the stand-in has it.
    QString codeFor(const Dialog &d, const QString &mobile);

    // Supplies the log directory and the MAKER_WEB override used by networkError.
    testkit::TestConfig m_config;
    // Started once in initTestCase. Requests and accounts accumulate across tests, which is why
    // the tests count relative to a before-value and use fresh numbers.
    devserver::DevServer m_server;
    // Records each box the dialogs show; tests read its boxes and texts.
    std::unique_ptr<testkit::RecordingPrompter> m_prompter;
};

void TstRegister::initTestCase()
{
    // An invalid config stops the whole run here, before the server starts.
    QVERIFY(m_config.isValid());
    QString error;
    // Ephemeral ports avoid clashes with anything already listening; on failure the server's error
    // text is printed.
    QVERIFY2(m_server.start(devserver::DevServer::Ports::Ephemeral, &error), qPrintable(error));
    // Runs before any test builds a dialog, so every dialog is created after the environment is
    // set.
    m_server.applyToEnvironment();
}

void TstRegister::init()
{
    // A new prompter per test function means boxes starts empty and counts such as size() == 1
    // refer to this test alone.
    m_prompter = std::make_unique<testkit::RecordingPrompter>();
}

void TstRegister::cleanup()
{
    m_prompter.reset();
}

void TstRegister::addDialogColumn()
{
    QTest::addColumn<QString>("dialog");
}

// qWait also processes events, so network replies keep arriving while the loop sleeps. The
// do-while reads at least once, after one 5 ms wait.
QString TstRegister::waitForReply(int flag) const
{
    QString text;
    QDeadlineTimer deadline(kWaitMs);
    do {
        QTest::qWait(5);
        text = Brennick::getInstance()->GetKVWebRequestRes(flag);
    } while (text.isEmpty() && !deadline.hasExpired());
    return text;
}

bool TstRegister::deliver(const Dialog &d)
{
    // An idle flag means the dialog started no request, so there is nothing to deliver and the
    // call reports failure.
    const int flag = d.flag();
    if (flag == accountform::kIdleFlag || waitForReply(flag).isEmpty())
        return false;
    // Calls the dialog's poll slot by name as soon as the reply is stored, instead of waiting for
    // the timer interval. The slot must be callable through the meta-object system.
    QMetaObject::invokeMethod(d.window.get(), "SlotTimerEvent");
    // Success means the poll used up the reply: the flag is idle again and the timer has stopped.
    return d.flag() == accountform::kIdleFlag && !d.timer()->isActive();
}

QStringList TstRegister::logLinesSince(int size) const
{
    // Rereads the whole file and drops the first size bytes before decoding, so size must be a
    // byte count from logSize.
    const QString added
            = tessiva::fromLocal8Bit(testkit::readFile(m_config.logDir() + "/info.log").mid(size));
    QStringList texts;
    // SkipEmptyParts drops the empty piece after the final newline.
    for (const QString &line : added.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int at = line.indexOf(kLogMark);
        // For a line "… 账号注册结果： {json} ", this keeps "{json}".
        if (at >= 0)
            texts << line.mid(at + kLogMark.size()).trimmed();
    }
    return texts;
}

QString TstRegister::codeFor(const Dialog &d, const QString &mobile)
{
    // Leaves the number in the account field, so later fills that pass the same number do not
    // change it.
    d.type("lineEdit_account", mobile);
    d.button("pushButton_code")->click();
    if (!deliver(d))
        return QString();
    // Empty when delivery failed or when the server refused to send a code, for example a known
    // number in the register dialog.
    return m_server.maker()->lastCaptcha(mobile, d.kind());
}

// firstKind is the account field's kind, and the other three follow in order. Register gives 2, 3,
// 4, 5; reset gives 6, 7, 8, 9.
void TstRegister::form_data()
{
    addDialogColumn();
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("mainText");
    QTest::addColumn<int>("firstKind");
    QTest::addColumn<QString>("background");
    QTest::newRow("register") << "register"
                              << "注册账号"
                              << "立即注册" << 2 << ":/register/Resources/register/bkg.png";
    QTest::newRow("reset") << "reset"
                           << "找回密码"
                           << "保存修改" << 6 << ":/bkg/Resources/bkg/find_pwd.png";
}

void TstRegister::form()
{
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QString, mainText);
    QFETCH(int, firstKind);
    QFETCH(QString, background);
    Dialog d(dialog);
    QWidget *w = d.window.get();

    QCOMPARE(w->windowTitle(), title);
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    // Masking keeps only the window type, so the hint flags checked above do not affect this
    // comparison.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    // No parent, so the dialog is its own top-level window.
    QVERIFY(!w->parentWidget());
    QCOMPARE(w->size(), QSize(700, 500));

    auto *main = w->findChild<QWidget *>(QStringLiteral("widget_main"));
    QVERIFY(main);
    QCOMPARE(main->minimumSize(), QSize(700, 500));
    QCOMPARE(main->maximumSize(), QSize(700, 500));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("label_title"))->text(), title);
    QCOMPARE(d.button("pushButton_close")->size(), QSize(38, 30));
    QCOMPARE(d.button("pushButton_code")->text(), QStringLiteral("获取验证码"));
    QCOMPARE(d.mainButton()->text(), mainText);
    QCOMPARE(d.mainButton()->size(), QSize(303, 40));
    // Comparing presence with isRegister also checks that the reset dialog has no back button.
    QCOMPARE(d.button("pushButton_back_login") != nullptr, d.isRegister());
    if (d.isRegister())
        QCOMPARE(d.button("pushButton_back_login")->text(), QStringLiteral("返回登录>>"));
    QCOMPARE(d.edit("lineEdit_account")->width(), 130);

    // Kinds in the order account, code, password, password again; each field
    // shows its hint.
    const char *fields[]
            = {"lineEdit_account", "lineEdit_code", "lineEdit_pwd", "lineEdit_pwd_again"};
    for (int i = 0; i < 4; ++i) {
        QCustomLineEdit *e = d.edit(fields[i]);
        QVERIFY2(e, fields[i]);
        // For the reset row, i = 2 means the password field, with kind 6 + 2 = 8.
        QCOMPARE(e->kind(), firstKind + i);
        QVERIFY(e->isHintShown());
        QCOMPARE(e->userText(), QString());
    }
    testkit::saveScreenshot(w, d.isRegister() ? "register" : "find_password");

    // The password fields hide what is typed.
    d.type("lineEdit_pwd", QStringLiteral("secret"));
    QCOMPARE(d.edit("lineEdit_pwd")->echoMode(), QLineEdit::Password);

    // Every picture the style sheets name is there.
    QStringList sheets(w->styleSheet());
    for (QWidget *child : w->findChildren<QWidget *>())
        sheets << child->styleSheet();
    QStringList pictures;
    // Captures resource paths inside url(). For example, "url(:/bkg/x.png)" yields ":/bkg/x.png".
    // Paths that do not start with ':' are not collected.
    const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
    for (const QString &sheet : sheets) {
        for (auto it = url.globalMatch(sheet); it.hasNext();)
            pictures << it.next().captured(1);
    }
    QVERIFY(pictures.contains(background));
    QVERIFY(pictures.contains(QStringLiteral(":/login/Resources/login/login_n.png")));
    QVERIFY(pictures.contains(QStringLiteral(":/login/Resources/login/login_h.png")));
    // The sign-in pictures are required above but skipped when loading. Every other collected
    // picture must load.
    for (const QString &picture : pictures) {
        // The main button wears the sign-in button's pictures, which are drawn
        // and checked with the login window.
        if (picture.startsWith(QLatin1String(":/login/")))
            continue;
        // A null image means the resource path does not resolve to a readable picture.
        QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));
    }
}

// Each row runs for both dialogs, giving 32 cases. The rows also fix the order of checks: account,
// code, password, confirmation, length, then equality.
void TstRegister::inputCheck_data()
{
    addDialogColumn();
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message"); // "" when the request goes out

    struct Row
    {
        const char *name;
        QString account, code, password, again, message;
    };
    // A valid-looking account for the rows that test later checks.
    const QString m = QStringLiteral("13912340000");
    // Length counts characters, not bytes. Five Chinese characters are rejected and six pass.
    // "abcde" against "xyz" gets the length message, so length is checked before equality.
    const QList<Row> rows = {
            {"untouched form", kHint, kHint, kHint, kHint, "请输入注册账号！"},
            {"account emptied", "", "1234", "abcdef", "abcdef", "请输入注册账号！"},
            {"account hint is no number", kHint, "1234", "abcdef", "abcdef", "请输入注册账号！"},
            {"code missing", m, kHint, "abcdef", "abcdef", "请输入验证码！"},
            {"password missing", m, "1234", "", "abcdef", "请输入注册密码！"},
            {"confirmation hint is no input", m, "1234", "abcdef", kHint, "请输入注册确认密码！"},
            {"five characters, before the difference", m, "1234", "abcde", "xyz",
             "密码长度过短，请重新设置！"},
            {"one character", m, "1234", "a", "a", "密码长度过短，请重新设置！"},
            {"differ", m, "1234", "abcdef", "abcdeg", "两次输入密码不一样，请重新输入！"},
            {"differ in case", m, "1234", "Abcdef", "abcdef", "两次输入密码不一样，请重新输入！"},
            {"trailing blank differs", m, "1234", "abcdef", "abcdef ",
             "两次输入密码不一样，请重新输入！"},
            {"exactly six", m, "1234", "abcdef", "abcdef", ""},
            {"no upper bound", m, "1234", QString(40, 'x'), QString(40, 'x'), ""},
            {"five chinese characters", m, "1234", "密码五个字", "密码五个字",
             "密码长度过短，请重新设置！"},
            {"six chinese characters", m, "1234", "密码六个汉字", "密码六个汉字", ""},
            {"blanks are kept", " 139 1", " ", "      ", "      ", ""},
    };
    for (const char *dialog : {"register", "reset"}) {
        for (const Row &r : rows) {
            // Row names read, for example, "register: untouched form".
            QTest::addRow("%s: %s", dialog, r.name)
                    << dialog << r.account << r.code << r.password << r.again << r.message;
        }
    }
}

void TstRegister::inputCheck()
{
    QFETCH(QString, dialog);
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, again);
    QFETCH(QString, message);
    Dialog d(dialog);
    // The server keeps requests from earlier rows on the same path, so the check below counts
    // relative to this number.
    const int sentBefore = requestsTo(d.accountPath()).size();

    d.fill(account, code, password, again);
    d.mainButton()->click();

    if (!message.isEmpty()) {
        // Exactly one box: the dialog stops at the first failed check.
        QCOMPARE(m_prompter->boxes.size(), 1);
        QCOMPARE(m_prompter->boxes.at(0).kind, QStringLiteral("information"));
        QCOMPARE(m_prompter->boxes.at(0).title, kReminder);
        QCOMPARE(m_prompter->boxes.at(0).text, message);
        // A rejected form starts no request: the flag stays idle and the poll timer stays off.
        QCOMPARE(d.flag(), accountform::kIdleFlag);
        QVERIFY(!d.timer()->isActive());
        QTest::qWait(20); // a request would be under way by now
        QCOMPARE(requestsTo(d.accountPath()).size(), sentBefore);
        return;
    }

    // Sent exactly as typed: no trimming, the confirmation stays at home.
    QVERIFY(m_prompter->boxes.isEmpty());
    // The flag names the request under way, which differs between the two dialogs.
    QCOMPARE(d.flag(),
             d.isRegister() ? accountform::kRegisterFlag : accountform::kSavePasswordFlag);
    QCOMPARE(d.timer()->interval(), accountform::kPollIntervalMs);
    QVERIFY(d.timer()->isActive());
    // The request is inspected only after a delivered reply, so it is certain to have reached the
    // server.
    QVERIFY(deliver(d));
    const QList<HttpRequest> sent = requestsTo(d.accountPath());
    QCOMPARE(sent.size(), sentBefore + 1);
    // The body is decoded from local 8-bit and re-encoded as UTF-8 before parsing, so Chinese
    // passwords compare as typed.
    const QJsonObject body = objectOf(tessiva::fromLocal8Bit(sent.last().body).toUtf8());
    // QJsonObject returns its keys sorted, so this pins exactly these three keys and no others.
    QCOMPARE(body.keys(), (QStringList {"captcha", "mobile", "password"}));
    QCOMPARE(body.value("mobile").toString(), account);
    QCOMPARE(body.value("captcha").toString(), code);
    QCOMPARE(body.value("password").toString(), password);
}

// New numbers are accepted for registration and refused for reset; known numbers are the other way
// round.
void TstRegister::codeRequest_data()
{
    addDialogColumn();
    QTest::addColumn<QString>("account"); // "<new>": a fresh number, "<known>": an account's
    QTest::addColumn<QString>("message"); // "" when nothing is sent
    for (const char *dialog : {"register", "reset"}) {
        QTest::addRow("%s: untouched", dialog) << dialog << kHint << "";
        QTest::addRow("%s: emptied", dialog) << dialog << ""
                                             << "";
    }
    QTest::newRow("register: new number") << "register"
                                          << "<new>"
                                          << "验证码已发送";
    QTest::newRow("register: known number") << "register"
                                            << "<known>"
                                            << "该手机号已注册";
    QTest::newRow("reset: known number") << "reset"
                                         << "<known>"
                                         << "验证码已发送";
    QTest::newRow("reset: unknown number") << "reset"
                                           << "<new>"
                                           << "该手机号未注册";
}

void TstRegister::codeRequest()
{
    QFETCH(QString, dialog);
    QFETCH(QString, account);
    QFETCH(QString, message);
    Dialog d(dialog);
    // Counts all requests to the server, not one path, because an empty or untouched account would
    // have no path to look at.
    const int requestsBefore = m_server.http("MAKER_WEB")->requests().size();
    const int logBefore = logSize();

    QString mobile = account;
    // Only the two markers are replaced. kHint and "" go to type unchanged.
    if (account == QLatin1String("<new>") || account == QLatin1String("<known>"))
        mobile = freshMobile();
    if (account == QLatin1String("<known>"))
        m_server.maker()->addAccount(mobile, QStringLiteral("known-pw"));
    d.type("lineEdit_account", mobile);
    d.button("pushButton_code")->click();

    if (message.isEmpty()) {
        // Nothing at all: no request, no poll, no box.
        QCOMPARE(d.flag(), accountform::kIdleFlag);
        QVERIFY(!d.timer()->isActive());
        QTest::qWait(20);
        QCOMPARE(m_server.http("MAKER_WEB")->requests().size(), requestsBefore);
        QVERIFY(m_prompter->boxes.isEmpty());
        return;
    }

    // Any non-empty account starts the code request. Whether the number is known is decided only
    // by the server's reply.
    QCOMPARE(d.flag(), accountform::kCodeFlag);
    QVERIFY(d.timer()->isActive());
    QVERIFY(deliver(d));
    // The stand-in saw the code request of this dialog's kind.
    const QList<HttpRequest> sent = requestsTo(d.codePath(mobile));
    // Exactly one request, since the path contains this test's fresh number.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).method, QByteArray("GET"));
    const bool accepted = message == QStringLiteral("验证码已发送");
    // Only an accepted request leaves a stored code; a refusal stores none.
    QCOMPARE(m_server.maker()->lastCaptcha(mobile, d.kind()).isEmpty(), !accepted);
    // The reply goes in a box without a parent, whatever it says.
    QCOMPARE(m_prompter->texts(), QStringList(message));
    QCOMPARE(m_prompter->boxes.at(0).title, kReminder);
    // Only the registration dialog logs its replies, the code reply too.
    const QStringList logged = logLinesSince(logBefore);
    QCOMPARE(logged.size(), d.isRegister() ? 1 : 0);
    if (d.isRegister())
        QVERIFY2(logged.at(0).contains(message), qPrintable(logged.at(0)));
}

void TstRegister::registerThenSignIn()
{
    Dialog d(QStringLiteral("register"));
    const QString mobile = freshMobile();
    const QString password = QStringLiteral("Fresh#Pass9");
    // Requests a real code first, because the account request must carry a code the server issued.
    const QString code = codeFor(d, mobile);
    QVERIFY(!code.isEmpty());
    // Drops the code request's box, so only the registration reply is counted below.
    m_prompter->boxes.clear();
    // Taken after the code request, so the code reply's log line is not counted.
    const int logBefore = logSize();

    d.fill(mobile, code, password, password);
    d.mainButton()->click();
    QVERIFY(deliver(d));
    QCOMPARE(m_prompter->texts(), QStringList(QStringLiteral("注册成功")));
    // The server now holds the account.
    QVERIFY(m_server.maker()->account(mobile));

    // The dialog stays as it was: open, fields filled, nobody signed in.
    QVERIFY(d.window->isVisible());
    QCOMPARE(d.edit("lineEdit_pwd")->userText(), password);
    QCOMPARE(d.edit("lineEdit_code")->userText(), code);
    const QStringList logged = logLinesSince(logBefore);
    QCOMPARE(logged.size(), 1);
    QVERIFY(!logged.at(0).contains(password));

    // The new account signs in.
    Brennick::getInstance()->LoginSystem(mobile, password, 0);
    QCOMPARE(objectOf(waitForReply(0).toUtf8()).value("code").toString(), QStringLiteral("1"));
}

void TstRegister::resetThenSignIn()
{
    Dialog d(QStringLiteral("reset"));
    const QString mobile = freshMobile();
    m_server.maker()->addAccount(mobile, QStringLiteral("old-password"));
    // Taken before the code request, so the empty list below covers both of this dialog's replies.
    const int logBefore = logSize();
    const QString code = codeFor(d, mobile);
    QVERIFY(!code.isEmpty());
    // A code sent for a reset opens no registration.
    QCOMPARE(m_server.maker()->lastCaptcha(mobile, Kind::Registration), QString());
    m_prompter->boxes.clear();

    // A password mixing Chinese and ASCII, seven characters long, just above the six-character
    // minimum.
    const QString password = QStringLiteral("新的密码abc");
    d.fill(mobile, code, password, password);
    d.mainButton()->click();
    QVERIFY(deliver(d));
    QCOMPARE(m_prompter->texts(), QStringList(QStringLiteral("密码修改成功")));
    QVERIFY(d.window->isVisible());
    QCOMPARE(d.edit("lineEdit_pwd_again")->userText(), password);
    // The reset dialog writes no log line.
    QCOMPARE(logLinesSince(logBefore), QStringList());

    Brennick *lib = Brennick::getInstance();
    lib->LoginSystem(mobile, password, 0);
    QCOMPARE(objectOf(waitForReply(0).toUtf8()).value("code").toString(), QStringLiteral("1"));
    // After the reset the old password must fail, with code "0".
    lib->LoginSystem(mobile, QStringLiteral("old-password"), 0);
    QCOMPARE(objectOf(waitForReply(0).toUtf8()).value("code").toString(), QStringLiteral("0"));
}

// A non-empty answer replaces the server's next reply on the account path, so the dialog has to
// show the service's own message.
void TstRegister::serverRejection_data()
{
    addDialogColumn();
    QTest::addColumn<QString>("account"); // as in codeRequest
    QTest::addColumn<bool>("withCode"); // a code of the dialog's kind was sent first
    QTest::addColumn<QString>("captcha"); // "<sent>": the code sent
    QTest::addColumn<QByteArray>("answer"); // a reply of the service instead, "" for none
    QTest::addColumn<QString>("message");

    // "000000" is sent after a real code was issued. The next row sends a code when none was
    // issued at all, and both get the same message.
    QTest::newRow("register: wrong code")
            << "register"
            << "<new>" << true << "000000" << QByteArray() << "验证码错误";
    QTest::newRow("register: no code sent")
            << "register"
            << "<new>" << false << "123456" << QByteArray() << "验证码错误";
    QTest::newRow("register: known number")
            << "register"
            << "<known>" << false << "123456" << QByteArray() << "该手机号已注册";
    QTest::newRow("register: service's own words")
            << "register"
            << "<new>" << false << "123456"
            << QByteArray(R"({"code":"0","msg":"注册人数已满，请明天再试"})")
            << "注册人数已满，请明天再试";
    QTest::newRow("reset: wrong code")
            << "reset"
            << "<known>" << true << "000000" << QByteArray() << "验证码错误";
    QTest::newRow("reset: unknown number")
            << "reset"
            << "<new>" << false << "123456" << QByteArray() << "该手机号未注册";
    QTest::newRow("reset: service's own words")
            << "reset"
            << "<known>" << false << "123456" << QByteArray(R"({"code":"0","msg":"账号已冻结"})")
            << "账号已冻结";
}

void TstRegister::serverRejection()
{
    QFETCH(QString, dialog);
    QFETCH(QString, account);
    QFETCH(bool, withCode);
    QFETCH(QString, captcha);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    Dialog d(dialog);
    // Always a fresh number; the account column only decides whether it is registered first.
    const QString mobile = freshMobile();
    if (account == QLatin1String("<known>"))
        m_server.maker()->addAccount(mobile, QStringLiteral("known-pw"));
    // A failed code request ends the test here, before the account request.
    if (withCode)
        QVERIFY(!codeFor(d, mobile).isEmpty());
    // overrideNext affects only the next request on this path, so later tests get normal replies.
    if (!answer.isEmpty())
        m_server.http("MAKER_WEB")
                ->overrideNext(d.accountPath(), HttpResponse::text(answer, "application/json"));
    // Removes the code request's box, so only the account reply is compared.
    m_prompter->boxes.clear();

    d.fill(mobile, captcha, QStringLiteral("abcdef"), QStringLiteral("abcdef"));
    d.mainButton()->click();
    QVERIFY(deliver(d));
    QCOMPARE(m_prompter->texts(), QStringList(message));
    QCOMPARE(m_prompter->boxes.at(0).title, kReminder);
    // A refused registration must not create the account on the server.
    if (d.isRegister() && account == QLatin1String("<new>"))
        QVERIFY(!m_server.maker()->account(mobile));
}

// 2 dialogs × 2 requests × 4 failures gives 16 rows.
void TstRegister::networkError_data()
{
    addDialogColumn();
    QTest::addColumn<bool>("codeRequest"); // else the account request
    QTest::addColumn<QString>("failure");
    for (const char *dialog : {"register", "reset"}) {
        for (bool code : {true, false}) {
            for (const char *failure : {"refused", "503", "html", "array reply"}) {
                QTest::addRow("%s %s: %s", dialog, code ? "code" : "account", failure)
                        << dialog << code << failure;
            }
        }
    }
}

void TstRegister::networkError()
{
    QFETCH(QString, dialog);
    QFETCH(bool, codeRequest);
    QFETCH(QString, failure);
    Dialog d(dialog);
    const QString mobile = freshMobile();
    // The path matches the request the click below triggers.
    const QString path = codeRequest ? d.codePath(mobile) : d.accountPath();
    devserver::HttpServer *web = m_server.http("MAKER_WEB");
    QString unreachable;
    // Listening and then closing yields a local port with nothing behind it. The override sends
    // both kinds of request there until it is restored.
    if (failure == QLatin1String("refused")) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        unreachable = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        m_config.setOverride(QStringLiteral("MAKER_WEB"), unreachable);
    } else if (failure == QLatin1String("503")) {
        web->overrideNext(path, HttpResponse::error(503));
    } else if (failure == QLatin1String("html")) {
        web->overrideNext(path,
                          HttpResponse::text("<html><body>Bad gateway</body></html>", "text/html"));
    } else {
        // A well-formed reply that is a JSON array, not an object.
        web->overrideNext(path, HttpResponse::text("[{\"code\":\"1\",\"msg\":\"ok\"}]"));
    }
    const int logBefore = logSize();

    d.fill(mobile, QStringLiteral("123456"), QStringLiteral("abcdef"), QStringLiteral("abcdef"));
    (codeRequest ? d.button("pushButton_code") : d.mainButton())->click();
    const bool delivered = deliver(d);
    // Restored before QVERIFY. A failed check returns at once and would otherwise leave the dead
    // address set for the following tests.
    m_config.setOverride(QStringLiteral("MAKER_WEB"), web->origin());
    QVERIFY(delivered);

    // All four failures lead to the same text.
    QCOMPARE(m_prompter->texts(), QStringList(accountform::networkErrorText()));
    QCOMPARE(m_prompter->boxes.at(0).title, kReminder);
    // The register dialog logs a failed reply too; the reset dialog logs nothing.
    QCOMPARE(logLinesSince(logBefore).size(), d.isRegister() ? 1 : 0);

    // The dialog is idle again and the next request goes through.
    m_prompter->boxes.clear();
    // A second code request for the same number proves the dialog is idle again. The dead address
    // was restored and any one-shot reply was already used, so this reply is an ordinary one.
    d.button("pushButton_code")->click();
    QVERIFY(deliver(d));
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY(m_prompter->texts().at(0) != accountform::networkErrorText());
}

// As the rows show, credential values keep their first four characters plus "***" ("Secret#123"
// gives "Secr***"). Values of three characters or fewer, and numbers, become "***"; empty values
// stay empty. Keys come out sorted. The mobile number is left as is, and text that is not JSON is
// returned unchanged.
void TstRegister::maskedReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("logged");
    QTest::newRow("code and msg only") << R"({"code":"1","msg":"注册成功"})"
                                       << R"({"code":"1","msg":"注册成功"})";
    QTest::newRow("account echoed")
            << R"({"code":"1","msg":"ok","data":{"mobile":"13900000001",
                  "password":"Secret#123","token":"tok-abcdef","cookie":"RodIv=t=xyz"}})"
            << R"({"code":"1","data":{"cookie":"RodI***","mobile":"13900000001",)"
               R"("password":"Secr***","token":"tok-***"},"msg":"ok"})";
    // Keys match whatever their case and wherever "pwd", "captcha" or "token" appears in them,
    // inside arrays too. The number 12345678 becomes the string "***".
    QTest::newRow("names in any case, in arrays")
            << R"({"list":[{"newPwd":"abcdefgh","Captcha":"654321","userToken":12345678}]})"
            << R"({"list":[{"Captcha":"6543***","newPwd":"abcd***","userToken":"***"}]})";
    QTest::newRow("short and empty credentials") << R"({"password":"abc","token":""})"
                                                 << R"({"password":"***","token":""})";
    QTest::newRow("error mark") << "_error_result_"
                                << "_error_result_";
    QTest::newRow("not json") << "<html>oops</html>"
                              << "<html>oops</html>";
}

void TstRegister::maskedReply()
{
    QFETCH(QString, reply);
    QFETCH(QString, logged);
    // Checks the masking function alone, without a dialog or the server.
    QCOMPARE(accountform::maskedReply(reply), logged);
}

void TstRegister::registrationLogMasksTheReply()
{
    Dialog d(QStringLiteral("register"));
    const QString mobile = freshMobile();
    // The echoed reply repeats the mobile, password and token, so the log line has something to
    // mask.
    const QByteArray echoed = R"({"code":"1","msg":"注册成功","data":{"mobile":")"
            + mobile.toLatin1() + R"(","password":"Secret#123","token":"tok-abcdef"}})";
    // Replacing the reply skips the server's code check, which is why no code was requested first.
    m_server.http("MAKER_WEB")
            ->overrideNext(d.accountPath(), HttpResponse::text(echoed, "application/json"));
    const int logBefore = logSize();

    d.fill(mobile, QStringLiteral("123456"), QStringLiteral("Secret#123"),
           QStringLiteral("Secret#123"));
    d.mainButton()->click();
    QVERIFY(deliver(d));
    QCOMPARE(m_prompter->texts(), QStringList(QStringLiteral("注册成功")));
    const QStringList logged = logLinesSince(logBefore);
    QCOMPARE(logged.size(), 1);
    QVERIFY(!logged.at(0).contains(QStringLiteral("Secret#123")));
    QVERIFY(!logged.at(0).contains(QStringLiteral("tok-abcdef")));
    // The password appears only in its masked form, while the mobile number on the next check
    // stays readable.
    QVERIFY(logged.at(0).contains(QStringLiteral("\"password\":\"Secr***\"")));
    QVERIFY(logged.at(0).contains(mobile));
}

void TstRegister::hiddenDialogStillAnswers()
{
    // Closing and going back only hide the dialog; a poll under way goes on
    // and its answer is still shown.
    for (const char *button : {"pushButton_close", "pushButton_back_login"}) {
        Dialog d(QStringLiteral("register"));
        d.type("lineEdit_account", freshMobile());
        d.button("pushButton_code")->click();
        // Clicked while the code request is under way, so the poll is still running when the
        // window hides.
        d.button(button)->click();
        QVERIFY2(!d.window->isVisible(), button);
        QVERIFY(d.timer()->isActive());
        QVERIFY(deliver(d));
        QCOMPARE(m_prompter->texts(), QStringList(QStringLiteral("验证码已发送")));
        // The fresh 11-digit number is still in the hidden dialog's field.
        QCOMPARE(d.edit("lineEdit_account")->userText().size(), 11);
        m_prompter->boxes.clear();
    }
    // The reset dialog has no back button, so only closing is checked for it.
    Dialog reset(QStringLiteral("reset"));
    reset.button("pushButton_close")->click();
    QVERIFY(!reset.window->isVisible());
}

// Taken together, the rows place the drag band at y 0 through 119 and allow only the left button
// to drag.
void TstRegister::windowDrag_data()
{
    addDialogColumn();
    QTest::addColumn<int>("pressY");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    for (const char *dialog : {"register", "reset"}) {
        QTest::addRow("%s: title bar", dialog) << dialog << 10 << int(Qt::LeftButton) << true;
        QTest::addRow("%s: last line of the band", dialog)
                << dialog << 119 << int(Qt::LeftButton) << true;
        QTest::addRow("%s: below the band", dialog)
                << dialog << 120 << int(Qt::LeftButton) << false;
        QTest::addRow("%s: right button", dialog) << dialog << 10 << int(Qt::RightButton) << false;
    }
}

void TstRegister::windowDrag()
{
    QFETCH(QString, dialog);
    QFETCH(int, pressY);
    QFETCH(int, button);
    QFETCH(bool, moves);
    Dialog d(dialog);
    QWidget *w = d.window.get();
    // A known starting position, so the expected move can be computed exactly.
    w->move(100, 100);
    const QPoint origin = w->pos();
    const QPoint press(300, pressY);
    const auto b = Qt::MouseButton(button);

    // Press at x 300 and the row's y, in widget coordinates, together with the matching global
    // point.
    QMouseEvent down(QEvent::MouseButtonPress, press, w->mapToGlobal(press), b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    const QPoint to = w->mapToGlobal(press) + QPoint(40, 25);
    // The move carries the pressed button in its button state, as a real drag would.
    QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(to), to, Qt::NoButton, b, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    // From (100, 100), a drag ends at (140, 125); otherwise the window stays put.
    QCOMPARE(w->pos(), moves ? origin + QPoint(40, 25) : origin);

    // The release ends the drag.
    QMouseEvent up(QEvent::MouseButtonRelease, w->mapFromGlobal(to), to, b, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
    const QPoint after = w->pos();
    const QPoint further = to + QPoint(30, 30);
    // A move with no button after the release must leave the window where the drag ended.
    QMouseEvent wander(QEvent::MouseMove, w->mapFromGlobal(further), further, Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &wander);
    QCOMPARE(w->pos(), after);
}

// Runs every private slot in declaration order, with the data functions feeding their rows.
TESSIVA_GUI_TEST_MAIN(TstRegister)
#include "tst_register.moc"
