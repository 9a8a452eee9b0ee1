// Helpers for the batch, JUnit and SARIF tests: folders of documents, and
// the outside readers (Debian's python3-junitparser and python3-jsonschema,
// and the SARIF 2.1.0 schema from npm) that check the formats.
#ifndef QIF_VALIDATE_BATCH_TEST_SUPPORT_H
#define QIF_VALIDATE_BATCH_TEST_SUPPORT_H

#include <string>
#include <vector>

namespace batchtest {

void MakeDirs(const std::string& path);
void MakeLink(const std::string& target, const std::string& link);
std::string ShellQuoted(const std::string& text);
// Every regular file below `folder`, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder);

struct ScriptResult {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs one of the checker scripts beside these tests with the system's
// python3, where Debian's packages are installed, with a time limit.
ScriptResult RunChecker(const std::string& script, const std::vector<std::string>& arguments);

// Why the checker cannot run here (a missing interpreter, module or
// schema file, with the package that brings it), or "" when it can.
std::string JUnitReaderMissing();
std::string SarifValidatorMissing();
// The SARIF 2.1.0 JSON schema: $ORVEL_SARIF_SCHEMA, else the copy in the
// npm package @microsoft/jest-sarif installed globally; "" when neither.
std::string SarifSchemaPath();

}  // namespace batchtest

#endif
