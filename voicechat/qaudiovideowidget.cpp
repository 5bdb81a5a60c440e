/*
 * The voice chat page: a first page to create or join a room, and a chat page that holds the
 * QChatingWidget. Requests to the service go out through QMiddleDataClass, and their replies are
 * polled. startRequest records one flag and starts the poll timer; SlotWebTimerEvent reads the
 * reply for that flag and dispatches it, so one request is awaited at a time and starting another
 * replaces it. Creating runs create, then own token, then showOwnRoom. Joining runs room info,
 * then members and password for other rooms, then join token, then showJoinedRoom. The held
 * password fields track what the service accepted, so a refused change can restore the owner's
 * controls.
 */
#include "qaudiovideowidget.h"

#include "accountform.h"
#include "brennick.h"
#include "credentials.h"
#include "hinttext.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qnetwrokthread.h"
#include "qownergiftitemwidget.h"
#include "qownergiftthread.h"
#include "qprompter.h"
#include "qroomcodewidget.h"
#include "windowframe.h"

#include <QIcon>
#include <QJsonObject>
#include <QListView>
#include <QListWidgetItem>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

namespace {
// Title of every prompt on this page.
const QString kRemind = QStringLiteral("提醒");
}

// The singletons are fetched before initPage, which uses m_pMiddle.
QAudioVideoWidget::QAudioVideoWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    tessiva::dimHints(this);
    m_pMiddle = QMiddleDataClass::getInstance();
    m_pJson = QJsonAssist::getInstance();
    m_pBrennick = Brennick::getInstance();
    m_flag = kIdle;
    initPage();
}

QAudioVideoWidget::~QAudioVideoWidget()
{
    // These three are made without a parent, so the page deletes them itself.
    delete m_pRoomCodeWidget;
    delete m_pNetWrokThread;
    delete m_pOwnerGiftThread;
}

void QAudioVideoWidget::initPage()
{
    m_requestTimer = new QTimer(this);
    m_requestTimer->setObjectName(QStringLiteral("requestTimer"));
    // Every service reply on this page is read by this timer's slot.
    connect(m_requestTimer, &QTimer::timeout, this, &QAudioVideoWidget::SlotWebTimerEvent);

    comboBox_mkf->setView(new QListView(comboBox_mkf));
    comboBox_ysq->setView(new QListView(comboBox_ysq));

    connect(comboBox_mkf, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QAudioVideoWidget::SlotComboBoxMkfCurrentIndexChanged);
    connect(comboBox_ysq, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QAudioVideoWidget::SlotComboBoxYsqCurrentIndexChanged);
    connect(widget_chat, &QChatingWidget::sigAddDevice_mkf, this,
            &QAudioVideoWidget::SlotAddDevice_mkf);
    connect(widget_chat, &QChatingWidget::sigAddDevice_ysq, this,
            &QAudioVideoWidget::SlotAddDevice_ysq);
    connect(widget_chat, &QChatingWidget::sigChatRoomOwnerLeave, this,
            &QAudioVideoWidget::SlotChatRoomOwnerLeave);
    connect(widget_chat, &QChatingWidget::sigChatKickUser, this,
            &QAudioVideoWidget::SlotChatKickUser);
    connect(widget_chat, &QChatingWidget::sigShowChatWidget, this,
            &QAudioVideoWidget::SlotShowChatWidget);
    connect(widget_chat, &QChatingWidget::sigJoinFailed, this,
            &QAudioVideoWidget::SlotChatJoinFailed);
    connect(checkBox_create_code, &QCheckBox::stateChanged, this,
            &QAudioVideoWidget::SlotCreateCheckstateChanged);
    connect(lineEdit_code, &QLineEdit::returnPressed, this,
            &QAudioVideoWidget::SlotLineEditCodeReturned);
    connect(lineEdit_join_room, &QLineEdit::returnPressed, this,
            &QAudioVideoWidget::SlotLineEditJoinRoomReturned);
    // The own room's name follows the bound room whenever the first page shows.
    connect(stackedWidget, &QStackedWidget::currentChanged, this, [this](int index) {
        if (stackedWidget->widget(index) == page_first)
            refreshOwnRoomName();
    });

    pushButton_end->setToolTip(QStringLiteral("退出"));
    pushButton_end->setIcon(QIcon(QStringLiteral(":/chat/Resources/chat/exit.png")));

    // Started at once; which room it ranks is set later through showRankingOf and cleared by
    // leaveToFirstPage.
    m_pOwnerGiftThread = new QOwnerGiftThread();
    connect(m_pOwnerGiftThread, &QOwnerGiftThread::sigChatOwnerGiftData, this,
            &QAudioVideoWidget::SlotChatOwnerCurrentRankData);
    m_pOwnerGiftThread->start();

    // Pinging is switched on by showOwnRoom and off by leaveToFirstPage.
    m_pNetWrokThread = new QNetWrokThread();
    connect(m_pNetWrokThread, &QNetWrokThread::sigNetWorkTimes, this,
            &QAudioVideoWidget::SlotShowNetWorkState);

    label_state->setProperty("style", QStringLiteral("green"));

    // A room of ours that the service still holds from an earlier session goes.
    m_pMiddle->chat_deleteRoom();
    refreshOwnRoomName();
    // Must follow the connects above: the device signals fill the combo boxes, and the first item
    // added to an empty combo box moves its current index from -1 to 0, which selects device 0.
    widget_chat->loadAudioDevices();
}

