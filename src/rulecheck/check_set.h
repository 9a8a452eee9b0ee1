// What the library itself reads of a check set (the QIFCheck folder under
// qifDir), and only when a host asked for linked documents: whether its
// stylesheet declares the library's linked-document protocol, and the
// parameters file's MaxRecursionLevel. A run without that request reads
// neither file; the tool alone opens the stylesheet.
#ifndef ORVEL_RULECHECK_CHECK_SET_H
#define ORVEL_RULECHECK_CHECK_SET_H

#include <cstddef>
#include <memory>
#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "os/small_file.h"

namespace QIFValidation {

// The project's Check.xsl is 4 KB (its checks are in files it includes);
// a stylesheet that holds every check in one file stays far below.
inline constexpr std::size_t kMaxStylesheetBytes = 16 * 1024 * 1024;
// The shipped CheckParameters.xml is 6 KB.
inline constexpr std::size_t kMaxParametersFileBytes = 1024 * 1024;

// The name of the stylesheet parameter through which the library hands the
// tool its list of vetted linked documents.
inline constexpr char kLinkedDocumentsParameter[] = "linked-documents";

// True when qifDir's QIFCheck/Check.xsl is a regular file of at most
// kMaxStylesheetBytes, well-formed, whose root is an XSLT stylesheet
// (xsl:stylesheet or xsl:transform) with a child
// <xsl:param name="linked-documents">. Only Check.xsl itself counts, not a
// file it includes or imports: the library reads no other file of the set.
// Anything else, a stylesheet that cannot be read included, declares
// nothing, and the tool gets its one plain run.
bool DeclaresLinkedDocumentProtocol(const std::string& qifDir);

// qifDir's QIFCheck/CheckParameters.xml, read as os::ReadSmallRegularFile
// does with kMaxParametersFileBytes.
os::SmallFile ReadParametersFile(const std::string& qifDir);

// A small XML file of the check set parsed from memory, with no DTD,
// entity or schema read from anywhere; null when it is not well-formed.
std::unique_ptr<xercesc::XercesDOMParser> ParseCheckSetFile(const std::string& bytes, bool namespaces);

}  // namespace QIFValidation

#endif
