/*
 * Greets, thanks and congratulates room users from a timer poll, and forwards room events to the
 * local side. SlotRodIvodTimerEvent drains the Brennick command lists. Each handler fills a
 * line-edit template and either sends it as a chat entry through m_send or, for welcomes in voice
 * mode, hands it to m_speak. Entrance, gift and song events are sent at once through Sabreth and
 * also queued in pendingEvents, which SlotLocalServerTimerEvent flushes per key. In voice mode a
 * second timer collects synthesised audio from Pembrake into a capped queue that the player works
 * through one by one.
 */
#include "qtbasicrobotwidget.h"

#include "brennick.h"
#include "pembrake.h"
#include "qjsonassist.h"
#include "qmiddledataclass.h"
#include "qspraymonitoringwidget.h"
#include "sabreth.h"
#include "sharedtables.h"

#include <QButtonGroup>
#include <QIntValidator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QMutexLocker>
#include <QTimer>

namespace {

// kSeparator separates the fields of a chat entry (see chatEntry), and the name from the level in
// a level-up item.
const QString kSeparator = QStringLiteral("@#&");
// What a filled-in value shows in place of the separator, so that a nickname
// or gift name holding it cannot make the entry unsendable.
const QString kSeparatorInValue = QStringLiteral("@#＆");

// kv_key values that name the event kind, both in forwarded messages and in pendingEvents.
const QString kKeyEnter = QStringLiteral("201");
const QString kKeyGift = QStringLiteral("601");
const QString kKeySong = QStringLiteral("1901");

// The values follow the index order of the speak combo boxes, whose currentIndex is passed as the
// mode.
enum SendMode { PublicScreen = 0, ToUser = 1, Private = 2 };

// Example: "a@#&b" becomes "a@#＆b", so a value can never add a field to the entry.
QString safe(const QString &value)
{
    QString copy = value;
    return copy.replace(kSeparator, kSeparatorInValue);
}

// The parse is base 10 only: "12" gives 12, while "" or "0x0c" fail. On failure *value is 0 and
// the function returns false.
bool toInt(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}

// The account's own nickname, used to skip events the robot's own account caused.
QString ownNickname()
{
    return QMiddleDataClass::getInstance()->getRodIvodUserInfo().nickName;
}

QString jsonText(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson());
}

} // namespace

QtBasicRobotWidget::QtBasicRobotWidget(QWidget *parent)
    : QWidget(parent),
      m_pBrennick(Brennick::getInstance()),
      m_pSabreth(Sabreth::getInstance()),
      m_pMonitor(nullptr),
      m_pRodIvodTimer(nullptr),
      m_pLocalServerTimer(nullptr),
      m_pWelcomeGroup(nullptr)
{
    setupUi(this);
    for (QComboBox *box : {comboBox_welcome_level, comboBox_welcom_speak, comboBox_gift_speak,
                           comboBox_up_level, comboBox_speed, comboBox_voice})
        box->setView(new QListView(box));
    // The validator limits input to 0..kMaxGiftMinimum but still allows an empty field while
    // editing. restoreGiftMinimum refills it.
    lineEdit_gift_value->setValidator(new QIntValidator(0, kMaxGiftMinimum, lineEdit_gift_value));
    connect(lineEdit_gift_value, &QLineEdit::editingFinished, this,
            &QtBasicRobotWidget::restoreGiftMinimum);
    m_pPembrake = Pembrake::getInstance();
    m_pJsonAssist = QJsonAssist::getInstance();
    m_pMonitor = QSprayMonitoringWidget::getInstance();
    // These defaults do nothing while their singleton is missing. setSpeaker and setSender replace
    // them.
    m_speak = [this](const QString &text, int voice, int speed, int pitch) {
        if (m_pPembrake)
            m_pPembrake->downLoadTextToSpeech(text, voice, speed, pitch);
    };
    m_send = [this](const QString &entry) {
        if (m_pBrennick)
            m_pBrennick->send_data_rodivod(entry);
    };
    // initBasicRobot must run after setupUi: it creates the timers and player that setVoiceMode
    // uses.
    initBasicRobot();
}

