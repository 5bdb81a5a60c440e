#pragma once

#include "qkeyedpoll.h"

// A seat's coin poll on the room owner's client: every kPollMs it reads the
// star-coin total of the seated member (by platform user id) from the
// platform's star information and reports it. Without a user id it asks
// nothing. One request at a time; a reply that belongs to an earlier user id,
// or failed, reports nothing.
class QExperienceThread : public QKeyedPoll
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 10000;

    explicit QExperienceThread(QObject *parent = nullptr);

    void setUserId(const QString &userId) { setKey(userId); }
    QString userId() const { return key(); }

    // The star information address of a platform user.
    static QString starInfoUrl(const QString &userId);

signals:
    void sigUserExperience(const qlonglong &coinTotal);

protected:
    QString requestUrl(const QString &userId) const override { return starInfoUrl(userId); }
    void handleReply(QNetworkReply *reply) override;
};
