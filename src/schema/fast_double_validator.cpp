#include "schema/fast_double_validator.h"

#include <atomic>
#include <memory>

#include <xercesc/validators/datatype/DatatypeValidatorFactory.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

using namespace xercesc;

namespace QIFValidation {
namespace {

bool IsDigit(XMLCh c) { return c >= u'0' && c <= u'9'; }

// Digits from `text`; returns the first character after them.
const XMLCh* SkipDigits(const XMLCh* text)
{
    while (IsDigit(*text)) ++text;
    return text;
}

bool Equals(const XMLCh* text, const char16_t* word)
{
    while (*word && *text == *word) {
        ++text;
        ++word;
    }
    return *word == 0 && *text == 0;
}

// Set once, under the library start's lock, before any parse can run.
DatatypeValidator* g_libraryDouble = nullptr;
std::atomic<bool> g_fastDoubles{true};

}  // namespace

bool PlainDoubleLexicalForm(const XMLCh* text)
{
    if (!text) return false;
    if (*text == u'I' || *text == u'N' || (text[0] == u'-' && text[1] == u'I'))
        return Equals(text, u"INF") || Equals(text, u"-INF") || Equals(text, u"NaN");
    if (*text == u'+' || *text == u'-') ++text;
    const XMLCh* integerEnd = SkipDigits(text);
    bool digits = integerEnd != text;
    text = integerEnd;
    if (*text == u'.') {
        const XMLCh* fractionEnd = SkipDigits(text + 1);
        digits = digits || fractionEnd != text + 1;
        text = fractionEnd;
    }
    if (!digits) return false;
    if (*text == u'e' || *text == u'E') {
        ++text;
        if (*text == u'+' || *text == u'-') ++text;
        const XMLCh* exponentEnd = SkipDigits(text);
        if (exponentEnd == text) return false;
        text = exponentEnd;
    }
    return *text == 0;
}

FastDoubleValidator::FastDoubleValidator(MemoryManager* memory) : DoubleDatatypeValidator(memory)
{
    setTypeName(SchemaSymbols::fgDT_DOUBLE, SchemaSymbols::fgURI_SCHEMAFORSCHEMA);
}

void FastDoubleValidator::validate(const XMLCh* content, ValidationContext* context, MemoryManager* memory)
{
    if (g_fastDoubles.load(std::memory_order_relaxed) && PlainDoubleLexicalForm(content)) return;
    // The library's own validator where it was replaced (the very object
    // grammars made without the install use), else the same check here.
    if (g_libraryDouble)
        g_libraryDouble->validate(content, context, memory);
    else
        DoubleDatatypeValidator::validate(content, context, memory);
}

bool InstallFastDoubleValidator()
{
    RefHashTableOf<DatatypeValidator>* builtIn = DatatypeValidatorFactory::getBuiltInRegistry();
    if (!builtIn) return false;
    DatatypeValidator* library = builtIn->get(SchemaSymbols::fgDT_DOUBLE);
    if (!library || library->getType() != DatatypeValidator::Double || g_libraryDouble) return false;
    auto fast = std::make_unique<FastDoubleValidator>(XMLPlatformUtils::fgMemoryManager);
    // Taken out first: putting over the entry would delete the library's
    // validator, which stays alive for the rest of the process. Should the
    // put fail for want of memory, the registry has no double type and the
    // start fails (see StartXerces), rather than running with half of it.
    g_libraryDouble = builtIn->orphanKey(SchemaSymbols::fgDT_DOUBLE);
    builtIn->put(const_cast<XMLCh*>(SchemaSymbols::fgDT_DOUBLE), fast.get());
    fast.release();  // the registry owns it
    return true;
}

void UseFastDoubles(bool enabled) { g_fastDoubles.store(enabled, std::memory_order_relaxed); }

DatatypeValidator* LibraryDoubleValidator()
{
    if (g_libraryDouble) return g_libraryDouble;
    RefHashTableOf<DatatypeValidator>* builtIn = DatatypeValidatorFactory::getBuiltInRegistry();
    return builtIn ? builtIn->get(SchemaSymbols::fgDT_DOUBLE) : nullptr;
}

}  // namespace QIFValidation
