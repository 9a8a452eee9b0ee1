// Writes the HTML page of a document from its written XML report, as
// `qif-validate --html` will: the test suite's and the benchmark's way to
// build pages until the option is wired in.
//   html_report_page DOCUMENT REPORT.xml PAGE.html [SHOWN-NAME]
#include <iostream>
#include <string>

#include "html_report.h"

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: html_report_page DOCUMENT REPORT.xml PAGE.html [SHOWN-NAME]\n";
        return 2;
    }
    qifvalidate::HtmlReportInput input;
    input.documentPath = argv[1];
    if (argc == 5) input.documentName = argv[4];
    std::string error;
    if (!qifvalidate::ReadHtmlReportItems(argv[2], input, error)) {
        std::cerr << "html_report_page: " << error << '\n';
        return 2;
    }
    if (!qifvalidate::WriteHtmlReport(input, argv[3], error)) {
        std::cerr << "html_report_page: " << error << '\n';
        return 2;
    }
    return 0;
}
