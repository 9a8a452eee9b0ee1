// How much of a report one page holds.
#ifndef QIF_VALIDATE_HTML_REPORT_LIMITS_H
#define QIF_VALIDATE_HTML_REPORT_LIMITS_H

#include <cstddef>

namespace qifvalidate::html {

// Rows in the table. The schema stage stops at 10,000 warnings and errors;
// the rest is room for findings. Items past it are counted in the header
// and named as left out.
constexpr std::size_t kMaxPageItems = 20000;
// Rows written as markup; the page's script draws every row from the
// page's data. These paint before the scripts have run, and are what a
// browser without scripts shows.
constexpr std::size_t kRowsInMarkup = 100;
// A message or node path is cut here: findings are one line of text.
constexpr std::size_t kMaxItemTextBytes = 2000;
// Lines of the document shown before and after an item's line.
constexpr std::size_t kContextLines = 2;

}  // namespace qifvalidate::html

#endif
