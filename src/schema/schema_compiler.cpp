#include "schema/schema_compiler.h"

#include <algorithm>
#include <memory>

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/XMLUni.hpp>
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
    }
}

}  // namespace QIFValidation
