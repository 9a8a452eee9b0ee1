// Constructs a validator from the installed package. With the four paths as
// arguments it also runs one validation and reports whether the report was
// written; without them it only proves that the package links and loads.
#include <cstdio>

#include <QIFValidator.h>

int main(int argc, char** argv)
{
    if (argc == 5) {
        QIFValidation::QIFValidator validator(argv[1], argv[2], argv[3], argv[4]);
        const bool written = validator.Validate();
        std::fflush(stdout);
        std::fprintf(stderr, "consumer: %s\n", written ? "report written" : "no report");
        return written ? 0 : 1;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: consumer [INPUT REPORT TOOLS_DIR QIF_DIR]\n");
        return 2;
    }
    QIFValidation::QIFValidator validator("in.qif", "report.xml", "/usr", ".");
    return 0;
}
