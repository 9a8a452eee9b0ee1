// The QIF schema set, compiled once per process and qif dir.
//
// Compiling the schema set takes about a quarter of a second, most of a
// run on a small document. A fresh process first looks for the set's
// grammar image (grammar_image.h), which loads in about a third of that
// time, and compiles the files only when there is no image that matches
// them exactly. A compiled or loaded set is kept and used for every later
// run on the same qif dir while none of the files it was compiled from has
// changed (same size and modification time); a changed file is compiled
// anew by the next run.
//
// Only a set that compiled without a single diagnostic is kept. A run on a
// kept set therefore reports exactly what a run that compiles the set
// itself reports; a set whose files give warnings or errors is compiled by
// every run, which then reports them where they arise, as always.
//
// At most a few sets are kept (the ones used last). They live until the
// process ends (they belong to the XML
// library, which this library never terminates). They are safe to share
// between threads: the grammar pool is locked once compiled.
#ifndef ORVEL_SCHEMA_SCHEMA_CACHE_H
#define ORVEL_SCHEMA_SCHEMA_CACHE_H

#include <memory>
#include <string>

#include <xercesc/framework/XMLGrammarPool.hpp>

namespace QIFValidation {

class CompiledSchemaSet;

// The kept set for `qifDir`, compiling it first when there is none or its
// files changed (from its grammar image when `useGrammarImage` is set and
// one matches); null when the set does not compile cleanly. The returned
// owner keeps the set alive for the caller's parse even if another thread
// replaces it meanwhile. A run that does not want the cache does not call
// this (SchemaStageOptions::useSchemaCache).
std::shared_ptr<const CompiledSchemaSet> CompiledSchemaSetFor(const std::string& qifDir,
                                                              bool useGrammarImage = true);

// Turns the cache off for this process, or on again (it is on at start),
// and forgets every kept set. For tests that compare both ways.
void UseSchemaCache(bool enabled);

// Turns the grammar images off for this process, or on again (they are on
// at start), and forgets every kept set.
void UseGrammarImage(bool enabled);

class CompiledSchemaSet {
public:
    virtual ~CompiledSchemaSet() = default;
    // Locked: parses only read from it.
    virtual xercesc::XMLGrammarPool* Pool() const = 0;
    // Loaded from the grammar image rather than compiled from the files.
    virtual bool FromImage() const = 0;
};

}  // namespace QIFValidation

#endif
