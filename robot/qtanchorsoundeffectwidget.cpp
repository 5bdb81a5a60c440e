/*
 * Runs the anchor's sound-effect board. A web page in webEngineView draws the board, and this
 * widget keeps its favourite, custom and hot-key lists, plays the sounds and caches them. Page
 * text arrives through the TInteractObj bridge at handlePageMessage. The ready text gets the
 * catalogue and the three lists; any other text is a JSON action routed to the list, play or
 * hot-key methods, and each change is sent back through sendToPage. Playing a sound also downloads
 * it, and SlotDownLoadFinished stores the bytes at the path cachePathOf derives. Hot keys are
 * registered by numeric id after a delay, and a pressed id is mapped back to its src and played.
 */
#include "qtanchorsoundeffectwidget.h"
#include "qjsonassist.h"
#include "qtassisthelperclass.h"

#include "hotkeys.h"
#include "playbacknotice.h"
#include "qloadallurlclass.h"
#include "qmiddledataclass.h"
#include "replybounds.h"
#include "settings.h"
#include "soundcatalogue.h"
#include "soundplayer.h"
#include "tinteractobj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>

const QString QtAnchorSoundEffectWidget::kReadyText = QStringLiteral("1234567890");
const QString QtAnchorSoundEffectWidget::kStopPlaySrc = QStringLiteral("stop_play_audio");
const QString QtAnchorSoundEffectWidget::kPlaybackFailedText
        = QStringLiteral("音效无法播放：没有可用的音频设备或音频服务");