QtBasicRobotWidget::~QtBasicRobotWidget() = default;

void QtBasicRobotWidget::initBasicRobot()
{
    // The flush timer sends the batched events; the poll timer below reads new room events.
    m_pLocalServerTimer = new QTimer(this);
    connect(m_pLocalServerTimer, &QTimer::timeout, this,
            &QtBasicRobotWidget::SlotLocalServerTimerEvent);
    m_pRodIvodTimer = new QTimer(this);
    // Qt lines coarse timers up, so the poll often falls due with the room
    // intake's parse tick, and is handled first: the events of that tick
    // would wait a whole poll more. The poll's work is a queued call, which
    // runs after every timer due in the same round.
    connect(
            m_pRodIvodTimer, &QTimer::timeout, this,
            [this] {
                // The running check happens when the queued call runs, so a stop that lands
                // between the timeout and the call skips the poll.
                if (isRobotRunning())
                    SlotRodIvodTimerEvent();
            },
            Qt::QueuedConnection);

    // Index 1 is the default choice. comboBox_up_level is not in this list and keeps the index
    // from the form.
    for (QComboBox *box : {comboBox_welcome_level, comboBox_welcom_speak, comboBox_gift_speak,
                           comboBox_speed, comboBox_voice})
        box->setCurrentIndex(1);

    m_pWelcomeGroup = new QButtonGroup(this);
    m_pWelcomeGroup->addButton(radioButton_text);
    m_pWelcomeGroup->addButton(radioButton_voice);
    // Only user clicks emit buttonClicked. Code that checks a button calls setVoiceMode itself, as
    // below and in setWelcomeConfig.
    connect(m_pWelcomeGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &QtBasicRobotWidget::SlotButtonGroupClicked);
    m_pPlayer = tessiva::SoundPlayer::create(this);
    connect(m_pPlayer, &tessiva::SoundPlayer::mediaStatusChanged, this,
            &QtBasicRobotWidget::SlotMediaStatusChanged);
    m_pVoiceTimer = new QTimer(this);
    connect(m_pVoiceTimer, &QTimer::timeout, this, &QtBasicRobotWidget::SlotVoiceTimerEvent);

    // Text mode is the start state, and setVoiceMode(false) makes the voice controls and voice
    // timer match it.
    radioButton_text->setChecked(true);
    radioButton_0->setChecked(true);
    setVoiceMode(false);
}

void QtBasicRobotWidget::setSender(Sender sender)
{
    m_send = std::move(sender);
}

void QtBasicRobotWidget::setSpeaker(Speaker speaker)
{
    m_speak = std::move(speaker);
}

void QtBasicRobotWidget::startRobot(bool on)
{
    // Both timers are stopped first, so a second start restarts the intervals instead of stacking
    // them, and false only stops.
    m_pLocalServerTimer->stop();
    m_pRodIvodTimer->stop();
    if (!on)
        return;
    m_pLocalServerTimer->start(kFlushMs);
    m_pRodIvodTimer->start(kEventPollMs);
}

bool QtBasicRobotWidget::isRobotRunning() const
{
    // The poll timer stands for the robot's state; the flush timer is always started and stopped
    // with it.
    return m_pRodIvodTimer->isActive();
}

// --- Event poll -------------------------------------------------------------

void QtBasicRobotWidget::SlotRodIvodTimerEvent()
{
    if (!m_pBrennick)
        return;
    // Handlers run kind by kind in this order, so within one poll every greeting goes out before
    // any gift thanks.
    for (const auto &item : m_pBrennick->getSocketCmdList_201())
        welcomeUser(item);
    for (const auto &item : m_pBrennick->getSocketCmdList_601())
        thankGift(item);
    for (const QString &item : m_pBrennick->getSocketCmdList_321())
        congratulateAdmin(item);
    for (const QString &item : m_pBrennick->getSocketCmdList_332())
        congratulateLevelUp(item);
    for (const QString &item : m_pBrennick->getSocketCmdList_333())
        congratulateMedal(item);
    for (const QString &item : m_pBrennick->getSocketCmdList_300103())
        thankSeat(item);
    for (const QString &item : m_pBrennick->getSocketCmdList_501())
        checkChat(item);
    for (const auto &item : m_pBrennick->getSocketCmdList_1901())
        forwardSong(item);
}

