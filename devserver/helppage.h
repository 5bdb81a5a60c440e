#pragma once

namespace devserver {

class HttpServer;

// The maker's help page on the maker-web origin: how to sign in, sign in to
// the platform and bind the live room. The help-page setting points here.
constexpr char kHelpPagePath[] = "/rodivod/public/index.php/robot/login/shuoming";

void installHelpPage(HttpServer *web);

} // namespace devserver
