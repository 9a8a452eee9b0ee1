// Where the validator finds its resources and its rule-check tool, relative
// to the folders the host passes. The forms follow the platform's own
// separators and program names.
#ifndef ORVEL_OS_RESOURCE_PATHS_H
#define ORVEL_OS_RESOURCE_PATHS_H

namespace QIFValidation::os {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kSchemaEntry = "\\QIFApplications\\QIFDocument.xsd";
inline constexpr const char* kSchemaLibraryDir = "\\QIFLibrary\\";
inline constexpr const char* kRuleCheckTool = "\\bin\\xsltproc.exe";
inline constexpr const char* kRuleCheckStylesheet = "\\QIFCheck\\Check.xsl";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kSchemaEntry = "/QIFApplications/QIFDocument.xsd";
inline constexpr const char* kSchemaLibraryDir = "/QIFLibrary/";
inline constexpr const char* kRuleCheckTool = "/bin/xsltproc";
inline constexpr const char* kRuleCheckStylesheet = "/QIFCheck/Check.xsl";
#endif

}  // namespace QIFValidation::os

#endif