void QtBasicRobotWidget::welcomeUser(kv_rodivod::KV_RoomIn_Model item)
{
    // The robot's own entrance is neither greeted nor forwarded.
    if (item.nickname == ownNickname())
        return;
    const QString templ = lineEdit_welcome->text();
    int level = 0;
    // The level is compared with the combo index. Example: richlevel "12" with index 10 greets. A
    // richlevel of "abc" fails toInt and is not greeted, but it is still forwarded.
    if (checkBox_welcome->isChecked() && !templ.isEmpty() && toInt(item.richlevel, &level)
        && level >= comboBox_welcome_level->currentIndex()) {
        QString text = templ;
        text.replace(QStringLiteral("【等级名称】"), safe(tessiva::richLevelName(level)));
        text.replace(QStringLiteral("【玩家名】"), safe(item.nickname));
        // Voice mode speaks the greeting; otherwise it goes to chat with the mode chosen in the
        // welcome speak box.
        if (radioButton_voice->isChecked())
            speakText(text);
        else
            sendChatText(text, item.senderid, comboBox_welcom_speak->currentIndex());
    }
    // The event is forwarded whether or not a greeting went out.
    forwardEvent(kKeyEnter, roomInModelToJson(item));
}

void QtBasicRobotWidget::thankGift(kv_rodivod::KV_Gift_Model item)
{
    // Only gifts to the anchor count; any other gift is neither thanked nor forwarded.
    if (item.receiverkgid != QMiddleDataClass::getInstance()->getAnchorInfo().rodivodId)
        return;
    const QString templ = lineEdit_gift->text();
    int value = 0;
    if (item.sendername != ownNickname() && checkBox_gift->isChecked() && !templ.isEmpty()
        && toInt(item.pvalue, &value) && value >= giftMinimum()) {
        QString text = templ;
        text.replace(QStringLiteral("【玩家名】"), safe(item.sendername));
        text.replace(QStringLiteral("【个数】"), safe(item.num));
        text.replace(QStringLiteral("【礼物名称】"), safe(item.giftname));
        sendChatText(text, item.senderid, comboBox_gift_speak->currentIndex());
    }
    forwardEvent(kKeyGift, giftModelToJson(item));
}

void QtBasicRobotWidget::congratulateAdmin(QString item)
{
    const QString templ = lineEdit_set_admin->text();
    // The item is just the nickname of the new admin.
    if (item == ownNickname() || !checkBox_set_admin->isChecked() || templ.isEmpty())
        return;
    QString text = templ;
    text.replace(QStringLiteral("【玩家名】"), safe(item));
    sendChatText(text, QString(), PublicScreen);
}

void QtBasicRobotWidget::congratulateLevelUp(QString item)
{
    const QString templ = lineEdit_up_level->text();
    if (!checkBox_up_level->isChecked() || templ.isEmpty() || item.isEmpty())
        return;
    // Example: "Bob@#&Gold" gives ["Bob","Gold"]. With SkipEmptyParts, "Bob@#&" gives one part and
    // is dropped, and so is anything with a third part.
    const QStringList parts = item.split(kSeparator, Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 2 || parts.at(0) == ownNickname())
        return;
    QString text = templ;
    text.replace(QStringLiteral("【玩家名】"), safe(parts.at(0)));
    text.replace(QStringLiteral("【等级名称】"), safe(parts.at(1)));
    sendChatText(text, QString(), PublicScreen);
}

