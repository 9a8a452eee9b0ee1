// qif-validate's Windows pieces on their own: names split at either
// separator, folders made along a path, same-file identity, a report put in
// place through its private file (and refused once it leads to the input),
// and the output capture handing the standard handles back intact.
//   cli_pieces_test <scratch folder>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include <io.h>
#include "os/windows_api.h"

#include "batch_output_capture.h"
#include "check.h"
#include "os/wide_path.h"
#include "path_checks.h"
#include "report_folder.h"
#include "report_target.h"

using namespace qifvalidate;

namespace {

void Write(const std::string& path, const std::string& text)
{
    const std::wstring wide = QIFValidation::os::FileApiPath(path);
    const HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE)
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Read(const std::string& path)
{
    std::string bytes;
    return ReadWholeFile(path, bytes) == 0 ? bytes : "(unreadable)";
}

bool Exists(const std::string& path) { return StatusOf(path).kind != EntryKind::Missing; }

// A name part per call, so that a second run in the same folder starts
// clean.
std::string Fresh(const std::string& scratch, const std::string& name)
{
    static const std::string run = std::to_string(::GetCurrentProcessId());
    return scratch + "\\" + run + "-" + name;
}

void Names()
{
    struct Case {
        const char* path;
        const char* folder;
        const char* last;
    };
    const Case cases[] = {
        {"C:\\a\\b.xml", "C:\\a\\", "b.xml"},
        {"C:/a/b.xml", "C:/a/", "b.xml"},
        {"C:b.xml", "C:", "b.xml"},
        {"b.xml", "", "b.xml"},
        {"a\\sub/b.xml", "a\\sub/", "b.xml"},
        {"\\\\server\\share\\b.xml", "\\\\server\\share\\", "b.xml"},
        {"C:\\", "C:\\", ""},
    };
    for (const Case& c : cases) {
        CHECK_EQ(FolderOf(c.path), std::string(c.folder));
        CHECK_EQ(LastComponent(c.path), std::string(c.last));
    }
    CHECK_EQ(ToolPath("C:\\tools"), std::string("C:\\tools\\bin\\xsltproc.exe"));
    CHECK_EQ(ToolPath("C:\\tools\\"), std::string("C:\\tools\\bin\\xsltproc.exe"));
}

void Folders(const std::string& scratch)
{
    const std::string deep = Fresh(scratch, "made") + "\\one/two\\three";
    CHECK(MakeFolders(deep) == 0, deep);
    CHECK(StatusOf(deep).kind == EntryKind::Folder, deep);
    CHECK(MakeFolders(deep + "\\") == 0, "again, with a trailing separator");
    const std::string file = Fresh(scratch, "a-file");
    Write(file, "x");
    CHECK(MakeFolders(file + "\\below") == ENOTDIR, "a file in the way");
}

void Identity(const std::string& scratch)
{
    // Two files on one volume must differ (st_ino is 0 for every file on
    // Windows); two names of one file must not.
    const std::string a = Fresh(scratch, "a.qif"), b = Fresh(scratch, "b.qif"), hard = Fresh(scratch, "hard.xml");
    Write(a, "a");
    Write(b, "b");
    CHECK(QIFValidation::os::IdentityOfFile(a) && QIFValidation::os::IdentityOfFile(b) &&
              !(*QIFValidation::os::IdentityOfFile(a) == *QIFValidation::os::IdentityOfFile(b)),
          "two files, two identities");
    const bool linked = ::CreateHardLinkW(QIFValidation::os::FileApiPath(hard).c_str(),
                                          QIFValidation::os::FileApiPath(a).c_str(), nullptr) != 0;
    CHECK(linked, "CreateHardLinkW");
    if (linked)
        CHECK(QIFValidation::os::IdentityOfFile(hard) &&
                  *QIFValidation::os::IdentityOfFile(hard) == *QIFValidation::os::IdentityOfFile(a),
              "a hard link is the same file");
    CHECK(!QIFValidation::os::IdentityOfFile(Fresh(scratch, "missing.qif")), "nothing for a missing file");
}

void PlacedReport(const std::string& scratch)
{
    const std::string input = Fresh(scratch, "input.qif"), report = Fresh(scratch, "report.xml");
    Write(input, "<QIFDocument/>");
    Write(report, "old");
    std::string error;
    {
        const auto target = ReportTarget::For(report, input, error);
        CHECK(target != nullptr, error);
        if (!target) return;
        const std::string written = target->WrittenPath();
        CHECK(LastComponent(written).rfind(".qif-validate-", 0) == 0, written);
        CHECK_EQ(FolderOf(written), FolderOf(report));
        Write(written, "new report");
        std::string bytes;
        CHECK(!target->ReadWritten(bytes), "read back");
        CHECK_EQ(bytes, std::string("new report"));
        const auto problem = target->Deliver(bytes);
        CHECK(!problem, problem.value_or(""));
        CHECK(!Exists(written), "the private file is renamed away");
    }
    CHECK_EQ(Read(report), std::string("new report"));

    // Not delivered: the private file goes with the target, the old report
    // stays.
    std::string privateFile;
    {
        const auto target = ReportTarget::For(report, input, error);
        CHECK(target != nullptr, error);
        if (target) privateFile = target->WrittenPath();
    }
    CHECK(!privateFile.empty() && !Exists(privateFile), "an undelivered private file is removed");
    CHECK_EQ(Read(report), std::string("new report"));

    // The report name made a second name of the input during the run.
    const std::string late = Fresh(scratch, "late.xml");
    const auto target = ReportTarget::For(late, input, error);
    CHECK(target != nullptr, error);
    if (!target) return;
    Write(target->WrittenPath(), "report");
    ::CreateHardLinkW(QIFValidation::os::FileApiPath(late).c_str(), QIFValidation::os::FileApiPath(input).c_str(),
                      nullptr);
    const auto refused = target->Deliver("report");
    CHECK(refused && refused->find("now leads to the input") != std::string::npos, refused.value_or("delivered"));
    CHECK_EQ(Read(input), std::string("<QIFDocument/>"));
}

// The report's rename into place waits for a replaced file that another
// process holds open, up to its limit (kRenameAttempts pauses), and no
// longer: a holder that lets go within it loses to the rename, one that
// keeps the file fails the rename with the old report intact.
void RenameWhileTheReportIsOpen(const std::string& scratch)
{
    int error = 0;
    const auto folder = ReportFolder::Open(scratch, error);
    CHECK(folder != nullptr, std::to_string(error));
    if (!folder) return;
    const DWORD limit = kRenameAttempts * kRenamePauseMilliseconds;
    for (const bool letsGo : {true, false}) {
        const std::string from = LastComponent(Fresh(scratch, letsGo ? "held-new-1" : "held-new-2"));
        const std::string to = LastComponent(Fresh(scratch, letsGo ? "held-1.xml" : "held-2.xml"));
        Write(folder->Path() + from, "new");
        Write(folder->Path() + to, "old");
        // Open as a reader that shares no deletion: the rename cannot replace it.
        const HANDLE held =
            ::CreateFileW(QIFValidation::os::FileApiPath(folder->Path() + to).c_str(), GENERIC_READ,
                          FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        CHECK(held != INVALID_HANDLE_VALUE, std::to_string(::GetLastError()));
        HANDLE releaser = nullptr;
        if (letsGo) {
            // Let go at a third of the limit.
            releaser = ::CreateThread(
                nullptr, 0,
                [](void* handle) -> DWORD {
                    ::Sleep(kRenameAttempts * kRenamePauseMilliseconds / 3);
                    ::CloseHandle(static_cast<HANDLE>(handle));
                    return 0;
                },
                held, 0, nullptr);
        }
        const ULONGLONG start = ::GetTickCount64();
        const int renamed = folder->Rename(from, to);
        const ULONGLONG took = ::GetTickCount64() - start;
        if (releaser) {
            ::WaitForSingleObject(releaser, INFINITE);
            ::CloseHandle(releaser);
        } else {
            ::CloseHandle(held);
        }
        if (letsGo) {
            CHECK(renamed == 0, std::to_string(renamed));
            CHECK_EQ(Read(folder->Path() + to), std::string("new"));
        } else {
            CHECK(renamed == EACCES, std::to_string(renamed));
            CHECK_EQ(Read(folder->Path() + to), std::string("old"));
            CHECK(Exists(folder->Path() + from), "the new file stays for the caller to remove");
            // Bounded by the limit: it gave up, after trying for about that long.
            CHECK(took >= limit / 2, std::to_string(took) + " ms");
            folder->Remove(from);
        }
    }
}

void Capture()
{
    std::string out, err;
    {
        OutputCapture capture;
        std::cout << "to standard output\n";
        std::fprintf(stderr, "to standard error\n");
        capture.Finish(out, err);
    }
    CHECK_EQ(out, std::string("to standard output\n"));
    CHECK_EQ(err, std::string("to standard error\n"));
    // What child processes get afterwards must be the descriptors' own,
    // live handles (the ones from before the capture were closed by it).
    for (const auto& [which, fd] : {std::pair<DWORD, int>{STD_OUTPUT_HANDLE, 1}, {STD_ERROR_HANDLE, 2}}) {
        const HANDLE handle = ::GetStdHandle(which);
        DWORD flags = 0;
        CHECK(handle == reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), "standard handle " + std::to_string(fd));
        CHECK(::GetHandleInformation(handle, &flags) != 0, "standard handle " + std::to_string(fd) + " is open");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: cli_pieces_test <scratch folder>\n");
        return 2;
    }
    const std::string scratch = argv[1];
    Names();
    Folders(scratch);
    Identity(scratch);
    PlacedReport(scratch);
    RenameWhileTheReportIsOpen(scratch);
    Capture();
    Capture();  // a second capture after the first gives the handles back as well
    if (wintest::Failures() == 0) std::printf("all checks passed\n");
    return wintest::Failures() == 0 ? 0 : 1;
}
