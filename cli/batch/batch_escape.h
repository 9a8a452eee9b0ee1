// Putting text from documents, reports and file names into XML, JSON and
// URIs. None of it is trusted: a file name may hold any byte but '/' and
// NUL, a message may hold control characters, and neither need be UTF-8.
#ifndef QIF_VALIDATE_BATCH_ESCAPE_H
#define QIF_VALIDATE_BATCH_ESCAPE_H

#include <string>

namespace qifvalidate {

// `text` with every byte sequence that is not UTF-8 (overlong forms and
// surrogates included) replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

// Text for XML 1.0 character data or a quoted attribute value: UTF-8,
// markup characters as entities, and the characters XML 1.0 cannot hold at
// all (C0 controls other than tab, line feed and carriage return, U+FFFE,
// U+FFFF) as U+FFFD. In an attribute, tab and line breaks become character
// references so that a reader's normalisation keeps them.
std::string XmlText(const std::string& text);
std::string XmlAttribute(const std::string& text);

// The inside of a JSON string: UTF-8, with '"', '\' and every control
// character escaped.
std::string JsonString(const std::string& text);

// Text for a terminal line: control characters (C0, DEL and C1, which a
// terminal takes as commands; a file name may hold them, and an XML 1.1
// document can put them into a parser message) become '?'; line breaks
// stay. Not UTF-8 bytes stay as they are, as file names are shown.
std::string TerminalText(const std::string& text);
// The same for a piece of one line (a file name, a one-line reason): line
// feeds and carriage returns become '?' too, so that a name cannot start a
// line of its own that reads like a verdict or the closing table.
std::string TerminalName(const std::string& text);

// A path as a URI reference (RFC 3986): each byte other than the
// unreserved characters and '/' percent-encoded, so that a ':' or '?' or
// '#' in a name cannot turn into URI syntax. An absolute path becomes a
// file: URI ("file:///..."), a relative one stays relative.
std::string PathUri(const std::string& path);
// True for a path PathUri makes a file: URI of (POSIX: from "/"; Windows:
// from a drive, "C:\").
bool IsAbsoluteForUri(const std::string& path);

}  // namespace qifvalidate

#endif
