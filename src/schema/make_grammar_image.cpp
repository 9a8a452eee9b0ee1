// Build-time tool: compiles the QIF schema set under QIF_DIR and writes its
// grammar image to OUTPUT (see grammar_image.h).
//
//   orvel_grammar_image QIF_DIR OUTPUT
//   orvel_grammar_image --check QIF_DIR
//
// The image is written to a temporary file beside OUTPUT and renamed over
// it, so an interrupted build never leaves a partial image. Exit status 1
// (and no image) when the set does not compile without a diagnostic.
//
// --check loads the image under QIF_DIR as the library does and prints
// what came of it; exit status 0 only when it loaded. A package made on
// another machine (the Windows zip, made under Wine) is checked so.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include <xercesc/util/PlatformUtils.hpp>

#include "schema/grammar_image.h"

namespace {

int CheckImage(const std::string& qifDir)
{
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
        std::cerr << "orvel_grammar_image: the XML library did not start\n";
        return 1;
    }
    QIFValidation::GrammarImageStatus status;
    {
        const QIFValidation::LoadedGrammarImage image = QIFValidation::LoadGrammarImage(qifDir);
        status = image.status;
    }
    xercesc::XMLPlatformUtils::Terminate();
    std::cout << QIFValidation::GrammarImagePath(qifDir) << ": " << QIFValidation::Describe(status) << "\n";
    return status == QIFValidation::GrammarImageStatus::Loaded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--check") return CheckImage(argv[2]);
    if (argc != 3) {
        std::cerr << "usage: orvel_grammar_image QIF_DIR OUTPUT\n"
                     "       orvel_grammar_image --check QIF_DIR\n";
        return 2;
    }
    const std::string qifDir = argv[1];
    const std::filesystem::path output = argv[2];
    std::string error;
    std::string image;
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
        std::cerr << "orvel_grammar_image: the XML library did not start\n";
        return 1;
    }
    image = QIFValidation::MakeGrammarImage(qifDir, error);
    xercesc::XMLPlatformUtils::Terminate();
    if (image.empty()) {
        std::cerr << "orvel_grammar_image: no image for " << qifDir << ": " << error << "\n";
        return 1;
    }
    const std::filesystem::path temporary = output.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::cerr << "orvel_grammar_image: cannot write " << temporary.string() << "\n";
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return 1;
        }
    }
    std::error_code failed;
    std::filesystem::rename(temporary, output, failed);
    if (failed) {
        std::cerr << "orvel_grammar_image: cannot rename to " << output.string() << ": " << failed.message()
                  << "\n";
        std::filesystem::remove(temporary, failed);
        return 1;
    }
    return 0;
}
