/*
 * Checks room chat lines against the keyword list. Each line is split into message, name and id;
 * it is skipped when it is the robot's or the anchor's own, and a keyword hit counts the sender
 * toward muting, kicking or both. A count reaching the typed threshold makes Hollisfer act with
 * the stored cookie and drops both of the sender's counts. m_lastHit and m_hitOrder track each
 * counted sender's latest hit, so the oldest is forgotten beyond kMaxCountedSenders. The list and
 * the action settings round-trip through a JSON section.
 */
#include "qspraymonitoringwidget.h"
#include "qjsonassist.h"

#include "hollisfer.h"
#include "qmiddledataclass.h"
#include "qtlistitemwidget.h"
#include "textlistrows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

const QString kSeparator = QStringLiteral("@#&");

const QString kListKey = QStringLiteral("listwidget");
const QString kBanChatBoxKey = QStringLiteral("checkBox_banchat");
const QString kBanChatCountKey = QStringLiteral("lineEdit_banchat");
const QString kKickOffBoxKey = QStringLiteral("checkBox_kickoff");
const QString kKickOffCountKey = QStringLiteral("lineEdit_kickoff");

// A function-local static, built on first call. The QPointer becomes null when the page is
// deleted, which is how getInstance notices and builds a new one.
QPointer<QSprayMonitoringWidget> &instance()
{
    static QPointer<QSprayMonitoringWidget> monitor;
    return monitor;
}

} // namespace

QSprayMonitoringWidget *QSprayMonitoringWidget::getInstance()
{
    if (!instance())
        instance() = new QSprayMonitoringWidget(nullptr);
    return instance();
}

QSprayMonitoringWidget::QSprayMonitoringWidget(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    m_pHollisfer = Hollisfer::getInstance();
    m_rodivodCookie.clear();
    listWidget->setAlternatingRowColors(true);
    // The four keywords are seeded on every construction. A page rebuilt after deletion starts
    // with them again, and a loaded section adds to them rather than replacing them.
    for (const QString &keyword : {QStringLiteral("傻逼"), QStringLiteral("垃圾主播"),
                                   QStringLiteral("傻逼主播"),
                                   QStringLiteral("需要星币的，加我")})
        addListItem(keyword);
}

QSprayMonitoringWidget::~QSprayMonitoringWidget() = default;

void QSprayMonitoringWidget::setRodIvodCookie(const QString &cookie)
{
    m_rodivodCookie = cookie;
}

void QSprayMonitoringWidget::setRodIvodId(const QString &id)
{
    m_rodivodId = id;
}

// Lists --------------------------------------------------------------------------

void QSprayMonitoringWidget::addListItem(const QString &text)
{
    QtListItemWidget *row = tessiva::textlist::appendRow(listWidget, text);
    connect(row, &QtListItemWidget::sigDeleteItem, this,
            &QSprayMonitoringWidget::SlotDelteListItem);
}

void QSprayMonitoringWidget::on_pushButton_add_key_word_clicked()
{
    const QString text = lineEdit_key_word->text();
    if (text.isEmpty() || tessiva::textlist::contains(listWidget, text))
        return;
    addListItem(text);
}

void QSprayMonitoringWidget::SlotDelteListItem(const QString &key)
{
    tessiva::textlist::removeRow(listWidget, key);
}

// Settings -----------------------------------------------------------------------

QString QSprayMonitoringWidget::getSprayMonitorConfig() const
{
    QJsonObject section;
    section.insert(kListKey, QJsonArray::fromStringList(tessiva::textlist::texts(listWidget)));
    section.insert(kBanChatBoxKey, checkBox_banchat->isChecked());
    section.insert(kBanChatCountKey, lineEdit_banchat->text());
    section.insert(kKickOffBoxKey, checkBox_kickoff->isChecked());
    section.insert(kKickOffCountKey, lineEdit_kickoff->text());
    return QString::fromUtf8(QJsonDocument(section).toJson());
}

void QSprayMonitoringWidget::setSprayMonitorConfig(const QString &text)
{
    QJsonObject section;
    if (!QJsonAssist::objectOf(text, section))
        return;
    // A missing or non-array member gives an empty array, and a non-string entry gives an empty
    // text.
    for (const QJsonValue &value : section.value(kListKey).toArray()) {
        const QString keyword = value.toString();
        // A text can never be typed in empty; a stored one is not taken either.
        if (!keyword.isEmpty() && !tessiva::textlist::contains(listWidget, keyword))
            addListItem(keyword);
    }
    // Absent members clear the boxes and empty the thresholds rather than keeping the current
    // values.
    checkBox_banchat->setChecked(section.value(kBanChatBoxKey).toBool(false));
    checkBox_kickoff->setChecked(section.value(kKickOffBoxKey).toBool(false));
    lineEdit_banchat->setText(section.value(kBanChatCountKey).toString());
    lineEdit_kickoff->setText(section.value(kKickOffCountKey).toString());
}