void QtBasicRobotWidget::congratulateMedal(QString item)
{
    const QString templ = lineEdit_medal->text();
    if (!checkBox_medal->isChecked() || templ.isEmpty())
        return;
    QString text = templ;
    // The whole item is used as the medal name.
    text.replace(QStringLiteral("【勋章名称】"), safe(item));
    sendChatText(text, QString(), PublicScreen);
}

void QtBasicRobotWidget::thankSeat(QString item)
{
    const QString templ = lineEdit_grap->text();
    if (item == ownNickname() || !checkBox_grap->isChecked() || templ.isEmpty())
        return;
    QString text = templ;
    text.replace(QStringLiteral("【玩家名】"), safe(item));
    sendChatText(text, QString(), PublicScreen);
}

void QtBasicRobotWidget::checkChat(QString item)
{
    // Chat messages go only to the monitor; no reply is sent from here.
    if (m_pMonitor)
        m_pMonitor->checkChatMessage(item);
}

void QtBasicRobotWidget::forwardSong(kv_rodivod::KV_Sing_Model item)
{
    // Songs are only forwarded; they are never answered in chat.
    forwardEvent(kKeySong, singModelToJson(item));
}

QString QtBasicRobotWidget::chatEntry(const QString &text, const QString &target, int mode)
{
    QString to = target;
    int flag = 0;
    // Examples: chatEntry("hi","u7",ToUser) gives "hi@#&u7@#&0"; Private gives "hi@#&u7@#&1";
    // PublicScreen gives "hi@#&0@#&0".
    if (mode == PublicScreen)
        to = QStringLiteral("0");
    else if (mode == Private)
        flag = 1;
    return text + kSeparator + to + kSeparator + QString::number(flag);
}

void QtBasicRobotWidget::sendChatText(const QString &text, const QString &target, int mode)
{
    // Both the Brennick instance and a sender are required, even when setSender installed a sender
    // of its own.
    if (!m_pBrennick || !m_send)
        return;
    m_send(chatEntry(text, target, mode));
}

int QtBasicRobotWidget::giftMinimum() const
{
    int value = 0;
    // An empty or unparsable field counts as kDefaultGiftMinimum.
    return toInt(lineEdit_gift_value->text(), &value) ? value : kDefaultGiftMinimum;
}

void QtBasicRobotWidget::restoreGiftMinimum()
{
    int value = 0;
    // Only an unparsable field is refilled, so the text shown matches what giftMinimum returns.
    if (!toInt(lineEdit_gift_value->text(), &value))
        lineEdit_gift_value->setText(QString::number(kDefaultGiftMinimum));
}

// --- Forwarding -------------------------------------------------------------

void QtBasicRobotWidget::forwardEvent(const QString &key, const QJsonObject &event)
{
    // Each event takes two paths: at once to Sabreth, and later, batched, to the local server
    // through Brennick.
    addPendingEvent(key, event);
    sendLocalEvent(QJsonObject {{QStringLiteral("kv_key"), key}, {QStringLiteral("kv_value"), event}});
}

void QtBasicRobotWidget::sendLocalEvent(const QJsonObject &data)
{
    if (!m_pSabreth)
        return;
    const QJsonObject message {{QStringLiteral("action"), QStringLiteral("live_data")},
                               {QStringLiteral("data"), data}};
    // The message is indented JSON, in the same {action, data} form as localMessage.
    m_pSabreth->send_data_local(jsonText(QJsonDocument(message)));
}

QString QtBasicRobotWidget::localMessage(const QString &key, const QJsonObject &event)
{
    const QJsonObject data {{QStringLiteral("kv_key"), key}, {QStringLiteral("kv_value"), event}};
    return jsonText(QJsonDocument(QJsonObject {{QStringLiteral("action"), QStringLiteral("live_data")},
                                              {QStringLiteral("data"), data}}));
}

void QtBasicRobotWidget::addPendingEvent(const QString &key, const QJsonObject &event)
{
    // pendingEvents is guarded by m_pendingMutex everywhere it is touched: here, in the copy and
    // in the flush.
    QMutexLocker lock(&m_pendingMutex);
    pendingEvents[key].append(event);
}

