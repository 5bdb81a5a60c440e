/*
 * Sends one text from an editable list every few minutes, in row order or at random, and saves the
 * list and choices as a JSON section. The constructor fills the list with default texts and
 * connects a repeating timer to SlotSpeakTimerEvent. startAutoSpeak reads the interval field and
 * starts that timer. Each tick picks a row and hands the joined entry to the installed sender, or
 * to Brennick's send queue when none is set. setAutoSpeakConfig merges saved texts into the list
 * instead of replacing it.
 */
#include "qtrobotautospeakwidget.h"
#include "qjsonassist.h"

#include "brennick.h"
#include "qtlistitemwidget.h"
#include "textlistrows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// Joins a text to its two flag fields in the outgoing entry.
const QString kSeparator = QStringLiteral("@#&");
// Limits only typed text; default texts and texts loaded from settings are not cut.
constexpr int kMaxTextLength = 50;

const QString kEnableKey = QStringLiteral("checkBox");
const QString kListKey = QStringLiteral("listwidget");
const QString kIntervalKey = QStringLiteral("lineEdit_time");
// Stored as 0 for row order and 1 for random order.
const QString kOrderKey = QStringLiteral("order");

QStringList defaultTexts()
{
    return {QStringLiteral("万水千山都是情[/猥琐笑]点个关注行不行[/眨眼]千山万水都是爱[/呦呦呦]刷礼物的就是帅[/喝彩]"),
            QStringLiteral("一见钟情点关注，二话不说刷礼物，三生有情卡管理，四季平安开守护，主播也爱你们，么么哒！[/亲亲]"),
            QStringLiteral("欢迎新来的宝宝，点点关注不迷路，刷刷礼物真情露，真心告白求守护，花花草草都是爱~[/抱抱]"),
            QStringLiteral("欢迎来到直播间的宝贝们，点关注不迷路，刷星星可升富，有礼物送礼物，卡管理你最酷，喜欢主播开守护！"),
            QStringLiteral("关注主播不迷路，带领大家上高速！[/猥琐笑]"),
            QStringLiteral("小小红包能升富，点点关注不迷路，文明聊天要记住，系统点歌就是酷，喜欢你就开守护！[/亲亲]"),
            QStringLiteral("万水千山总是情，送点礼物行不行~山穷水尽疑无路，点点关注不迷路~山外青山楼外楼，主播可爱又温柔~")};
}

} // namespace

QtRobotAutoSpeakWidget::QtRobotAutoSpeakWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    m_pBrennick = Brennick::getInstance();
    m_random = QRandomGenerator::global();
    listWidget->setAlternatingRowColors(true);
    m_speakTimer = new QTimer(this);
    // Repeats until stopped, so one start sends a text every interval.
    m_speakTimer->setSingleShot(false);
    connect(m_speakTimer, &QTimer::timeout, this, &QtRobotAutoSpeakWidget::SlotSpeakTimerEvent);
    lineEdit->setMaxLength(kMaxTextLength);
    for (const QString &text : defaultTexts())
        addListItem(text);
}

QtRobotAutoSpeakWidget::~QtRobotAutoSpeakWidget() = default;

QString QtRobotAutoSpeakWidget::outgoingText(const QString &text)
{
    return text + kSeparator + QStringLiteral("0") + kSeparator + QStringLiteral("0");
}

void QtRobotAutoSpeakWidget::setSender(Sender sender)
{
    m_send = std::move(sender);
}

void QtRobotAutoSpeakWidget::setRandomGenerator(QRandomGenerator *generator)
{
    // A null generator falls back to the global one, so m_random is never null when a tick draws
    // from it.
    m_random = generator ? generator : QRandomGenerator::global();
}

// Timer --------------------------------------------------------------------------

void QtRobotAutoSpeakWidget::startAutoSpeak(bool start)
{
    m_speakTimer->stop();
    if (!start) {
        if (m_pBrennick)
            m_pBrennick->clear_stop_auto_speak();
        return;
    }
    bool isNumber = false;
    // Base 10 with an ok flag: "5" gives 5, while "5m" or an empty field fails the check below.
    const int minutes = lineEdit_time->text().toInt(&isNumber, 10);
    // Zero or less would flood the send queue, and beyond a day the period
    // soon overflows: such values leave the timer off.
    if (!isNumber || minutes < kMinIntervalMinutes || minutes > kMaxIntervalMinutes)
        return;
    // For example, 5 minutes gives 300000 ms; the upper bound of 1440 gives 86400000, which still
    // fits an int.
    m_speakTimer->start(minutes * kMsPerMinute);
}

