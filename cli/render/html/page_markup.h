// The HTML of the page: header, 3D view section, table; the styles, scripts
// and data inline.
#ifndef QIF_VALIDATE_HTML_PAGE_MARKUP_H
#define QIF_VALIDATE_HTML_PAGE_MARKUP_H

#include <string>

#include "document_scan.h"
#include "html_report.h"
#include "model_arrays.h"

namespace qifvalidate::html {

struct PageParts {
    const HtmlReportInput& input;
    const DocumentScan& scan;
    const ModelArrays& arrays;
    std::size_t itemsLeftOut = 0;  // report items past kMaxPageItems
};

std::string PageMarkup(const PageParts& parts);

}  // namespace qifvalidate::html

#endif
