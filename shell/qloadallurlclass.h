#pragma once

#include <QObject>
#include <QString>

class QWebEngineProfile;
class QWebEngineView;

// The page loader: maps a page number to the page's address, prepares web
// views and loads pages into them. One process-wide object, never freed.
//
// Page numbers: 0 contact, 1 idiom game, 2 history (through loadHistoryUrl),
// 3 real-time data, 4 PK list, 5 sound board (local files under
// "<configuration location>/live_control/"), 6 the maker's instructions page
// (the help-page setting). Any other number has no page.
class QLoadAllUrlClass : public QObject
{
    Q_OBJECT
public:
    enum Page {
        ContactPage = 0,
        IdiomGamePage = 1,
        HistoryPage = 2,
        RealTimePage = 3,
        PkListPage = 4,
        SoundBoardPage = 5,
        InstructionsPage = 6,
    };

    static QLoadAllUrlClass *getInstance();

    // The page's address, built on every call: a local path for 0 to 5, the
    // instructions page's web address for 6, "" for any other number.
    QString getUrl(const int &page) const;

    // Prepares a view before its first page: no context menu, the view's page
    // on the program's web profile, whose visited links and cookies are
    // cleared. Clearing affects every view of the program. The profile's HTTP
    // cache is kept in memory only, so no page is ever served from a cache
    // an earlier run of the program left behind.
    void initWebView(QWebEngineView *view);

    // Loads the page into the view; a number without a page leaves the view
    // as it was.
    void loadUrl(QWebEngineView *view, const int &page);

    // Loads the history page with the query "roomid=<room id>" (the room id
    // percent-encoded, so that it stays one value).
    void loadHistoryUrl(QWebEngineView *view, const QString &roomId);

    // The web profile of every embedded page of the program: one cookie
    // store, HTTP cache and list of visited links. Its stored data is kept
    // under "<configuration location>/webengine" (never the user's home
    // defaults); the HTTP cache lives in memory and ends with the process.
    // Created on first use with the configuration location of that moment;
    // it lives as long as the application object.
    static QWebEngineProfile *webProfile();

private:
    QLoadAllUrlClass();
};
