// The page's styles and scripts, inlined at build time from web/ (the 3D
// view bundled with three.js by web/build.mjs).
#ifndef QIF_VALIDATE_HTML_WEB_ASSETS_H
#define QIF_VALIDATE_HTML_WEB_ASSETS_H

#include <string_view>

namespace qifvalidate::html {

std::string_view PageCss();
std::string_view PageScript();
// Empty when the build had no web/node_modules (scripts/setup-web.sh not
// run): the page then says that its 3D view was not built in.
std::string_view ViewerScript();

}  // namespace qifvalidate::html

#endif