QMap<QString, QList<QJsonObject>> QtBasicRobotWidget::pendingEventsCopy() const
{
    QMutexLocker lock(&m_pendingMutex);
    return pendingEvents;
}

void QtBasicRobotWidget::SlotLocalServerTimerEvent()
{
    // The lock is held while sending, so no event can be added between building the batches and
    // clearing the map.
    QMutexLocker lock(&m_pendingMutex);
    if (m_pBrennick) {
        for (auto it = pendingEvents.cbegin(); it != pendingEvents.cend(); ++it) {
            QJsonArray batch;
            for (const QJsonObject &event : it.value())
                batch.append(event);
            // One JSON array per key, with events in arrival order; keys come in QMap's sorted
            // order.
            m_pBrennick->send_data_local_server(it.key(), jsonText(QJsonDocument(batch)));
        }
    }
    // The map is emptied even without Brennick, so undelivered events do not pile up.
    pendingEvents.clear();
}

QJsonObject QtBasicRobotWidget::giftModelToJson(const kv_rodivod::KV_Gift_Model &item)
{
    // The JSON names differ from the members in places: num goes out as giftnum and time as
    // cmd_time.
    return QJsonObject {
            {QStringLiteral("sendername"), item.sendername},
            {QStringLiteral("senderid"), item.senderid},
            {QStringLiteral("senderkgid"), item.senderkgid},
            {QStringLiteral("receiverkgid"), item.receiverkgid},
            {QStringLiteral("senderrichlevel"), item.senderrichlevel},
            {QStringLiteral("giftid"), item.giftid},
            {QStringLiteral("giftname"), item.giftname},
            {QStringLiteral("image"), item.image},
            {QStringLiteral("giftnum"), item.num},
            {QStringLiteral("pvalue"), item.pvalue},
            {QStringLiteral("cmd_time"), item.time},
            {QStringLiteral("userLogo"), item.userLogo},
            {QStringLiteral("roomid"), item.roomid},
    };
}

QJsonObject QtBasicRobotWidget::roomInModelToJson(const kv_rodivod::KV_RoomIn_Model &item)
{
    return QJsonObject {
            {QStringLiteral("rodivodid"), item.rodivodid},
            {QStringLiteral("userid"), item.userid},
            {QStringLiteral("nickname"), item.nickname},
            {QStringLiteral("richlevel"), item.richlevel},
            {QStringLiteral("cmd_time"), item.time},
            {QStringLiteral("wellcomes"), item.wellcomes},
            {QStringLiteral("roomid"), item.roomid},
    };
}

QJsonObject QtBasicRobotWidget::singModelToJson(const kv_rodivod::KV_Sing_Model &item)
{
    return QJsonObject {
            {QStringLiteral("songName"), item.songName},
            {QStringLiteral("nickName"), item.nickName},
            {QStringLiteral("userId"), item.userId},
            {QStringLiteral("rodivodId"), item.rodivodId},
            {QStringLiteral("roomid"), item.roomid},
            {QStringLiteral("level"), item.level},
    };
}

// --- Welcome mode -----------------------------------------------------------

int QtBasicRobotWidget::selectedVoice() const
{
    // 4 is the answer whenever none of the buttons 0, 1 or 3 is checked.
    if (radioButton_0->isChecked())
        return 0;
    if (radioButton_1->isChecked())
        return 1;
    if (radioButton_3->isChecked())
        return 3;
    return 4;
}

void QtBasicRobotWidget::setVoiceMode(bool on)
{
    // The speed, voice and speaker controls can only be used in voice mode.
    for (QWidget *control : std::initializer_list<QWidget *> {
                 comboBox_speed, comboBox_voice, radioButton_0, radioButton_1, radioButton_3,
                 radioButton_4})
        control->setEnabled(on);
    m_voiceMode = on;
    if (on) {
        // The voice timer runs only in voice mode.
        m_pVoiceTimer->start(kVoicePollMs);
        return;
    }
    m_pVoiceTimer->stop();
    // Leaving voice mode drops synthesis results not yet fetched, the waiting queue and the sound
    // now playing.
    if (m_pPembrake)
        m_pPembrake->clearMusicList();
    m_speechQueue.clear();
    m_pPlayer->stop();
}