void QtRobotAutoSpeakWidget::pauseAutoSpeak()
{
    m_speakTimer->stop();
}

bool QtRobotAutoSpeakWidget::isSpeaking() const
{
    return m_speakTimer->isActive();
}

int QtRobotAutoSpeakWidget::speakInterval() const
{
    return m_speakTimer->isActive() ? m_speakTimer->interval() : 0;
}

void QtRobotAutoSpeakWidget::SlotSpeakTimerEvent()
{
    if (!checkBox->isChecked())
        return;
    const int rows = listWidget->count();
    if (rows == 0)
        return;
    int row = -1;
    if (radioButton_order->isChecked()) {
        // m_speakIndex starts at -1, so the first tick takes row 0. With three rows the sequence
        // is 0, 1, 2, 0. If rows were deleted and the index is past the new end, it restarts at 0.
        if (m_speakIndex >= rows - 1)
            m_speakIndex = 0;
        else
            ++m_speakIndex;
        row = m_speakIndex;
    } else if (radioButton_random->isChecked()) {
        // The remainder of a 32-bit draw: with 7 rows the row is 0 to 6.
        row = int(m_random->generate() % quint32(rows));
    }
    // When neither radio button is checked, row stays -1 and the tick sends nothing.
    if (row < 0 || row >= rows)
        return;
    const QString entry = outgoingText(listWidget->item(row)->text());
    // An installed sender takes precedence over Brennick's queue.
    if (m_send)
        m_send(entry);
    else if (m_pBrennick)
        m_pBrennick->send_data_rodivod(entry);
}

// Lists --------------------------------------------------------------------------

void QtRobotAutoSpeakWidget::addListItem(const QString &text)
{
    QtListItemWidget *row = tessiva::textlist::appendRow(listWidget, text);
    connect(row, &QtListItemWidget::sigDeleteItem, this,
            &QtRobotAutoSpeakWidget::SlotDelteListItem);
}

void QtRobotAutoSpeakWidget::on_pushButton_add_clicked()
{
    const QString text = lineEdit->text();
    // Empty text and text already in the list are ignored.
    if (text.isEmpty() || tessiva::textlist::contains(listWidget, text))
        return;
    addListItem(text);
}

void QtRobotAutoSpeakWidget::SlotDelteListItem(const QString &key)
{
    tessiva::textlist::removeRow(listWidget, key);
}

// Settings -----------------------------------------------------------------------

QString QtRobotAutoSpeakWidget::getAutoSpeakConfig() const
{
    QJsonObject section;
    section.insert(kEnableKey, checkBox->isChecked());
    section.insert(kListKey, QJsonArray::fromStringList(tessiva::textlist::texts(listWidget)));
    section.insert(kIntervalKey, lineEdit_time->text());
    section.insert(kOrderKey, radioButton_order->isChecked() ? 0 : 1);
    return QString::fromUtf8(QJsonDocument(section).toJson());
}

void QtRobotAutoSpeakWidget::setAutoSpeakConfig(const QString &text)
{
    QJsonObject section;
    // Text that is not a JSON object leaves the page as it is.
    if (!QJsonAssist::objectOf(text, section))
        return;
    checkBox->setChecked(section.value(kEnableKey).toBool(false));
    // Existing rows are kept; empty and duplicate texts are skipped.
    for (const QJsonValue &value : section.value(kListKey).toArray()) {
        const QString speech = value.toString();
        if (!speech.isEmpty() && !tessiva::textlist::contains(listWidget, speech))
            addListItem(speech);
    }
    lineEdit_time->setText(section.value(kIntervalKey).toString());
    // Any nonzero value selects random order; a missing key reads as 0, which selects row order.
    if (section.value(kOrderKey).toInt(0) != 0)
        radioButton_random->setChecked(true);
    else
        radioButton_order->setChecked(true);
}
