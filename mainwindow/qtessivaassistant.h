#pragma once

#include "ui_qtessivaassistant.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "windowframe.h"

#include <functional>

class Brennick;
class Hollisfer;
class QAbstractButton;
class QArrowheadsWidget;
class QAudioVideoWidget;
class QBindKVRoomId;
class QBrowserWidget;
class QCloseEvent;
class QContactUsWidget;
class QCyjlWidget;
class QHistroyDataWidget;
class QJsonAssist;
class QLoginChooseWidget;
class QMiddleDataClass;
class QMouseEvent;
class QMovie;
class QPaintEvent;
class QPopularAssistantWidget;
class QPushButton;
class QRealTimeWidget;
class QRobotWidget;
class QRodIvodAssistantWidget;
class QShowEvent;
class QTimer;
class QtAssistHelperClass;
class QtPKDetailWidget;

// The assistant's working window after a successful login: a frameless window
// with its own title band, the account and bound-room panels, ten navigation
// buttons and the page stack. It opens the platform login (type popup and
// embedded browser) and the room binding dialog on demand, asks before it
// exits or signs out of the platform, and runs the session's request chain.
//
// Navigation: a button switches the stack to its page only when that page is
// not shown already; the pages that act on the live room need a bound room.
// After a switch (and after every click of a room-bound button) the nine
// checkable buttons stay locked for kNavigationLockMs.
class QTessivaAssistant : public QWidget, public Ui::QTessivaAssistantClass
{
    Q_OBJECT
public:
    // Pages of the stack.
    enum PageIndex {
        RobotPage = 0,
        RealTimePage = 1,
        HistoryPage = 2,
        PkPage = 3,
        PopularPage = 4,
        TreasurePage = 5,
        IdiomPage = 6,
        ContactPage = 7,
        VoiceChatPage = 8,
        ToolsPage = 9,
    };

    // Presses above this line (window coordinates) drag the window.
    static constexpr int kTitleBandHeight = 30;
    // How long the navigation buttons stay locked after a switch.
    static constexpr int kNavigationLockMs = 500;
    // Poll interval of the pending request of the session chain.
    static constexpr int kRequestPollMs = 100;
    // Interval of the robot settings save.
    static constexpr int kSaveConfigMs = 60000;
    // The settings save files its reply under this flag (maker web API).
    static constexpr int kSaveConfigFlag = 11;
    // How long an exit waits, in all, for its settings save to succeed.
    static constexpr int kExitSaveWaitMs = 3000;
    // At exit, a save that was refused goes out again after this pause.
    static constexpr int kExitSaveRetryMs = 500;
    // At exit, an older save still in flight is awaited until only this much
    // of the wait is left (half of the wait when that is less); then the
    // newest text goes out whether or not the older one was answered.
    static constexpr int kExitSaveReserveMs = 1000;
    // No request pending.
    static constexpr int kNoRequest = -1;
    // Steps of the session chain: the request flag that each one waits for.
    static constexpr int kUserConfigFlag = 10; // maker web API: robot settings
    static constexpr int kRodIvodUserFlag = 1001; // platform: current user
    static constexpr int kUserImagesFlag = 1002; // wait: user's pictures
    static constexpr int kAnchorInfoFlag = 1005; // platform: room and anchor
    static constexpr int kStarTagsFlag = 1006; // platform: the anchor's star tags
    static constexpr int kAnchorImagesFlag = 1007; // wait: anchor's pictures
    // How long a picture wait lasts before the chain goes on without the
    // pictures that did not come.
    static constexpr int kPictureWaitMs = 10000;
    static constexpr int kPictureWaitTicks = kPictureWaitMs / kRequestPollMs;

    explicit QTessivaAssistant(QWidget *parent = nullptr);
    ~QTessivaAssistant() override;

    // After a new account sign-in while the window is open: the real-time
    // page loads again and the robot settings are asked for again.
    void reloadAfterLogin();

    // The text of label_title for a program version.
    static QString titleText(const QString &version);
    // Shows the title with the given version ("" gives empty parentheses).
    void setTitleVersion(const QString &version);

    // Stack index of the page the navigation last switched to.
    int currentPageNumber() const { return m_nCurrentPage; }
    // The pending request of the session chain; kNoRequest when idle.
    int requestFlag() const { return m_nRequestFlag; }
    // True while the navigation buttons are locked.
    bool isNavigationLocked() const;
    // True once the stored robot settings came back usable (applied, or the
    // server holds none): only then does the save timer send anything.
    bool isRobotConfigLoaded() const { return m_configState == ConfigState::Loaded; }
    // The nine checkable navigation buttons, in the column's order.
    QList<QPushButton *> navigationButtons() const;

    // Every exit comes here first: robot settings that the server does not
    // hold yet are sent once an older save still in flight was answered, and
    // sent again when refused, for at most waitMs in all.
    void saveRobotConfigBeforeExit(int waitMs = kExitSaveWaitMs);