QString QAudioVideoWidget::ownRoomId() const
{
    // The own room is named by the login's room id.
    return m_pMiddle->getLoginInfo().roomid;
}

void QAudioVideoWidget::refreshOwnRoomName()
{
    lineEdit_room_name->setText(ownRoomId());
}

void QAudioVideoWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (stackedWidget->currentWidget() == page_first)
        refreshOwnRoomName();
}

// ---------------------------------------------------------------- requests

void QAudioVideoWidget::startRequest(const int &flag)
{
    // Stopping first makes the new flag wait a full poll interval.
    m_requestTimer->stop();
    m_flag = flag;
    m_requestTimer->start(kRequestPollMs);
}

void QAudioVideoWidget::stopRequest()
{
    m_flag = kIdle;
    m_requestTimer->stop();
}

void QAudioVideoWidget::SlotWebTimerEvent()
{
    // Copied because the handlers below call stopRequest and startRequest, which change m_flag.
    const int flag = m_flag;
    const QString reply = m_pBrennick->GetKVWebRequestRes(flag);
    // An empty reply leaves the timer running, so it polls again on the next tick.
    if (reply.isEmpty())
        return;
    switch (flag) {
    case kJoinTokenFlag:
        // Each branch stops the poll before handling the reply, so the handler can start the next
        // request.
        stopRequest();
        showJoinedRoom(m_joinRoom, m_pJson->parseDataString(reply));
        break;
    case kCreateFlag:
        stopRequest();
        // Code 1 is success; on anything else the service's message is shown and no token is asked
        // for.
        if (m_pJson->parseCode(reply) != 1) {
            remindFailure(m_pJson->parseMsg(reply));
            break;
        }
        // The password settings sent with the create request become the ones the room is known to
        // hold.
        m_heldNeedPassword = m_sentNeedPassword;
        m_heldPassword = m_sentPassword;
        // The flag is set before the token request goes out.
        startRequest(kOwnTokenFlag);
        m_pMiddle->getCreatedRoomTooken_quinlo(m_createRoom);
        break;
    case kOwnTokenFlag:
        stopRequest();
        showOwnRoom(m_createRoom, m_pJson->parseDataString(reply));
        break;
    case kPasswordFlag:
        stopRequest();
        onPasswordReply(reply);
        break;
    case kRoomInfoFlag:
        stopRequest();
        onRoomInfoReply(reply);
        break;
    case kMembersFlag:
        stopRequest();
        onMembersReply(reply);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- create

void QAudioVideoWidget::on_pushButton_create_ok_clicked()
{
    // Mode 2 creates without a password and mode 1 with the password typed in; an empty password
    // is refused before any request is sent.
    int mode = 2;
    QString password;
    if (checkBox_create_code->isChecked()) {
        mode = 1;
        password = lineEdit_create_room_code->text();
        if (password.isEmpty()) {
            tessiva::Prompter::information(nullptr, kRemind, QStringLiteral("密码不能为空！"));
            return;
        }
    }
    // The room is named by the room bound now.
    refreshOwnRoomName();
    m_createRoom = lineEdit_room_name->text();
    // Kept as sent; they become the held values only when the create succeeds.
    m_sentNeedPassword = mode;
    m_sentPassword = password;
    m_pMiddle->createChatRoom(mode, password);
    startRequest(kCreateFlag);
}

void QAudioVideoWidget::showOwnRoom(const QString &room, const QString &token)
{
    // No token: the page stays where it is.
    if (token.isEmpty())
        return;
    stackedWidget->setCurrentWidget(page_chat);
    widget_chat->setRoom(room, token);
    // The token is masked before it is logged.
    m_pMiddle->writeLogData(QStringLiteral("%1, %2").arg(room, tessiva::maskCredential(token)), 1);
    // The chat page's password controls start out as the create page set them.
    checkBox_code->setCheckState(checkBox_create_code->checkState());
    if (checkBox_create_code->isChecked())
        lineEdit_code->setText(lineEdit_create_room_code->text());
    else
        lineEdit_code->clear();
    showRankingOf(room);
    // Pinging starts only when the own room is shown.
    m_pNetWrokThread->setPingEnabled(true);
}

// ---------------------------------------------------------------- join

void QAudioVideoWidget::on_pushButton_join_room_clicked()
{
    const QString name = lineEdit_join_room->text();
    // An empty name sends nothing.
    if (name.isEmpty())
        return;
    // The name checked is the name joined, whatever the field says later.
    m_joinRoom = name;
    stopRequest();
    startRequest(kRoomInfoFlag);
    // Asked without a password.
    m_pMiddle->chat_getRoomInfo(name, QString());
}

void QAudioVideoWidget::SlotLineEditJoinRoomReturned()
{
    on_pushButton_join_room_clicked();
}

void QAudioVideoWidget::onRoomInfoReply(const QString &reply)
{
    // These stay empty when the reply is not a JSON object, so such a reply ends in remindFailure
    // with the network error text.
    QString code;
    QString msg;
    QString creator;
    if (QJsonAssist::isJsonObject(reply))
        m_pJson->parseChatRoomInfo(reply, code, msg, creator, m_needPassword);
    if (code == QLatin1String("2")) {
        tessiva::Prompter::information(nullptr, kRemind, msg);
        return;
    }
    // Any code other than 1 or 2 stops the join.
    if (code != QLatin1String("1")) {
        // No room information: a network error or an answer of another kind.
        remindFailure(msg);
        return;
    }
    if (m_joinRoom == ownRoomId()) {
        // The own room as the service holds it, for the controls to return to
        // when a change is refused. The service tells whether a password is
        // set, not which; the one this page last set is kept while the mode
        // agrees.
        if (m_needPassword != 1 || m_heldNeedPassword != 1)
            m_heldPassword.clear();
        // Any value other than 1 is held as 2, meaning no password.
        m_heldNeedPassword = m_needPassword == 1 ? 1 : 2;
        // Kind 1 asks for the token and leaves the password controls enabled for the owner.
        SlotUserInRoomCodeOk(1);
        return;
    }
    // For another room, its owner must be a member before anyone can join.
    startRequest(kMembersFlag);
    m_pMiddle->chat_getRoomMembers(m_joinRoom);
}

void QAudioVideoWidget::onMembersReply(const QString &reply)
{
    // The room is named by its owner's id, so this checks that the owner is in the room.
    if (!m_pJson->isRoomMember(reply, m_joinRoom)) {
        tessiva::Prompter::information(nullptr, kRemind,
                                       QStringLiteral("房主暂未进房，当前不能进入房间！！"));
        return;
    }
    // No password: the join token is asked for at once, with kind 2.
    if (m_needPassword == 2) {
        SlotUserInRoomCodeOk(2);
    } else {
        // The password dialog is made once and reused; its confirmation continues through
        // SlotUserInRoomCodeOk.
        if (!m_pRoomCodeWidget) {
            m_pRoomCodeWidget = new QRoomCodeWidget(nullptr);
            connect(m_pRoomCodeWidget, &QRoomCodeWidget::sigRoomCodeOK, this,
                    &QAudioVideoWidget::SlotUserInRoomCodeOk);
        }
        m_pRoomCodeWidget->setRoomId(m_joinRoom);
        m_pRoomCodeWidget->setWindowModality(Qt::ApplicationModal);
        tessiva::bringToFront(m_pRoomCodeWidget, this);
    }
    // Set back to 2 whichever branch ran; the next room-info reply that is a JSON object sets it
    // again.
    m_needPassword = 2;
}

void QAudioVideoWidget::SlotUserInRoomCodeOk(const int &kind)
{
    // The flag is set before the token request goes out.
    startRequest(kJoinTokenFlag);
    m_pMiddle->getRoomTooken_quinlo(m_joinRoom);
    // Kind 2 is a guest's join: the guest cannot change the room's password.
    if (kind == 2) {
        checkBox_code->setEnabled(false);
        lineEdit_code->setEnabled(false);
        pushButton_code_ok->setEnabled(false);
    }
}

void QAudioVideoWidget::showJoinedRoom(const QString &room, const QString &token)
{
    if (token.isEmpty())
        return;
    stackedWidget->setCurrentWidget(page_chat);
    widget_chat->setRoom(room, token);
    // Stays disabled until the chat widget reports through SlotShowChatWidget that the join
    // worked.
    pushButton_end->setEnabled(false);
    showRankingOf(room);
}

void QAudioVideoWidget::SlotShowChatWidget()
{
    // Raised by the chat widget once it has joined; re-enables the exit button that showJoinedRoom
    // disabled.
    pushButton_end->setEnabled(true);
    if (stackedWidget->currentWidget() != page_chat)
        stackedWidget->setCurrentWidget(page_chat);
}

// ---------------------------------------------------------------- password

void QAudioVideoWidget::on_pushButton_code_ok_clicked()
{
    int mode = 2;
    QString password;
    if (checkBox_code->isChecked()) {
        mode = 1;
        password = lineEdit_code->text();
        if (password.isEmpty()) {
            tessiva::Prompter::information(nullptr, kRemind, QStringLiteral("密码不能为空！"));
            return;
        }
    }
    // Kept as sent; onPasswordReply holds them only on success.
    m_sentNeedPassword = mode;
    m_sentPassword = password;
    m_pMiddle->updateRoomPassword(mode, password);
    startRequest(kPasswordFlag);
}

void QAudioVideoWidget::onPasswordReply(const QString &reply)
{
    const QString msg = m_pJson->parseMsg(reply);
    // Code 1 is success: the sent mode and password become the held ones.
    if (m_pJson->parseCode(reply) == 1) {
        m_heldNeedPassword = m_sentNeedPassword;
        m_heldPassword = m_sentPassword;
        tessiva::Prompter::information(nullptr, kRemind, msg);
        return;
    }
    remindFailure(msg);
    // The room keeps the password it had: so do the owner's controls.
    if (widget_chat->getRoomOwnerId() == ownRoomId()) {
        checkBox_code->setChecked(m_heldNeedPassword == 1);
        lineEdit_code->setText(m_heldPassword);
    }
}

void QAudioVideoWidget::remindFailure(const QString &msg)
{
    tessiva::Prompter::information(nullptr, kRemind,
                                   msg.isEmpty() ? accountform::networkErrorText() : msg);
}

void QAudioVideoWidget::SlotLineEditCodeReturned()
{
    on_pushButton_code_ok_clicked();
}

void QAudioVideoWidget::SlotCreateCheckstateChanged(int state)
{
    if (state == Qt::Checked) {
        lineEdit_create_room_code->setEnabled(true);
    } else {
        // The field is cleared and disabled, so a password no longer wanted is not left in it.
        lineEdit_create_room_code->clear();
        lineEdit_create_room_code->setEnabled(false);
    }
}

// ---------------------------------------------------------------- leave

void QAudioVideoWidget::on_pushButton_end_clicked()
{
    leave();
}

void QAudioVideoWidget::SlotChatRoomOwnerLeave()
{
    leave();
}

void QAudioVideoWidget::SlotChatKickUser()
{
    leave();
}

void QAudioVideoWidget::leave()
{
    // Only this client's own room is dissolved; a guest just leaves.
    if (widget_chat->getRoomOwnerId() == ownRoomId()) {
        const QMessageBox::StandardButton answer = tessiva::Prompter::question(
                nullptr, QStringLiteral("退出提醒"),
                QStringLiteral("因为您是房主，您若退出，则房间自动解散！"),
                QMessageBox::Yes | QMessageBox::No);
        // Answering no leaves the member in the room.
        if (answer != QMessageBox::Yes)
            return;
        m_pMiddle->chat_deleteRoom();
        // A room made after this one holds a password this page never saw.
        m_heldNeedPassword = 2;
        m_heldPassword.clear();
        // Every other member seated is kicked; the own seat gives an empty id and is skipped.
        for (QChatMemberWidget *seat : widget_chat->findChildren<QChatMemberWidget *>()) {
            const QString member = seat->getOtherUserId();
            if (!member.isEmpty())
                m_pMiddle->kickRoomMember(member);
        }
    }
    // The owner and every guest end up here.
    leaveToFirstPage();
}

// Raised by the chat widget once it has given up joining.
void QAudioVideoWidget::SlotChatJoinFailed(const int &)
{
    tessiva::Prompter::information(nullptr, kRemind, QStringLiteral("进入房间失败，请稍后重试！"));
    leaveToFirstPage();
}

void QAudioVideoWidget::leaveToFirstPage()
{
    // Undoes what entering set: pinging, the ranked room, and the kind-2 lock on the password
    // controls.
    m_pNetWrokThread->setPingEnabled(false);
    m_pOwnerGiftThread->setRoomId(QString());
    checkBox_code->setEnabled(true);
    lineEdit_code->setEnabled(true);
    pushButton_code_ok->setEnabled(true);
    // Showing the first page also refreshes the own room name through the currentChanged
    // connection.
    stackedWidget->setCurrentWidget(page_first);
    widget_chat->leaveRoom();
}

// ---------------------------------------------------------------- devices

void QAudioVideoWidget::SlotAddDevice_mkf(const QString &name)
{
    // Devices are appended in the order they are signalled, so a combo box index is the device
    // index passed on when selecting.
    comboBox_mkf->addItem(name);
}

void QAudioVideoWidget::SlotAddDevice_ysq(const QString &name)
{
    comboBox_ysq->addItem(name);
}

void QAudioVideoWidget::SlotComboBoxMkfCurrentIndexChanged(int index)
{
    // An index of -1, as when the combo box is empty, selects nothing.
    if (index >= 0)
        widget_chat->selectRecordingDevice(index);
}

void QAudioVideoWidget::SlotComboBoxYsqCurrentIndexChanged(int index)
{
    if (index >= 0)
        widget_chat->selectPlayoutDevice(index);
}

// ---------------------------------------------------------------- delay

void QAudioVideoWidget::SlotShowNetWorkState(const int &ms)
{
    // A delay equal to kGoodDelayMs still counts as good.
    const bool good = ms <= kGoodDelayMs;
    label_state->setProperty("style", good ? QStringLiteral("green") : QStringLiteral("red"));
    label_net_time->setStyleSheet(good ? QStringLiteral("color:white")
                                       : QStringLiteral("color:red"));
    // The style is repolished so that the changed "style" property takes effect in the stylesheet.
    label_state->style()->unpolish(label_state);
    label_state->style()->polish(label_state);
    label_net_time->setText(QString::number(ms));
}

// ---------------------------------------------------------------- ranking

void QAudioVideoWidget::showRankingOf(const QString &room)
{
    // Another room's contributors never stand in this room's list.
    if (room != m_rankRoom) {
        m_rankRoom = room;
        listWidget_rank->clear();
    }
    // Set on every call, even when the room has not changed.
    m_pOwnerGiftThread->setRoomId(room);
}

QWidget *QAudioVideoWidget::findRankItemWidget(const int &index)
{
    QListWidgetItem *item = listWidget_rank->item(index);
    // Null when there is no item at `index` or the item has no widget.
    return item ? listWidget_rank->itemWidget(item) : nullptr;
}

QWidget *QAudioVideoWidget::getRankItemWidget(const int &index)
{
    if (QWidget *row = findRankItemWidget(index))
        return row;
    // A new row is appended at the end, which lands at `index` because the ranking is filled from
    // index 0 upward.
    auto *item = new QListWidgetItem(listWidget_rank);
    item->setSizeHint(QSize(kRankRowWidth, kRankRowHeight));
    // The rows cannot be selected or focused.
    item->setFlags(Qt::NoItemFlags);
    auto *row = new QOwnerGiftItemWidget(nullptr);
    listWidget_rank->setItemWidget(item, row);
    return row;
}

void QAudioVideoWidget::SlotChatOwnerCurrentRankData(const QJsonArray &ranking)
{
    for (int i = 0; i < ranking.size(); ++i) {
        // Rows are reused by position, so a new ranking overwrites the old rows in place.
        auto *row = qobject_cast<QOwnerGiftItemWidget *>(getRankItemWidget(i));
        if (!row)
            continue;
        const QJsonObject entry = QJsonAssist::readObject(ranking.at(i));
        // Ranks count from 1: the entry at index 0 shows "1".
        row->setRankText(QString::number(i + 1));
        row->setItemData(QJsonAssist::readText(entry.value(QStringLiteral("nickName"))),
                         QJsonAssist::readText(entry.value(QStringLiteral("userLogo"))),
                         QJsonAssist::readInt(entry.value(QStringLiteral("total"))),
                         QJsonAssist::readInt(entry.value(QStringLiteral("richLevel"))));
    }
    // Contributors past the end of the ranking are no longer in it.
    while (listWidget_rank->count() > ranking.size())
        delete listWidget_rank->takeItem(listWidget_rank->count() - 1);
}
