#pragma once

#include "kv_rodivod.h"
#include "vantrell.h"
#include "ui_qtpkdetailwidget.h"

#include <QJsonObject>
#include <QWidget>

class Hollisfer;
class QJsonAssist;
class QLoadAllUrlClass;
class QMiddleDataClass;
class QTimer;
class QWebChannel;
class TInteractObj;

// Page 3 of the main window: the local PK list page in a web view, and the
// service behind it. The page talks to this widget through the bridge
// "context" with one message protocol:
//
//   from the page                          what happens
//   "1234567890" (exactly)                 the page is ready: the view is
//                                          prepared again and the signed-in
//                                          account goes back as "userinfo"
//   {"action":"create_pk_socket",          the PKs are followed (PK service);
//    "data":[{"pkid":1,"pklist":[...]}]}   their gifts go to the page every
//                                          second as "pk_gift_value"
//   {"action":"stop_pk_socket","data":1}   stops following that PK
//   {"action":"get_pk_anchor_info",        the rooms' information is fetched;
//    "data":"room,room"}                   each reply goes to the page as
//                                          "pk_anchor_info"
//
// Anything else is ignored without a log line. Every message to the page is
// a compact JSON text handed to the page's function recvMessage.
class QtPKDetailWidget : public QWidget, private Ui::QtPKDetailWidget
{
    Q_OBJECT
public:
    // Poll intervals of the PK gifts and of the rooms' information.
    static constexpr int kPkGiftPollMs = 1000;
    static constexpr int kRoomInfoPollMs = 200;
    // What the page sends once it is connected.
    static const QString kReadyText;
    // What the platform web library puts after the last room of a batch.
    static const QString kRoomInfoEndMarker;

    explicit QtPKDetailWidget(QWidget *parent = nullptr);
    ~QtPKDetailWidget() override;

    // The first call loads the page; later calls do nothing.
    void loadPage();

    // One PK gift as the page receives it: "cmd", "gift_id", "num" and
    // "pvalue" as numbers, the other nine members as texts.
    static QJsonObject pkGiftModelToJson(const kv_rodivod::KV_PK_GiftModel &gift);
    // The PKs named by a "create_pk_socket" message: its "data" array read
    // leniently (a PK id missing or not a number is 0, a room id that is no
    // text is ""); a PK id named again keeps its last list.
    static PkGroupMap pkGroupsOf(const QJsonObject &message);

    // The two polls, for tests to look at.
    QTimer *pkGiftTimer() const { return m_pPkTimer; }
    QTimer *roomInfoTimer() const { return m_pUserInfoTimer; }

public slots:
    void OnReceiveMessageFromJS(QString strParameter);
    void send_msg_to_web(QJsonObject &_obj);
    void SlotPkTimerEvent();
    void SlotUserInfoTimerEvent();

private:
    void initPage();
    void createPkSocket(QJsonObject &message);
    void stopPkSocket(QJsonObject &message);
    void getPkAnchorInfo(QJsonObject &message);

    bool m_bPageLoaded = false;
    TInteractObj *m_pInteractObj = nullptr;
    QWebChannel *m_pWebChannel = nullptr;
    QMiddleDataClass *m_pMiddleData = nullptr;
    Hollisfer *m_pHollisfer = nullptr;
    QJsonAssist *m_pJsonAssist = nullptr;
    QTimer *m_pPkTimer = nullptr;
    Vantrell *m_pVantrell = nullptr;
    QTimer *m_pUserInfoTimer = nullptr;
    QLoadAllUrlClass *m_pLoader = nullptr;
};
