/*
 * Shows one ranking row and fetches its two pictures on demand. setItemData fills the texts and
 * looks each changed picture up in the cache, queuing a download for a missing one.
 * startNextDownload sends one queued request at a time. SlotFinished caches the bytes, shows them
 * only if the row still wants that address, and starts the next request. The queue is a map keyed
 * by request code, so it holds at most one avatar and one level address, and the avatar goes
 * first.
 */
#include "qownergiftitemwidget.h"

#include "picturefile.h"
#include "qtassisthelperclass.h"
#include "replybounds.h"
#include "roomfetch.h"
#include "settings.h"
#include "sharedtables.h"

#include <QFileInfo>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStyle>
#include <QUrl>

namespace {
// Carried on each reply so SlotFinished knows which picture and which address it answers.
constexpr char kCodeProperty[] = "pictureCode";
constexpr char kUrlProperty[] = "pictureUrl";
} // namespace

QOwnerGiftItemWidget::QOwnerGiftItemWidget(QWidget *parent)
    : QWidget(parent),
      m_pHelper(QtAssistHelperClass::getInstance()),
      m_manager(new QNetworkAccessManager(this))
{
    setupUi(this);
}

QOwnerGiftItemWidget::~QOwnerGiftItemWidget() = default;

void QOwnerGiftItemWidget::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
}

void QOwnerGiftItemWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}

QString QOwnerGiftItemWidget::richLevelUrl(int richLevel)
{
    return tessiva::Settings::platformPictures()
            + QStringLiteral("/fxstatic/images/richLevel/pc/%1.gif").arg(richLevel);
}

void QOwnerGiftItemWidget::setRankText(const QString &text)
{
    // Ranks 1 to 3 are drawn through the style property with no text; any other text is shown
    // plainly with the property empty.
    const bool medal = text == QLatin1String("1") || text == QLatin1String("2")
            || text == QLatin1String("3");
    label_number->setProperty("style", medal ? text : QString());
    label_number->setText(medal ? QString() : text);
    // Unpolish and polish make the style sheet apply the changed dynamic property.
    label_number->style()->unpolish(label_number);
    label_number->style()->polish(label_number);
}

void QOwnerGiftItemWidget::setItemData(const QString &nickName, const QString &userLogo,
                                       const int &total, const int &richLevel)
{
    // Each call drops downloads still queued from the previous data. A request already sent still
    // finishes, and its picture is cached.
    m_downloadQueue.clear();
    label_user_name->setText(nickName);
    label_experience->setText(m_pHelper->formatThousands(QString::number(total)));

    // An avatar equal to the stored one skips the lookup and keeps what is shown.
    if (userLogo != m_userLogo) {
        m_userLogo = userLogo;
        const QString path = tessiva::roomPictureCachePath(tessiva::UserLogoImgDir, userLogo);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            showUserLogo(path);
        } else {
            label_user_logo->setDefault();
            m_shownUserLogo.clear();
            // Only a web address with a cache path is fetched; otherwise the default avatar stays.
            if (!path.isEmpty() && tessiva::isWebAddress(userLogo))
                m_downloadQueue.insert(UserLogo, userLogo);
        }
    }
    // m_richLevel starts at -1, so the first call always looks up a level picture.
    if (richLevel != m_richLevel) {
        m_richLevel = richLevel;
        const QString url = richLevelUrl(richLevel);
        const QString path = tessiva::roomPictureCachePath(tessiva::RichLevelImgDir, url);
        if (QFileInfo(path).isFile()) {
            showRichLevel(path);
        } else {
            // The empty path clears the old animation while the new picture downloads.
            showRichLevel(QString());
            m_downloadQueue.insert(RichLevel, url);
        }
    }
    startNextDownload();
}

void QOwnerGiftItemWidget::startNextDownload()
{
    if (m_downloadQueue.isEmpty())
        return;
    const int code = m_downloadQueue.firstKey();
    const QString url = m_downloadQueue.take(code);
    // TolerantMode accepts loosely written addresses.
    QNetworkReply *reply = tessiva::timedGet(m_manager, QUrl(url, QUrl::TolerantMode),
                                             tessiva::ReplyKind::Picture);
    reply->setProperty(kCodeProperty, code);
    reply->setProperty(kUrlProperty, url);
    connect(reply, &QNetworkReply::finished, this, &QOwnerGiftItemWidget::SlotFinished);
}

void QOwnerGiftItemWidget::SlotFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        const int code = reply->property(kCodeProperty).toInt();
        const QString url = reply->property(kUrlProperty).toString();
        const QByteArray bytes = reply->readAll();
        // The picture goes into the cache in any case; the row shows it only
        // while it still wants it.
        if (code == UserLogo) {
            const QString path = tessiva::roomPictureCachePath(tessiva::UserLogoImgDir, url);
            if (tessiva::writePicture(path, bytes) && url == m_userLogo)
                showUserLogo(path);
        } else if (code == RichLevel) {
            const QString path = tessiva::roomPictureCachePath(tessiva::RichLevelImgDir, url);
            if (tessiva::writePicture(path, bytes) && url == richLevelUrl(m_richLevel))
                showRichLevel(path);
        }
    }
    reply->close();
    startNextDownload();
}

void QOwnerGiftItemWidget::showUserLogo(const QString &path)
{
    label_user_logo->setImage(path, 1);
    m_shownUserLogo = path;
}

void QOwnerGiftItemWidget::showRichLevel(const QString &path)
{
    // The label lets go of the movie before it is deleted, so it never holds a deleted movie.
    label_user_level->setMovie(nullptr);
    label_user_level->clear();
    delete m_movie;
    m_movie = nullptr;
    m_shownRichLevel = path;
    if (path.isEmpty())
        return;
    // The movie is parented to the label but deleted here on the next change.
    m_movie = new QMovie(path, QByteArray(), label_user_level);
    label_user_level->setMovie(m_movie);
    m_movie->start();
}
