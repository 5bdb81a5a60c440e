#pragma once

#include <QByteArray>

namespace devserver {

class HttpServer;

// The maker's help page on the maker-web origin: how to sign in, sign in to
// the platform and bind the live room. The help-page setting points here.
constexpr char kHelpPagePath[] = "/rodivod/public/index.php/robot/login/shuoming";
// The maker's download page (opened in the desktop's browser, not served
// here). The download-page setting points here.
constexpr char kDownloadPagePath[] = "/download";
// The browser extension that the tools page offers for download, on the same
// origin. The extension-address setting points here.
constexpr char kExtensionPath[] = "/download/korvane_cpu_helper.crx";

// The bytes served at kExtensionPath.
QByteArray extensionFile();

// Installs the help page and the extension download.
void installHelpPage(HttpServer *web);

} // namespace devserver