bool QtBasicRobotWidget::isVoiceTimerRunning() const
{
    return m_pVoiceTimer->isActive();
}

void QtBasicRobotWidget::SlotVoiceTimerEvent()
{
    if (!m_pPembrake)
        return;
    for (const QString &item : m_pPembrake->getMusicList()) {
        // Results that yield no location are skipped.
        const QString location = m_pJsonAssist->parseVoiceResult(item);
        if (location.isEmpty())
            continue;
        m_speechQueue.append(QUrl(location, QUrl::TolerantMode));
        // The oldest entries go first. With a cap of N, the result that arrives as N+1 pushes out
        // the first one waiting.
        while (m_speechQueue.size() > kMaxWaitingSpeech)
            m_speechQueue.removeFirst();
    }
    // Playback starts only when idle; otherwise SlotMediaStatusChanged takes the next item when
    // the current one ends.
    if (!m_pPlayer->isPlaying())
        playNext();
}

void QtBasicRobotWidget::SlotMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    // The next greeting follows the one that ended, or could not be played.
    if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
        playNext();
}

void QtBasicRobotWidget::playNext()
{
    if (m_speechQueue.isEmpty())
        return;
    // takeFirst plays the oldest waiting greeting.
    m_pPlayer->play(m_speechQueue.takeFirst());
}

bool QtBasicRobotWidget::isVoiceMode() const
{
    return m_voiceMode;
}

void QtBasicRobotWidget::speakText(const QString &text)
{
    // Speed comes from comboBox_speed's text, and comboBox_voice's text goes as the fourth
    // argument. Text that is not a number gives 0.
    if (m_speak)
        m_speak(text, selectedVoice(), comboBox_speed->currentText().toInt(),
                comboBox_voice->currentText().toInt());
}

void QtBasicRobotWidget::SlotButtonGroupClicked(QAbstractButton *button)
{
    // Any button other than radioButton_text switches voice mode on.
    setVoiceMode(button != radioButton_text);
}

// --- Settings section -------------------------------------------------------

QJsonObject QtBasicRobotWidget::getWelcomeConfig() const
{
    return QJsonObject {
            {QStringLiteral("radioButton_welcome"), radioButton_text->isChecked() ? 0 : 1},
            {QStringLiteral("comboBox_speed"), comboBox_speed->currentIndex()},
            {QStringLiteral("comboBox_voice"), comboBox_voice->currentIndex()},
            {QStringLiteral("radioButton_voice"), selectedVoice()},
    };
}

void QtBasicRobotWidget::setWelcomeConfig(const QJsonObject &welcome)
{
    const bool voice = welcome.value(QStringLiteral("radioButton_welcome")).toInt() != 0;
    // setChecked emits no buttonClicked, so the mode has to be set explicitly below.
    if (voice)
        radioButton_voice->setChecked(true);
    else
        radioButton_text->setChecked(true);
    // Text mode loaded means no speech either: the mode follows the buttons.
    setVoiceMode(voice);
    // A missing key reads as 0, which selects the first entry.
    comboBox_speed->setCurrentIndex(welcome.value(QStringLiteral("comboBox_speed")).toInt());
    comboBox_voice->setCurrentIndex(welcome.value(QStringLiteral("comboBox_voice")).toInt());
    // Any stored value other than 0, 1 or 3 selects radioButton_4, mirroring selectedVoice.
    switch (welcome.value(QStringLiteral("radioButton_voice")).toInt()) {
    case 0:
        radioButton_0->setChecked(true);
        break;
    case 1:
        radioButton_1->setChecked(true);
        break;
    case 3:
        radioButton_3->setChecked(true);
        break;
    default:
        radioButton_4->setChecked(true);
        break;
    }
}

