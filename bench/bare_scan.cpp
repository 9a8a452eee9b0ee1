// The XML library's scanner alone on one document: namespaces on, no
// validation, no grammar, a handler that only counts elements. The floor
// the schema stage is measured against (bench/perf_targets.sh).
//
//   build/bench/bare_scan DOCUMENT
#include <iostream>

#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace {

class Counter : public DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const Attributes&) override
    {
        ++elements;
    }
    unsigned long long elements = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: bare_scan DOCUMENT\n";
        return 2;
    }
    XMLPlatformUtils::Initialize();
    unsigned long long elements = 0;
    {
        SAX2XMLReaderImpl reader;
        reader.setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        reader.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        Counter counter;
        reader.setContentHandler(&counter);
        reader.setErrorHandler(&counter);
        reader.parse(argv[1]);
        elements = counter.elements;
    }
    std::cout << elements << " elements\n";
    return 0;
}
