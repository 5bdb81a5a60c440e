#pragma once

#include "ui_qspraymonitoringwidget.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QWidget>

class Hollisfer;

// Page 1 of the robot page: the abuse-keyword monitor. One instance per
// process, fetched with getInstance(); the robot page's stack owns it. It
// counts keyword hits per chat sender and has the platform mute or kick a
// sender whose count reaches the anchor's threshold. Its settings are the
// "SprayMonitor" section of the robot settings document.
class QSprayMonitoringWidget : public QWidget, public Ui::QSprayMonitoringWidget
{
    Q_OBJECT
public:
    // Senders whose counts are kept at once; beyond it the sender whose last
    // hit lies furthest back is forgotten.
    static constexpr int kMaxCountedSenders = 10000;

    // The process-wide monitor, created on first use with no parent (GUI
    // thread only). Once its owner has deleted it, the next call creates it
    // anew, so no caller is ever handed a deleted page.
    static QSprayMonitoringWidget *getInstance();
    ~QSprayMonitoringWidget() override;

    // The platform cookie the mute and kick requests go with; an empty text
    // at sign-out from the platform.
    void setRodIvodCookie(const QString &cookie);
    QString rodIvodCookie() const { return m_rodivodCookie; }
    // The signed-in platform user's id: lines of that sender are the robot's
    // own and never counted. Empty at sign-out.
    void setRodIvodId(const QString &id);

    QString getSprayMonitorConfig() const;
    void setSprayMonitorConfig(const QString &text);

    // One chat line of the room: message, sender's name and sender's id
    // joined with "@#&".
    void checkChatMessage(const QString &text);

    // The current counts of a sender key (id + "@#&" + name); 0 when none.
    int banChatCount(const QString &key) const { return m_banChatCount.value(key); }
    int kickOffCount(const QString &key) const { return m_kickOffCount.value(key); }
    int countedSenders() const { return m_lastHit.size(); }

public slots:
    void on_pushButton_add_key_word_clicked();
    void SlotDelteListItem(const QString &key);

private:
    explicit QSprayMonitoringWidget(QWidget *parent = nullptr);

    enum class Action { BanChat, KickOff };

    void addListItem(const QString &text);
    // Whether the line comes from the signed-in user or the bound anchor.
    bool isOwnLine(const QString &senderId, const QString &senderName) const;
    bool hitsKeyword(const QString &message) const;
    void countHit(Action action, const QString &senderId, const QString &senderName);
    void touchSender(const QString &key);
    void forgetSender(const QString &key);

    QMap<QString, int> m_banChatCount;
    QMap<QString, int> m_kickOffCount;
    Hollisfer *m_pHollisfer = nullptr;
    QString m_rodivodCookie;
    QString m_rodivodId;
    // When each counted sender last hit (a running number), and the senders
    // by that number, oldest first.
    QHash<QString, quint64> m_lastHit;
    QMap<quint64, QString> m_hitOrder;
    quint64 m_hitSerial = 0;
};
