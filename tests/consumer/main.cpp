// Constructs a validator from the installed package. With the document, the
// report and the tools folder as arguments it also runs one validation,
// with the resources folder the package names, and reports whether the
// report was written; without them it only proves that the package links
// and loads.
#include <cstdio>

#include <QIFValidator.h>

int main(int argc, char** argv)
{
    if (argc == 4) {
        QIFValidation::QIFValidator validator(argv[1], argv[2], argv[3], ORVEL_QIF_RESOURCES_DIR);
        const bool written = validator.Validate();
        std::fflush(stdout);
        std::fprintf(stderr, "consumer: %s\n", written ? "report written" : "no report");
        return written ? 0 : 1;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: consumer [INPUT REPORT TOOLS_DIR]\n");
        return 2;
    }
    QIFValidation::QIFValidator validator("in.qif", "report.xml", "/usr", ".");
    return 0;
}
