// Report writing on Windows: devices, links, read-only and long paths.
//   report_file_test <scratch folder> <link to target.xml> <target.xml>
#include <string>

#include "os/windows_api.h"

#include "check.h"
#include "os/input_file.h"
#include "os/report_file.h"

using namespace QIFValidation::os;

namespace {

// True only when opening, writing and committing all succeed; the first failure skips the later
// steps. The ReportFile is gone on return, so a following Read opens the path afresh.
bool WriteReport(const std::string& path, const std::string& text)
{
    ReportFile report(path);
    return report.IsOpen() && report.Write(text.data(), text.size()) && report.Commit();
}

std::string Read(const std::string& path)
{
    InputFile file(path);
    std::string text;
    char buffer[256];
    long long n;
    while (file.IsOpen() && (n = file.Read(buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    const std::string scratch = std::string(argv[1]) + "\\";

    // Devices are written in place.
    CHECK(WriteReport("NUL", "<r/>"), "NUL");
    CHECK(WriteReport(scratch + "NUL", "<r/>"), "a folder's NUL");

    // A link is followed: its target gets the report.
    CHECK(WriteReport(argv[2], "new"), "through the link");
    // Read by the target's own path: a report that had replaced the link instead would leave the
    // old text here.
    CHECK_EQ(Read(argv[3]), "new");

    // A read-only report is replaced, and stays read-only.
    const std::string readOnly = scratch + "read-only.xml";
    CHECK(WriteReport(readOnly, "old"), "first report");
    SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
    CHECK(WriteReport(readOnly, "new"), "replacing a read-only report");
    CHECK_EQ(Read(readOnly), "new");
    const DWORD attributes = GetFileAttributesW(Wide(readOnly).c_str());
    CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY), "still read-only");
    // Windows refuses to delete or overwrite a read-only file, which would hinder clearing the
    // scratch folder.
    SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);

    // Past MAX_PATH (260 characters).
    std::string deep = scratch;
    // Each pass adds 41 characters and makes one folder inside the last: from 20 characters, seven
    // passes reach 307. The prefix is needed because CreateDirectoryW otherwise stops short of
    // MAX_PATH.
    while (deep.size() < 300) {
        deep += std::string(40, 'd') + "\\";
        CreateDirectoryW((L"\\\\?\\" + Wide(deep)).c_str(), nullptr);
    }
    const std::string longReport = deep + "report.xml";
    CHECK(WriteReport(longReport, "long"), longReport);
    CHECK_EQ(Read(longReport), "long");
    CHECK(WriteReport(longReport, "longer"), "replacing it");
    CHECK_EQ(Read(longReport), "longer");
    return wintest::Failures() == 0 ? 0 : 1;
}
