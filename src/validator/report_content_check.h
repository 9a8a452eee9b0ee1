// Whether the report's tree can be written as XML 1.0 that reads back to
// the same tree.
//
// The serializer refuses some content itself (it throws on characters that
// XML 1.0 does not allow in text, attributes and comments), but writes other
// content as it is, into a file that no parser accepts: an entity reference
// as a bare "&x;" (the report has no DOCTYPE to declare it), a comment
// holding "--", a processing instruction holding "?>", such characters in a
// CDATA section. A CDATA section holding "]]>" it splits and loses the
// "]]>". None of these has a faithful XML 1.0 form, so the report is not
// written at all rather than written broken.
#ifndef ORVEL_VALIDATOR_REPORT_CONTENT_CHECK_H
#define ORVEL_VALIDATOR_REPORT_CONTENT_CHECK_H

#include <xercesc/dom/DOMNode.hpp>

namespace QIFValidation {

// True when every node below and including `root` has an XML 1.0 form that
// a parser reads back unchanged.
bool IsWritableAsXml10(const xercesc::DOMNode* root);

}  // namespace QIFValidation

#endif