namespace {

// One-line JSON: the form taken by the three list messages sent to the page.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Key codes go out as plain JSON numbers, in their stored order.
QJsonArray intArray(const QList<int> &values)
{
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

// Entries that are not numbers read as 0, since QJsonValue::toInt falls back to 0.
QList<int> intList(const QJsonArray &array)
{
    QList<int> values;
    for (const QJsonValue &v : array)
        values.append(v.toInt());
    return values;
}

// The catalogue as one line with "%1" for the sound base: the page receives it
// inside a quoted script string.
QString soundListTemplate()
{
    // The text is built by hand so the tab separators and the order of categories and files follow
    // soundCatalogue. For example, a category "fun" with files "a" and "b" adds
    // "fun":\t["%1/fun/a.mp3", "%1/fun/b.mp3"].
    QString text = QStringLiteral("{\"action\":\t\"sound_list\",\t\"data\":\t{");
    bool firstCategory = true;
    for (const tessiva::SoundCategory &category : tessiva::soundCatalogue()) {
        // The separator goes only between categories, never before the first.
        if (!firstCategory)
            text += QStringLiteral(",\t");
        firstCategory = false;
        text += QLatin1Char('"') + category.name + QStringLiteral("\":\t[");
        bool firstFile = true;
        for (const QString &file : category.files) {
            if (!firstFile)
                text += QStringLiteral(", ");
            firstFile = false;
            text += QStringLiteral("\"%1/") + category.name + QLatin1Char('/') + file
                    + QStringLiteral(".mp3\"");
        }
        text += QLatin1Char(']');
    }
    text += QStringLiteral("}}");
    return text;
}

} // namespace

QtAnchorSoundEffectWidget::QtAnchorSoundEffectWidget(QWidget *parent) : QWidget(parent)
{
    // setupUi creates webEngineView and horizontalSlider, which the steps below use.
    setupUi(this);
    // The strip under the page shares the page's dark background.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#QtAnchorSoundEffectWidget { background: #1b1f2e; }"));
    // The HotKeys backend is shared. Ids that this board never registered are filtered out in
    // SlotHotKeyActivated.
    m_hotKeysBackend = tessiva::HotKeys::instance();
    connect(m_hotKeysBackend, &tessiva::HotKeys::activated, this,
            &QtAnchorSoundEffectWidget::SlotHotKeyActivated);

    m_middle = QMiddleDataClass::getInstance();
    m_loader = QLoadAllUrlClass::getInstance();
    // The cache folders, with their parents: a fresh profile has none.
    for (const QString &folder : QtAssistHelperClass::soundFolders())
        QDir().mkpath(soundCacheDir() + QLatin1Char('/') + folder);

    // The view is prepared before the page load at the end of the constructor.
    m_loader->initWebView(webEngineView);
    m_network = new QNetworkAccessManager(this);

    m_player = tessiva::SoundPlayer::create(this);
    // The volume is set here as well as through the slider. If the slider already stands at
    // kStartVolume, setValue emits no valueChanged and the player would keep its own default.
    m_player->setVolume(kStartVolume);
    m_playbackNotice = new tessiva::PlaybackNotice(this);
    // Failure reports name no sound. onPlaybackFailed takes the src from m_playingSrc.
    connect(m_player, &tessiva::SoundPlayer::failed, this,
            &QtAnchorSoundEffectWidget::onPlaybackFailed);

    m_bridge = new TInteractObj(this);
    m_channel = new QWebChannel(this);
    // The page reaches the bridge under the name "context". Registration and setWebChannel both
    // come before loadUrl.
    m_channel->registerObject(QStringLiteral("context"), m_bridge);
    webEngineView->page()->setWebChannel(m_channel);
    connect(m_bridge, &TInteractObj::SigReceivedMessFromJS, this,
            [this](const QString &text) { handlePageMessage(text); });

    // Each start() restarts the wait, so ready messages or settings loads that come close together
    // give one registration pass. The slot stops the timer, which makes each pass one-shot.
    m_hotKeyTimer = new QTimer(this);
    connect(m_hotKeyTimer, &QTimer::timeout, this,
            &QtAnchorSoundEffectWidget::SlotHotKeyTimerEvent);

    connect(horizontalSlider, &QSlider::valueChanged, this,
            &QtAnchorSoundEffectWidget::SlotVolumeValueChanged);
    horizontalSlider->setValue(kStartVolume);

    // The page is loaded last, after the bridge, player and slider are wired.
    m_loader->loadUrl(webEngineView, QLoadAllUrlClass::SoundBoardPage);
}

QtAnchorSoundEffectWidget::~QtAnchorSoundEffectWidget()
{
    // Every id is unregistered so the backend keeps no registrations for a destroyed widget.
    releaseAllHotKeys();
}

QString QtAnchorSoundEffectWidget::soundBase()
{
    return tessiva::Settings::soundServer() + QStringLiteral("/audio");
}

QString QtAnchorSoundEffectWidget::soundCacheDir()
{
    return QtAssistHelperClass::soundDir();
}

// ---- settings ----------------------------------------------------------

QString QtAnchorSoundEffectWidget::getConfig() const
{
    QJsonArray common;
    for (const QString &src : m_commonSounds)
        common.append(src);
    QJsonArray custom;
    // Custom sounds are saved as {original_name, src} pairs and hot keys as {key_src, key_list}.
    // Pairs with an empty src or name are left out, as customListMessage does.
    for (auto it = m_customSounds.cbegin(); it != m_customSounds.cend(); ++it) {
        if (it.key().isEmpty() || it.value().isEmpty())
            continue;
        custom.append(QJsonObject{{QStringLiteral("original_name"), it.value()},
                                  {QStringLiteral("src"), it.key()}});
    }
    QJsonArray hotKey;
    for (auto it = m_hotKeys.cbegin(); it != m_hotKeys.cend(); ++it)
        hotKey.append(QJsonObject{{QStringLiteral("key_src"), it.key()},
                                  {QStringLiteral("key_list"), intArray(it.value())}});
    const QJsonObject section{{QStringLiteral("common"), common},
                              {QStringLiteral("custom"), custom},
                              {QStringLiteral("hot_key"), hotKey}};
    // The section is written as indented JSON, unlike the compact page messages.
    return QString::fromUtf8(QJsonDocument(section).toJson());
}

void QtAnchorSoundEffectWidget::setConfig(const QString &text)
{
    // A damaged section changes nothing: the lists would otherwise be lost,
    // here and on the server at the next save.
    QJsonObject section;
    if (!QJsonAssist::objectOf(text, section))
        return;

    // Registrations belong to the lists being replaced.
    releaseAllHotKeys();
    m_commonSounds.clear();
    m_customSounds.clear();
    // A key missing from the section leaves its list empty: value() yields an undefined value
    // whose toArray() is empty.
    m_hotKeys.clear();

    for (const QJsonValue &v : section.value(QStringLiteral("common")).toArray())
        m_commonSounds.append(v.toString());
    for (const QJsonValue &v : section.value(QStringLiteral("custom")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QString src = entry.value(QStringLiteral("src")).toString();
        const QString name = entry.value(QStringLiteral("original_name")).toString();
        // Entries without both fields are dropped. For a src given twice, the later name wins,
        // since QMap::insert replaces.
        if (!src.isEmpty() && !name.isEmpty())
            m_customSounds.insert(src, name);
    }
    for (const QJsonValue &v : section.value(QStringLiteral("hot_key")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QString src = entry.value(QStringLiteral("key_src")).toString();
        const QJsonArray keys = entry.value(QStringLiteral("key_list")).toArray();
        // A combination that keysToHotKey cannot turn into a registration is still stored. It is
        // only skipped when registering.
        if (!src.isEmpty() && !keys.isEmpty())
            m_hotKeys.insert(src, intList(keys));
    }

    // The page shows the loaded lists at once, and the loaded keys work
    // without waiting for the page's next ready message, which may never
    // come: settings often arrive after the page is ready.
    sendAnchorLists();
    m_hotKeyTimer->start(kHotKeyDelayMs);
}

// ---- page messages -----------------------------------------------------

void QtAnchorSoundEffectWidget::sendToPage(const QString &text)
{
    // The signal carries exactly the text that is handed to the page, and it is emitted before the
    // text is sent.
    emit messageSentToPage(text);
    TInteractObj::sendMessageToJS(webEngineView->page(), text);
}

void QtAnchorSoundEffectWidget::handlePageMessage(const QString &text)
{
    if (text.isEmpty())
        return;
    // The ready text triggers a full refresh: the catalogue first, then the three lists, then a
    // new registration pass after kHotKeyDelayMs.
    if (text == kReadyText) {
        sendToPage(soundListMessage());
        sendAnchorLists();
        m_hotKeyTimer->start(kHotKeyDelayMs);
        return;
    }
    // Any other text is treated as a JSON action.
    handlePageAction(text);
}

void QtAnchorSoundEffectWidget::sendAnchorLists()
{
    sendToPage(commonListMessage());
    sendToPage(hotKeyListMessage());
    sendToPage(customListMessage());
}

void QtAnchorSoundEffectWidget::handlePageAction(const QString &text)
{
    QJsonObject message;
    // Text that is not a JSON object is ignored, as is an object without "action". Unknown actions
    // match no branch below and do nothing.
    if (!QJsonAssist::objectOf(text, message))
        return;
    if (!message.contains(QStringLiteral("action")))
        return;
    const QString action = message.value(QStringLiteral("action")).toString();
    const QJsonValue dataValue = message.value(QStringLiteral("data"));
    // data is read both ways. Actions that name one src use the string; set_key and add_custom use
    // the object. The other reading is empty: toString() of an object gives "".
    const QString data = dataValue.toString();
    const QJsonObject dataObject = dataValue.toObject();

    if (action == QLatin1String("add_common")) {
        addCommonSound(data);
    } else if (action == QLatin1String("remove_common")) {
        removeCommonSound(data);
    } else if (action == QLatin1String("play_sound")) {
        playSound(data);
    } else if (action == QLatin1String("set_key")) {
        setHotKey(dataObject.value(QStringLiteral("src")).toString(),
                  intList(dataObject.value(QStringLiteral("key")).toArray()));
    } else if (action == QLatin1String("remove_key")) {
        removeHotKey(data);
        // removeHotKey sends nothing itself, so the page gets the new list here. setHotKey sends
        // its own.
        sendToPage(hotKeyListMessage());
    } else if (action == QLatin1String("add_custom")) {
        addCustomSound(dataObject.value(QStringLiteral("src")).toString(),
                       dataObject.value(QStringLiteral("original_name")).toString());
    } else if (action == QLatin1String("remove_custom")) {
        removeCustomSound(data);
    } else if (action == QLatin1String("stop_play")) {
        // The marker makes playSound stop the current sound and return.
        playSound(kStopPlaySrc);
    }
}

void QtAnchorSoundEffectWidget::addCommonSound(const QString &src)
{
    // A src that is already present is appended again. removeCommonSound takes out one occurrence
    // per call, the first.
    m_commonSounds.append(src);
    sendToPage(commonListMessage());
}

void QtAnchorSoundEffectWidget::removeCommonSound(const QString &src)
{
    m_commonSounds.removeOne(src);
    sendToPage(commonListMessage());
}

void QtAnchorSoundEffectWidget::addCustomSound(const QString &src, const QString &name)
{
    if (src.isEmpty() || name.isEmpty() || m_customSounds.contains(src) || !isServerSound(src))
        return;
    m_customSounds.insert(src, name);
    sendToPage(customListMessage());
}

void QtAnchorSoundEffectWidget::removeCustomSound(const QString &src)
{
    // Only the anchor's own custom sounds are deleted on the server: the page
    // must not have any other file removed. An entry of older settings that
    // is no sound of the sound server only leaves the list.
    if (!m_customSounds.contains(src))
        return;
    if (isServerSound(src))
        m_middle->del_oss_object_file(src);
    m_customSounds.remove(src);
    sendToPage(customListMessage());
}

QString QtAnchorSoundEffectWidget::soundListMessage() const
{
    // The template is built once. "%1" is replaced on every call, so a changed sound-server
    // setting shows at the next ready message.
    static const QString text = soundListTemplate();
    QString message = text;
    return message.replace(QStringLiteral("%1"), soundBase());
}

QString QtAnchorSoundEffectWidget::commonListMessage() const
{
    QJsonArray list;
    for (const QString &src : m_commonSounds)
        list.append(src);
    return compact({{QStringLiteral("action"), QStringLiteral("common_list")},
                    {QStringLiteral("data"), list}});
}

QString QtAnchorSoundEffectWidget::customListMessage() const
{
    QJsonArray list;
    for (auto it = m_customSounds.cbegin(); it != m_customSounds.cend(); ++it) {
        if (it.key().isEmpty() || it.value().isEmpty())
            continue;
        list.append(QJsonObject{{QStringLiteral("original_name"), it.value()},
                                {QStringLiteral("src"), it.key()}});
    }
    return compact({{QStringLiteral("action"), QStringLiteral("custom_list")},
                    {QStringLiteral("data"), list}});
}

QString QtAnchorSoundEffectWidget::hotKeyListMessage() const
{
    QJsonArray list;
    for (auto it = m_hotKeys.cbegin(); it != m_hotKeys.cend(); ++it)
        list.append(QJsonObject{{QStringLiteral("key"), intArray(it.value())},
                                {QStringLiteral("src"), it.key()}});
    return compact({{QStringLiteral("action"), QStringLiteral("hot_key_list")},
                    {QStringLiteral("data"), list}});
}

// ---- playing and caching -----------------------------------------------

void QtAnchorSoundEffectWidget::playSound(const QString &src)
{
    // The stop comes first, so any call, even one whose src is refused, silences the current
    // sound.
    m_player->stop();
    if (src == kStopPlaySrc || !isServerSound(src))
        return;
    // TolerantMode is the same parsing isServerSound used, so the URL that plays is the one that
    // was checked.
    const QUrl url(src, QUrl::TolerantMode);
    // The player holds only the sound it plays now.
    m_playbackNotice->hide();
    // m_playingSrc is read only by onPlaybackFailed for its log line.
    m_playingSrc = src;
    m_player->play(url);
    // Each play also fetches the file, separately from the player. SlotDownLoadFinished writes it
    // only if the cache has no copy yet.
    QNetworkReply *reply = TESSIVA_BOUNDED_GET(m_network, QNetworkRequest(url),
                                               tessiva::ReplyKind::Sound,
                                               "QtAnchorSoundEffectWidget::playSound");
    connect(reply, &QNetworkReply::finished, this,
            &QtAnchorSoundEffectWidget::SlotDownLoadFinished);
}

void QtAnchorSoundEffectWidget::onPlaybackFailed(const QString &reason)
{
    // Without a word the board would look as if it played.
    m_middle->writeLogData(
            QStringLiteral("sound board: cannot play %1: %2").arg(m_playingSrc, reason), 0);
    // The notice is hidden again at the next playSound that gets past the checks.
    m_playbackNotice->showText(kPlaybackFailedText);
}

QString QtAnchorSoundEffectWidget::cachePathOf(const QUrl &url)
{
    // Only sounds of the sound server, below its base path.
    const QUrl base(soundBase());
    // Scheme, host and port must all equal the base's, and the URL must carry no user info. A port
    // that neither URL gives compares as -1 on both sides.
    if (url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port()
        || !url.userInfo().isEmpty())
        return QString();
    const QString prefix = base.path(QUrl::FullyDecoded) + QLatin1Char('/');
    const QString fullPath = url.path(QUrl::FullyDecoded);
    // With base path "/audio", the prefix is "/audio/". A path of "/audio/fun/a.mp3" gives the
    // relative "fun/a.mp3", and "/audiox/a.mp3" is refused.
    if (!fullPath.startsWith(prefix))
        return QString();
    const QString relative = fullPath.mid(prefix.size());
    // Refused relatives: an empty one, a leading slash, a backslash, a colon, a NUL, or any ".."
    // segment.
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/'))
        || relative.contains(QLatin1Char('\\')) || relative.contains(QLatin1Char(':'))
        || relative.contains(QChar(0))
        || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QString();
    const QString cacheDir = QDir::cleanPath(soundCacheDir());
    const QString path = QDir::cleanPath(cacheDir + QLatin1Char('/') + relative);
    // Both sides are cleaned, so the prefix test compares normalised paths. A relative ending in
    // "/" names a folder, not a file. Example: "fun/a.mp3" becomes "<cache>/fun/a.mp3".
    if (!path.startsWith(cacheDir + QLatin1Char('/')) || relative.endsWith(QLatin1Char('/')))
        return QString();
    return path;
}

bool QtAnchorSoundEffectWidget::isServerSound(const QString &src)
{
    // The server deletes a custom sound by the text after the src's last
    // slash: with a query or a fragment, that could name another file.
    if (src.contains(QLatin1Char('?')) || src.contains(QLatin1Char('#')))
        return false;
    const QUrl url(src, QUrl::TolerantMode);
    // The src must parse as a URL and have a place in the cache.
    return url.isValid() && !cachePathOf(url).isEmpty();
}

void QtAnchorSoundEffectWidget::SlotDownLoadFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // The reply is released whatever the outcome, including a failed download.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return;
    // The reply's own URL is checked again, so bytes are written only under the cache folder.
    const QString path = cachePathOf(reply->url());
    if (path.isEmpty())
        return;
    saveSoundFile(path, reply->readAll());
}

bool QtAnchorSoundEffectWidget::saveSoundFile(const QString &path, const QByteArray &bytes)
{
    // The first copy wins and an existing file is never overwritten. The method also returns false
    // when the file cannot be opened.
    if (QFileInfo::exists(path))
        return false;
    // The folder is created here because the constructor makes only the top-level sound folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    file.flush();
    file.close();
    return true;
}

void QtAnchorSoundEffectWidget::SlotVolumeValueChanged(int value)
{
    // The slider value goes to the player unchanged.
    m_player->setVolume(value);
}

// ---- hot keys ----------------------------------------------------------

int QtAnchorSoundEffectWidget::modifierOfKey(int code)
{
    // Codes 0x10, 0x11 and 0x12 map to Shift, Control and Alt. Any other code gives -1, and
    // registerHotKey then skips the combination.
    switch (code) {
    case 0x10:
        return tessiva::HotKeys::Shift;
    case 0x11:
        return tessiva::HotKeys::Control;
    case 0x12:
        return tessiva::HotKeys::Alt;
    default:
        return -1;
    }
}

void QtAnchorSoundEffectWidget::keysToHotKey(const QList<int> &keys, int &modifiers, int &key)
{
    // Examples: [65] gives modifiers 0 and key 65; [0x11, 65] gives Control and 65; [0x11, 0x10,
    // 65] gives Control|Shift and 65. Other sizes leave both outputs as the caller set them.
    switch (keys.size()) {
    case 1:
        modifiers = 0;
        key = keys.at(0);
        break;
    case 2:
        modifiers = modifierOfKey(keys.at(0));
        key = keys.at(1);
        break;
    case 3: {
        const int first = modifierOfKey(keys.at(0));
        const int second = modifierOfKey(keys.at(1));
        modifiers = (first < 0 || second < 0) ? -1 : (first | second);
        key = keys.at(2);
        break;
    }
    default:
        break;
    }
}

WId QtAnchorSoundEffectWidget::hotKeyWindow()
{
    // The window the board had when it first registered; every id of the
    // board is held and released under it.
    if (!m_hotKeyWindow)
        m_hotKeyWindow = effectiveWinId();
    return m_hotKeyWindow;
}

void QtAnchorSoundEffectWidget::registerHotKey(const QString &src, const QList<int> &keys)
{
    int modifiers = -1;
    int key = -1;
    keysToHotKey(keys, modifiers, key);
    if (modifiers == -1 || key == -1)
        return;
    // Ids grow by one per registration and are never reused; the first one is 45032.
    ++m_nextHotKeyId;
    m_hotKeysBackend->registerHotKey(hotKeyWindow(), m_nextHotKeyId, modifiers, key);
    m_hotKeyIds.insert(m_nextHotKeyId, src);
}

void QtAnchorSoundEffectWidget::removeHotKey(const QString &src)
{
    if (!m_hotKeys.contains(src))
        return;
    // Only the first id found for src is unregistered and erased.
    for (auto it = m_hotKeyIds.begin(); it != m_hotKeyIds.end(); ++it) {
        if (it.value() == src) {
            m_hotKeysBackend->unregisterHotKey(hotKeyWindow(), it.key());
            m_hotKeyIds.erase(it);
            break;
        }
    }
    // The src also leaves the stored lists, so getConfig no longer saves it.
    m_hotKeys.remove(src);
}

void QtAnchorSoundEffectWidget::setHotKey(const QString &src, const QList<int> &keys)
{
    // The old registration is released before the new one. The keys are stored even when
    // registerHotKey refuses them.
    removeHotKey(src);
    registerHotKey(src, keys);
    m_hotKeys.insert(src, keys);
    sendToPage(hotKeyListMessage());
}

void QtAnchorSoundEffectWidget::releaseAllHotKeys()
{
    // Every id is released under the window it was registered with, from hotKeyWindow().
    for (auto it = m_hotKeyIds.cbegin(); it != m_hotKeyIds.cend(); ++it)
        m_hotKeysBackend->unregisterHotKey(hotKeyWindow(), it.key());
    m_hotKeyIds.clear();
}

void QtAnchorSoundEffectWidget::SlotHotKeyTimerEvent()
{
    m_hotKeyTimer->stop();
    // A repeated ready message registers afresh: the earlier ids go first.
    releaseAllHotKeys();
    // Each stored combination is registered again under a fresh id.
    for (auto it = m_hotKeys.cbegin(); it != m_hotKeys.cend(); ++it)
        registerHotKey(it.key(), it.value());
}

void QtAnchorSoundEffectWidget::SlotHotKeyActivated(int id)
{
    // Ids from other owners of the shared backend are ignored.
    if (!m_hotKeyIds.contains(id))
        return;
    const QString src = m_hotKeyIds.value(id);
    if (!src.isEmpty())
        playSound(src);
}