    // The windows opened on demand; null until first used.
    QLoginChooseWidget *loginChooseWidget() const { return m_pLoginChooseWidget; }
    QBrowserWidget *browserWidget() const { return m_pBrowserWidget; }
    QBindKVRoomId *bindRoomWidget() const { return m_pBindKVRoomId; }

signals:
    // The anchor confirmed the exit: the program ends.
    void sigFormExit();
    // A mouse press reached the window (closes the login-type popup).
    void sigSendMouseClick();

public slots:
    void on_pushButton_min_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_login_kg_clicked();
    void on_pushButton_logout_kg_clicked();
    // Forgets the platform login in the account panel and on the robot page.
    void LogoutRodIvodSystem();
    void on_pushButton_real_time_clicked();
    void on_pushButton_robot_clicked();
    void on_pushButton_popular_assistant_clicked();
    void on_pushButton_pk_clicked();
    void on_pushButton_cyjl_clicked();
    void on_pushButton_histroy_clicked();
    void on_pushButton_member_center_clicked();
    void on_pushButton_contact_us_clicked();
    void on_pushButton_wbbd_clicked();
    void on_pushButton_audiovideo_clicked();
    void on_pushButton_bind_clicked();
    // Opens the embedded platform login: 0 QQ, 1 WeChat, 2 platform account.
    void SlotChooseLoginType(int n_type);
    // The platform cookie ("RodIv=<value>") of the embedded login.
    void SlotGetBrowserCookie(QString s_value);
    // A room was bound.
    void SlotBindRoomOK(QString roomId);
    // Polls the pending request of the session chain.
    void SlotRequestTimerEvent();
    // Ends the navigation lock.
    void SlotButtonTimerEvent();
    // Saves the robot settings when they changed.
    void SlotSaveConfigTimerEvent();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // A close from outside (window manager, taskbar) asks like the close
    // button, so that the program always ends through sigFormExit.
    void closeEvent(QCloseEvent *event) override;

private:
    void initTimers();
    void initPages();
    // Unchecks the nine checkable navigation buttons, except `keep`.
    void clearNavigationChecks(QAbstractButton *keep = nullptr);
    bool checkRoomBound();
    void showRoomNotice();
    void setNavigationEnabled(bool enabled);
    void showTitleVersion();
    void requestUserConfig();

    // Session chain.
    enum class ConfigState { Pending, Loaded, Failed };
    void startRequest(int flag);
    void stopRequest();
    void askUserConfig();
    void onUserConfigReply(const QString &reply);
    // Applies a usable settings reply; false when the reply is not usable.
    bool applyUserConfig(const QString &reply);
    // The robot settings as they are stored: {"RobotWidget": text}, indented.
    QString wrappedRobotConfig() const;
    void sendRobotConfig(const QString &text);
    enum class SaveOutcome { NoneInFlight, Pending, Saved, Failed };
    // Reads the reply of the save in flight, if it came. A save that failed
    // leaves its text unsaved, so that it goes out again; *reason says why.
    SaveOutcome readSaveOutcome(QString *reason);
    // As readSaveOutcome, with one warn line for a failure; false while the
    // save is still awaited.
    bool takeSaveOutcome();
    void useSavedCookie();
    void onRodIvodUserInfoReply(const QString &reply);
    void showUserImages();
    void showBoundRoom();
    void onAnchorInfoReply(const QString &reply);
    void showAnchorImages();
    void onStarTagsReply(const QString &reply);
    // A picture slot is ready when its address was empty (default picture)
    // or its file is there.
    bool pictureReady(const QString &url, int slot) const;
    QString picturePath(int slot) const;
    void showRichLevel(const QString &path);

    // The three kinds of navigation.
    void showRoomPage(QAbstractButton *button, int index, const std::function<void()> &action);
    void showFreePage(QAbstractButton *button, int index, const std::function<void()> &action);
    void switchToPage(int index);

    tessiva::WindowDrag m_drag {kTitleBandHeight};
    Brennick *m_pBrennick = nullptr;
    Hollisfer *m_pHollisfer = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;
    QtAssistHelperClass *m_pHelper = nullptr;
    QRealTimeWidget *m_pRealTimeWidget = nullptr;
    QRobotWidget *m_pRobotWidget = nullptr;
    QPopularAssistantWidget *m_pPopularAssistantWidget = nullptr;
    QCyjlWidget *m_pCyjlWidget = nullptr;
    QHistroyDataWidget *m_pHistroyDataWidget = nullptr;
    QtPKDetailWidget *m_pPKDetailWidget = nullptr;
    QContactUsWidget *m_pContactUsWidget = nullptr;
    QBindKVRoomId *m_pBindKVRoomId = nullptr;
    QLoginChooseWidget *m_pLoginChooseWidget = nullptr;
    QBrowserWidget *m_pBrowserWidget = nullptr;
    QArrowheadsWidget *m_pArrowheadsWidget = nullptr;
    QAudioVideoWidget *m_pAudioVideoWidget = nullptr;
    QRodIvodAssistantWidget *m_pRodIvodAssistantWidget = nullptr;
    QTimer *m_pRequestTimer = nullptr;
    int m_nRequestFlag = kNoRequest;
    // Ticks spent in the current picture wait.
    int m_nPictureTicks = 0;
    ConfigState m_configState = ConfigState::Pending;
    // The pending settings request is a second try: its reply does not run
    // the rest of the chain again.
    bool m_bConfigRetry = false;
    // The settings text that the server holds, as last loaded or saved
    // (wrapped form).
    QString m_strSavedConfig;
    // The settings text of the save in flight; empty when none is.
    QString m_strSendingConfig;
    // The exit's save runs: the save timer leaves the saves to it.
    bool m_bExitSaving = false;
    // Picture addresses of the pending waits.
    QString m_strUserLogoUrl;
    QString m_strRichIconUrl;
    QString m_strAnchorLogoUrl;
    QString m_strStarIconUrl;
    QMovie *m_pRichLevelMovie = nullptr;
    int m_nCurrentPage = RobotPage;
    QTimer *m_pButtonTimer = nullptr;
};
