#include "resource_check.h"

#include "path_checks.h"
#include "schema_set_check.h"
#include "stylesheet_check.h"
#include "stylesheet_verdict_cache.h"

namespace qifvalidate {

std::optional<std::string> CheckStylesheet(const std::string& qifDir, const std::string& toolsDir,
                                           std::chrono::milliseconds limit)
{
    const std::string tool = ToolPath(toolsDir);
    const std::string folder = StylesheetCacheFolder();
    const std::optional<std::string> key =
        folder.empty() ? std::nullopt : StylesheetSetKey(tool, qifDir + kStylesheetInQifDir);
    if (key && HasCompiledVerdict(folder, *key)) return std::nullopt;
    auto problem = StylesheetProblem(tool, qifDir, limit);
    if (!problem && key) StoreCompiledVerdict(folder, *key);
    return problem;
}

std::optional<std::string> CheckSchemaSetBehind(const ReportSummary& summary, const std::string& qifDir)
{
    if (summary.errors == 0 && summary.fatalErrors == 0) return std::nullopt;
    if (const auto problem = SchemaSetProblem(qifDir))
        return "the QIF schema set in '" + qifDir + "' is broken: " + *problem +
               "; the document was not judged against it and no report was written";
    return std::nullopt;
}

}  // namespace qifvalidate
