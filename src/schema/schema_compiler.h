// Compiling the QIF schema set under a qif dir into a grammar pool, as the
// schema stage's own parse would compile it (through the same resolver).
#ifndef ORVEL_SCHEMA_SCHEMA_COMPILER_H
#define ORVEL_SCHEMA_SCHEMA_COMPILER_H

#include <string>
#include <vector>

#include "schema/qif_error_handler.h"
#include "schema/xerces_owner.h"

namespace QIFValidation {

struct CompiledSchemaFiles {
    // Not locked yet, so that it can still be serialized. Null when the
    // set gave any diagnostic (they are in the handler).
    GrammarPoolOwner pool;
    // Every file read, normalized, each once, in the order first read.
    std::vector<std::string> files;
};

// Throws what the XML library throws.
CompiledSchemaFiles CompileSchemaSet(const std::string& qifDir, QIFErrorHandler& diagnostics);

}  // namespace QIFValidation

#endif
