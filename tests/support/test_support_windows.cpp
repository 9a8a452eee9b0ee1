// The Windows forms of the test support's operating-system parts: temporary
// folders under GetTempPathW, the standard-output capture through the C
// runtime's descriptors, and the loopback listener on Winsock.
#include "test_support.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include <fcntl.h>
#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace testsupport {
std::wstring Utf8ToWide(const std::string& utf8)
{
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}
}  // namespace testsupport

int mkdir(const char* path, int) { return ::_wmkdir(testsupport::Utf8ToWide(path).c_str()); }

int link(const char* existing, const char* name)
{
    if (::CreateHardLinkW(testsupport::Utf8ToWide(name).c_str(), testsupport::Utf8ToWide(existing).c_str(),
                          nullptr))
        return 0;
    errno = EACCES;
    return -1;
}

namespace testsupport {

namespace {

std::wstring Wide(const std::string& utf8) { return Utf8ToWide(utf8); }

std::string Narrow(const std::wstring& wide)
{
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

// A name no other folder of this or another test process has: the process
// id, a counter and the tick count, retried while CreateDirectoryW finds
// the name taken.
std::string MakeUniqueFolder(const std::string& prefix)
{
    wchar_t base[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring name = std::wstring(base) + Wide(prefix) + std::to_wstring(::GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(++counter) + L"-" + std::to_wstring(::GetTickCount());
        if (::CreateDirectoryW(name.c_str(), nullptr)) return Narrow(name);
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

}  // namespace

TempDir::TempDir() : path_(MakeUniqueFolder("orvel-test-")) {}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Read-only files (a test's old report) would stop the removal.
    for (auto it = fs::recursive_directory_iterator(fs::u8path(path_), ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(fs::u8path(path_), ignored);
}

bool PathExists(const std::string& path)
{
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows makes symbolic links only with a privilege (and Wine shows Unix
// links as the files they lead to), so the qif dir gets a copy instead.
void LinkSchemaSet(const std::string& qifDir)
{
    for (const char* part : {"QIFApplications", "QIFLibrary"})
        fs::copy(fs::u8path(SchemaDir() + "/" + part), fs::u8path(qifDir + "/" + part),
                 fs::copy_options::recursive);
}

// The callers take away POSIX permission bits (chmod) and need a user they
// bind; Windows files have no such bits (a folder's read-only attribute
// does not stop writes into it), so there is no such run: 77, skipped.
int RunWithoutPrivileges(const std::function<bool()>&, const std::vector<std::string>&) { return 77; }

// Windows does not run shell scripts: the file is written for a test that
// reads it back, but no tool can be started from it.
void WriteScript(const std::string& path, const std::string& body) { WriteFile(path, body); }

void InstallFakeTool(const std::string& path)
{
    RunRuleChecksUnconfined();
    if (!::CopyFileW(Wide(ORVEL_TEST_FAKE_TOOL).c_str(), Wide(path).c_str(), FALSE))
        throw std::runtime_error("cannot copy the stand-in tool to " + path);
}

StdoutCapture::StdoutCapture()
{
    std::cout.flush();
    std::fflush(stdout);
    file_ = MakeUniqueFolder("orvel-stdout-") + "\\captured";
    const int fd = ::_wopen(Wide(file_).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) throw std::runtime_error("cannot make the capture file");
    savedFd_ = ::_dup(1);
    ::_dup2(fd, 1);
    ::_close(fd);
}

std::string StdoutCapture::Finish()
{
    if (!finished_) {
        std::cout.flush();
        std::fflush(stdout);
        ::_dup2(savedFd_, 1);
        ::_close(savedFd_);
        finished_ = true;
        text_ = ReadFile(file_);
        const std::wstring file = Wide(file_);
        ::DeleteFileW(file.c_str());
        ::RemoveDirectoryW(file.substr(0, file.rfind(L'\\')).c_str());
    }
    return text_;
}

StdoutCapture::~StdoutCapture() { Finish(); }

LoopbackListener::LoopbackListener()
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(s, 16);
    int length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    socket_ = static_cast<std::uintptr_t>(s);
}

LoopbackListener::~LoopbackListener()
{
    ::closesocket(static_cast<SOCKET>(socket_));
    ::WSACleanup();
}

bool LoopbackListener::WasContacted() const
{
    const SOCKET client = ::accept(static_cast<SOCKET>(socket_), nullptr, nullptr);
    if (client != INVALID_SOCKET) ::closesocket(client);
    return client != INVALID_SOCKET;
}

}  // namespace testsupport
