// Runs the schema stage on one document and keeps what it reported.
#ifndef ORVEL_TESTS_SCHEMA_FIXTURE_H
#define ORVEL_TESTS_SCHEMA_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace schematest {

struct Diagnostic {
    std::uint64_t line;
    std::uint64_t column;
    std::string message;
    std::string note;  // empty without one
};

struct SchemaResult {
    std::vector<Diagnostic> warnings, errors, fatalErrors;
    // The XSDValidation section as the report holds it.
    std::string sectionXml;
    // Why the rule-check tool may not see the document; empty when it may.
    std::string ruleCheckRefusal;
    std::size_t total() const { return warnings.size() + errors.size() + fatalErrors.size(); }
    std::string Describe() const;
};

SchemaResult RunSchemaStage(const std::string& document, const std::string& qifDir, int runs = 1);

// A sample document's text with `from` (which must occur) replaced by `to`.
std::string EditedSample(const std::string& relativePath, const std::string& from, const std::string& to);
// 1-based line of the first occurrence of `marker` in `text`.
std::uint64_t LineOf(const std::string& text, const std::string& marker);

}  // namespace schematest

#endif
