#pragma once

class QWebEngineView;

namespace tessiva {

// Gives a new view its page on the program's web profile before anything
// asks the view for a page, so that no page of the engine's default profile
// is ever made for it. Called once, right after the form is built.
void attachWebPage(QWebEngineView *view);

// Prepares a page's web view before a load (QLoadAllUrlClass::initWebView)
// and gives it the window's dark ground, so that a page still loading does
// not flash white inside the main window.
void prepareWebPage(QWebEngineView *view);

} // namespace tessiva
