#pragma once

#include "ui_qownergiftitemwidget.h"

#include <QMap>
#include <QString>
#include <QWidget>

class QEvent;
class QMovie;
class QNetworkAccessManager;
class QtAssistHelperClass;

// One row of the voice room's gift ranking: rank (medal for 1 to 3), avatar,
// nickname, animated rich-level picture and the coins given. Pictures come
// from the picture cache of the configuration location, or are fetched, one
// request after another (avatar first), and cached. Each reply is handled as
// what it was asked for, and shown only while the row still wants that
// picture.
class QOwnerGiftItemWidget : public QWidget, public Ui::QOwnerGiftItemWidget
{
    Q_OBJECT
public:
    enum RequestCode { UserLogo = 0, RichLevel = 1 };

    explicit QOwnerGiftItemWidget(QWidget *parent = nullptr);
    ~QOwnerGiftItemWidget() override;

    void setRankText(const QString &text);
    void setItemData(const QString &nickName, const QString &userLogo, const int &total,
                     const int &richLevel);

    // The address of a rich level's picture on the platform's picture host.
    static QString richLevelUrl(int richLevel);

    QString currentUserLogo() const { return m_userLogo; }
    int currentRichLevel() const { return m_richLevel; }
    // The picture file a label shows; empty when none.
    QString shownUserLogoFile() const { return m_shownUserLogo; }
    QString shownRichLevelFile() const { return m_shownRichLevel; }
    QMovie *richLevelMovie() const { return m_movie; }

public slots:
    void SlotFinished();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void startNextDownload();
    void showUserLogo(const QString &path);
    void showRichLevel(const QString &path);

    QtAssistHelperClass *m_pHelper;
    QString m_userLogo;
    int m_richLevel = -1;
    QMap<int, QString> m_downloadQueue; // request code -> URL
    QNetworkAccessManager *m_manager;
    QMovie *m_movie = nullptr;
    QString m_shownUserLogo;
    QString m_shownRichLevel;
};
