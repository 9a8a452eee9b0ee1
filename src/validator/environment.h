// The environment variables through which hosts of the public class set the
// options of a run. They are read here and nowhere else in the library.
//
//   ORVEL_QIF_RULECHECK_TIMEOUT         the rule checks' time limit in seconds ("900", "2.5")
//   ORVEL_QIF_LINKED_DOCUMENTS          "1" or "true": follow linked documents
//   ORVEL_QIF_LINKED_ROOT               the folder linked documents must lie below
//   ORVEL_QIF_SANDBOX                   "require" or "off": the rule-check tool always or never confined
//   ORVEL_QIF_SCHEMA_CACHE              "0": compile the schema set in every run
//   ORVEL_QIF_GRAMMAR_IMAGE             "0": compile the set even where a grammar image is
//   ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS  "0" or "1": the library's own identity check or the project's
//   ORVEL_QIF_OVERLAP                   "0": the rule-check tool starts after the schema stage
#ifndef ORVEL_VALIDATOR_ENVIRONMENT_H
#define ORVEL_VALIDATOR_ENVIRONMENT_H

#include "validator/run.h"

namespace QIFValidation {

// Sets the request's options from the variables that are set; an unset,
// empty or unreadable value leaves the request's own (default) value.
void ApplyEnvironment(RunRequest& request);

}  // namespace QIFValidation

#endif
