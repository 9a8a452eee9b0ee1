// The parameters file of this project's check set, vetted before a run.
//
// The rule-check stylesheet reads QIFCheck/CheckParameters.xml itself and
// falls back to its defaults on a value it cannot read, reporting that as
// a finding of the document. A user who edited the file wants to hear of
// the slip at once, with its line, not among a document's findings; so a
// run stops first. Only the project's own check set is vetted (one whose
// Check.xsl declares the linked-documents parameter): the names and value
// kinds below are those its stylesheet accepts, and other check sets'
// parameter files are theirs.
#ifndef QIF_VALIDATE_PARAMETERS_FILE_CHECK_H
#define QIF_VALIDATE_PARAMETERS_FILE_CHECK_H

#include <optional>
#include <string>

namespace qifvalidate {

// One line "PATH:LINE: what is wrong" for the first problem of qifDir's
// parameters file; nothing when it is fine, missing (the stylesheet then
// uses its defaults and says so) or belongs to another check set.
std::optional<std::string> ParametersFileProblem(const std::string& qifDir);

// The same check of the file's `bytes`, named `path` in the message.
std::optional<std::string> ParametersTextProblem(const std::string& bytes, const std::string& path);

}  // namespace qifvalidate

#endif