// Chat lines ---------------------------------------------------------------------

bool QSprayMonitoringWidget::isOwnLine(const QString &senderId, const QString &senderName) const
{
    // The signed-in user is matched by id and by nickname, the anchor by id only; an empty stored
    // value never matches.
    if (!m_rodivodId.isEmpty() && senderId == m_rodivodId)
        return true;
    QMiddleDataClass *session = QMiddleDataClass::getInstance();
    const QString anchorId = session->getAnchorInfo().userId;
    if (!anchorId.isEmpty() && senderId == anchorId)
        return true;
    const QString ownName = session->getRodIvodUserInfo().nickName;
    return !ownName.isEmpty() && senderName == ownName;
}

bool QSprayMonitoringWidget::hitsKeyword(const QString &message) const
{
    for (int row = 0; row < listWidget->count(); ++row) {
        const QString keyword = listWidget->item(row)->text();
        if (!keyword.isEmpty() && message.contains(keyword, Qt::CaseSensitive))
            return true;
    }
    return false;
}

void QSprayMonitoringWidget::checkChatMessage(const QString &text)
{
    // With SkipEmptyParts, a line with an empty message, name or id has fewer than three parts and
    // is dropped. A line whose message contains the separator has more than three and is dropped
    // too.
    const QStringList parts = text.split(kSeparator, Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 3)
        return;
    const QString &message = parts.at(0);
    const QString &senderName = parts.at(1);
    const QString &senderId = parts.at(2);
    // The robot's greetings and replies come back as the signed-in user's
    // lines (and may quote a nickname with a keyword); the anchor is never
    // muted in the own room either.
    if (isOwnLine(senderId, senderName))
        return;
    if (!hitsKeyword(message))
        return;
    // With both boxes checked, one hit counts toward both actions, and whichever reaches its
    // threshold first clears both counts.
    if (checkBox_banchat->isChecked())
        countHit(Action::BanChat, senderId, senderName);
    if (checkBox_kickoff->isChecked())
        countHit(Action::KickOff, senderId, senderName);
}

void QSprayMonitoringWidget::countHit(Action action, const QString &senderId,
                                      const QString &senderName)
{
    const QString key = senderId + kSeparator + senderName;
    const bool ban = action == Action::BanChat;
    QMap<QString, int> &counts = ban ? m_banChatCount : m_kickOffCount;
    const int count = ++counts[key];
    touchSender(key);

    bool isNumber = false;
    // For example, a threshold of "3" acts on the third hit. An empty or non-numeric threshold
    // never acts, and "0" or a negative one acts on the first hit.
    const int threshold = (ban ? lineEdit_banchat : lineEdit_kickoff)->text().toInt(&isNumber, 10);
    if (!isNumber || count < threshold)
        return;
    if (m_pHollisfer) {
        if (ban)
            m_pHollisfer->banChat_user(m_rodivodCookie, senderId, senderName);
        else
            m_pHollisfer->kickoff_user(m_rodivodCookie, senderId, senderName);
    }
    // Either action starts both of the sender's counts again.
    forgetSender(key);
}

void QSprayMonitoringWidget::touchSender(const QString &key)
{
    // m_hitOrder is keyed by serial, so its first entry is the sender whose last hit lies furthest
    // back. The old serial is removed before a new one is added, keeping the two maps one-to-one.
    const auto found = m_lastHit.find(key);
    if (found != m_lastHit.end())
        m_hitOrder.remove(found.value());
    const quint64 serial = ++m_hitSerial;
    m_lastHit.insert(key, serial);
    m_hitOrder.insert(serial, key);
    // For example, with 10000 senders counted, a new sender's hit makes 10001, and the oldest
    // sender is forgotten along with both its counts.
    while (m_lastHit.size() > kMaxCountedSenders)
        forgetSender(m_hitOrder.first());
}

void QSprayMonitoringWidget::forgetSender(const QString &key)
{
    m_banChatCount.remove(key);
    m_kickOffCount.remove(key);
    const auto found = m_lastHit.find(key);
    if (found != m_lastHit.end()) {
        m_hitOrder.remove(found.value());
        m_lastHit.erase(found);
    }
}
