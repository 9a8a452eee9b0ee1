#include "schema/schema_compiler.h"

#include <algorithm>
#include <memory>

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/regx/RangeToken.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>
#include <xercesc/util/regx/Token.hpp>
#include <xercesc/validators/datatype/DatatypeValidator.hpp>
#include <xercesc/validators/datatype/DatatypeValidatorFactory.hpp>
#include <xercesc/validators/common/Grammar.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>

#include "schema/schema_resolver.h"

using namespace xercesc;

namespace QIFValidation {

CompiledSchemaFiles CompileSchemaSet(const std::string& qifDir, QIFErrorHandler& diagnostics)
{
    SchemaResolver resolver(qifDir, diagnostics);
    GrammarPoolOwner pool(new SchemaSetPool(XMLPlatformUtils::fgMemoryManager));
    Grammar* grammar = nullptr;
    {
        const XercesOwner<SAX2XMLReaderImpl> loader(
            new SAX2XMLReaderImpl(XMLPlatformUtils::fgMemoryManager, pool.get()));
        loader->setFeature(XMLUni::fgSAX2CoreValidation, true);
        loader->setFeature(XMLUni::fgXercesDynamic, false);
        loader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        loader->setFeature(XMLUni::fgXercesSchema, true);
        loader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        loader->setErrorHandler(&diagnostics);
        loader->setXMLEntityResolver(&resolver);
        const std::unique_ptr<InputSource> entry = resolver.EntrySource();
        grammar = loader->loadGrammar(*entry, Grammar::SchemaGrammarType, true);
    }
    CompiledSchemaFiles compiled;
    for (const std::string& path : resolver.ServedFiles()) {
        if (std::find(compiled.files.begin(), compiled.files.end(), path) == compiled.files.end())
            compiled.files.push_back(path);
    }
    const bool clean = grammar && diagnostics.Warnings().empty() && diagnostics.Errors().empty() &&
                       diagnostics.FatalErrors().empty();
    if (clean) compiled.pool = std::move(pool);
    return compiled;
}

namespace {

// A pattern facet's character classes get their lookup maps on their first
// match, and two threads matching at once both build one: one of them then
// tests a half-built map (a valid QPId "does not match regular expression
// facet") or trips Xerces' own check. The token tree that holds the classes
// is a protected member; a pointer to it formed in a derived class is the
// language's way to read it without changing the library.
class PatternTokens : public RegularExpression {
public:
    static Token* Tree(const RegularExpression& regex) { return regex.*(&PatternTokens::fTokenTree); }
    static RangeToken* FirstCharacters(const RegularExpression& regex)
    {
        return regex.*(&PatternTokens::fFirstChar);
    }
};

// A validator's compiled pattern is protected as well.
class ValidatorPattern : public DatatypeValidator {
public:
    static RegularExpression* Of(const DatatypeValidator& validator)
    {
        return (validator.*(&ValidatorPattern::getRegex))();
    }
};

void BuildRangeMaps(Token* token, unsigned depth)
{
    // Patterns nest a few levels; the bound only keeps a damaged tree from
    // recursing without end.
    if (!token || depth > 256) return;
    const Token::tokType type = token->getTokenType();
    if (type == Token::T_RANGE || type == Token::T_NRANGE) static_cast<RangeToken*>(token)->createMap();
    for (XMLSize_t i = 0; i < token->size(); ++i) BuildRangeMaps(token->getChild(i), depth + 1);
}

void BuildPatternMaps(DatatypeValidator* validator)
{
    for (; validator; validator = validator->getBaseValidator()) {
        if (RegularExpression* regex = ValidatorPattern::Of(*validator)) {
            BuildRangeMaps(PatternTokens::Tree(*regex), 0);
            if (RangeToken* first = PatternTokens::FirstCharacters(*regex)) first->createMap();
        }
    }
}

}  // namespace

void BuildOnFirstUseParts(XMLGrammarPool& pool)
{
    auto build = [](ComplexTypeInfo* type) {
        if (!type) return;
        type->getContentModel();
        type->getAttDefList();
    };
    RefHashTableOfEnumerator<Grammar> grammars = pool.getGrammarEnumerator();
    while (grammars.hasMoreElements()) {
        Grammar& grammar = grammars.nextElement();
        if (grammar.getGrammarType() != Grammar::SchemaGrammarType) continue;
        SchemaGrammar& schema = static_cast<SchemaGrammar&>(grammar);
        // Local and anonymous types through the element declarations, the
        // named ones (xsi:type may name any) through the registry.
        RefHash3KeysIdPoolEnumerator<SchemaElementDecl> elements = schema.getElemEnumerator();
        while (elements.hasMoreElements()) build(elements.nextElement().getComplexTypeInfo());
        if (RefHashTableOf<ComplexTypeInfo>* types = schema.getComplexTypeRegistry()) {
            RefHashTableOfEnumerator<ComplexTypeInfo> named(types, false, pool.getMemoryManager());
            while (named.hasMoreElements()) build(&named.nextElement());
        }
        // Every simple type, named or anonymous, is in the grammar's
        // registry; a union's or list's members are types of their own.
        // The built-in types (a language's pattern) are shared by every set
        // of the process.
        if (RefHashTableOf<DatatypeValidator>* builtIn = DatatypeValidatorFactory::getBuiltInRegistry()) {
            RefHashTableOfEnumerator<DatatypeValidator> each(builtIn, false, pool.getMemoryManager());
            while (each.hasMoreElements()) BuildPatternMaps(&each.nextElement());
        }
        if (DatatypeValidatorFactory* datatypes = schema.getDatatypeRegistry()) {
            if (RefHashTableOf<DatatypeValidator>* simple = datatypes->getUserDefinedRegistry()) {
                RefHashTableOfEnumerator<DatatypeValidator> each(simple, false, pool.getMemoryManager());
                while (each.hasMoreElements()) BuildPatternMaps(&each.nextElement());
            }
        }
    }
}

}  // namespace QIFValidation