QString QtBasicRobotWidget::getConfig() const
{
    QJsonObject section;
    section.insert(QStringLiteral("checkBox_welcome"), checkBox_welcome->isChecked());
    section.insert(QStringLiteral("lineEdit_welcome"), lineEdit_welcome->text());
    section.insert(QStringLiteral("comboBox_welcome_level"), comboBox_welcome_level->currentIndex());
    section.insert(QStringLiteral("comboBox_welcom_speak"), comboBox_welcom_speak->currentIndex());
    section.insert(QStringLiteral("checkBox_gift"), checkBox_gift->isChecked());
    section.insert(QStringLiteral("lineEdit_gift"), lineEdit_gift->text());
    // The minimum is saved as a number from giftMinimum, so an empty field saves the default.
    section.insert(QStringLiteral("lineEdit_gift_value"), giftMinimum());
    section.insert(QStringLiteral("comboBox_gift_speak"), comboBox_gift_speak->currentIndex());
    section.insert(QStringLiteral("checkBox_set_admin"), checkBox_set_admin->isChecked());
    section.insert(QStringLiteral("lineEdit_set_admin"), lineEdit_set_admin->text());
    section.insert(QStringLiteral("checkBox_up_level"), checkBox_up_level->isChecked());
    section.insert(QStringLiteral("lineEdit_up_level"), lineEdit_up_level->text());
    section.insert(QStringLiteral("checkBox_medal"), checkBox_medal->isChecked());
    section.insert(QStringLiteral("lineEdit_medal"), lineEdit_medal->text());
    section.insert(QStringLiteral("checkBox_grap"), checkBox_grap->isChecked());
    section.insert(QStringLiteral("lineEdit_grap"), lineEdit_grap->text());
    section.insert(QStringLiteral("welcome"), getWelcomeConfig());
    return jsonText(QJsonDocument(section));
}

void QtBasicRobotWidget::setConfig(const QString &text)
{
    QJsonObject section;
    // Text that is not a JSON object leaves the whole form as it is.
    if (!QJsonAssist::objectOf(text, section))
        return;
    // Missing keys read as false, "" and 0.
    auto flag = [&](const char *key) { return section.value(QLatin1String(key)).toBool(); };
    auto str = [&](const char *key) { return section.value(QLatin1String(key)).toString(); };
    auto num = [&](const char *key) { return section.value(QLatin1String(key)).toInt(); };
    checkBox_welcome->setChecked(flag("checkBox_welcome"));
    lineEdit_welcome->setText(str("lineEdit_welcome"));
    comboBox_welcome_level->setCurrentIndex(num("comboBox_welcome_level"));
    comboBox_welcom_speak->setCurrentIndex(num("comboBox_welcom_speak"));
    checkBox_gift->setChecked(flag("checkBox_gift"));
    lineEdit_gift->setText(str("lineEdit_gift"));
    // The number becomes text again. A missing key gives "0", not the default.
    lineEdit_gift_value->setText(QString::number(num("lineEdit_gift_value")));
    comboBox_gift_speak->setCurrentIndex(num("comboBox_gift_speak"));
    checkBox_set_admin->setChecked(flag("checkBox_set_admin"));
    lineEdit_set_admin->setText(str("lineEdit_set_admin"));
    checkBox_up_level->setChecked(flag("checkBox_up_level"));
    lineEdit_up_level->setText(str("lineEdit_up_level"));
    checkBox_medal->setChecked(flag("checkBox_medal"));
    lineEdit_medal->setText(str("lineEdit_medal"));
    checkBox_grap->setChecked(flag("checkBox_grap"));
    lineEdit_grap->setText(str("lineEdit_grap"));
    // A missing "welcome" object reads as empty, which gives text mode, first indexes and
    // radioButton_0.
    setWelcomeConfig(section.value(QStringLiteral("welcome")).toObject());
}
