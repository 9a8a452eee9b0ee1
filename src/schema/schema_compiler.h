// Compiling the QIF schema set under a qif dir into a grammar pool, as the
// schema stage's own parse would compile it (through the same resolver).
#ifndef ORVEL_SCHEMA_SCHEMA_COMPILER_H
#define ORVEL_SCHEMA_SCHEMA_COMPILER_H

#include <string>
#include <vector>

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>

#include "schema/qif_error_handler.h"
#include "schema/xerces_owner.h"

namespace QIFValidation {

// The pool that holds a compiled or loaded schema set. Locking the
// library's own pool also builds its schema component model (XSModel,
// some 16 ms for the QIF set), which only a parse with a PSVI handler
// reads; the schema stage sets none, so none is built. Its getXSModel()
// gives null once locked.
class SchemaSetPool : public xercesc::XMLGrammarPoolImpl {
public:
    using XMLGrammarPoolImpl::XMLGrammarPoolImpl;

private:
    void createXSModel() override {}
};

struct CompiledSchemaFiles {
    // Not locked yet, so that it can still be serialized. Null when the
    // set gave any diagnostic (they are in the handler).
    GrammarPoolOwner pool;
    // Every file read, normalized, each once, in the order first read.
    std::vector<std::string> files;
};

// Throws what the XML library throws.
CompiledSchemaFiles CompileSchemaSet(const std::string& qifDir, QIFErrorHandler& diagnostics);

// Builds what the XML library would otherwise build on a type's first use
// in a parse (its content model, its attribute list, the character maps of
// its pattern facets), so that parses in several threads only read the
// shared set. Compiled and loaded sets have
// nearly all of it already (0.3 ms for the QIF set). Throws what the XML
// library throws.
void BuildOnFirstUseParts(xercesc::XMLGrammarPool& pool);

}  // namespace QIFValidation

#endif
