#include "resource_check.h"

#include "path_checks.h"
#include "schema_set_check.h"
#include "stylesheet_check.h"

namespace qifvalidate {

std::optional<std::string> CheckStylesheet(const std::string& qifDir, const std::string& toolsDir,
                                           std::chrono::milliseconds limit)
{
    return StylesheetProblem(ToolPath(toolsDir), qifDir, limit);
}

std::optional<std::string> CheckSchemaSetBehind(const ReportSummary& summary, const std::string& qifDir)
{
    // Warnings and rule-check findings alone do not lead to compiling the set.
    if (summary.errors == 0 && summary.fatalErrors == 0) return std::nullopt;
    if (const auto problem = SchemaSetProblem(qifDir))
        return "the QIF schema set in '" + qifDir + "' is broken: " + *problem +
               "; the document was not judged against it and no report was written";
    return std::nullopt;
}

}  // namespace qifvalidate
