#include "batch_output_capture.h"

#include <fcntl.h>
#include <io.h>

#include "report_folder.h"
#include "windows_support.h"

namespace qifvalidate {

namespace {

constexpr DWORD kStandardHandles[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// A file in the temporary folder that the system removes when its last
// handle closes: nothing stays behind, however the program ends.
HANDLE PrivateFile()
{
    const std::string root = TemporaryRoot();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = WideName(root + "\\.qif-validate-capture-" + UniqueNamePart());
        if (name.empty()) return INVALID_HANDLE_VALUE;
        const HANDLE file = ::CreateFileW(
            name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

OutputCapture::OutputCapture()
{
    FlushStreams();
    streams_[0].fd = 1;
    streams_[1].fd = 2;
    for (int i = 0; i < 2; ++i) {
        Stream& stream = streams_[i];
        const HANDLE file = PrivateFile();
        if (file == INVALID_HANDLE_VALUE) continue;
        // The descriptor owns a handle of its own; `file` stays for reading.
        HANDLE forDescriptor = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(), &forDescriptor, 0, FALSE,
                               DUPLICATE_SAME_ACCESS)) {
            ::CloseHandle(file);
            continue;
        }
        stream.file = ::_open_osfhandle(reinterpret_cast<intptr_t>(forDescriptor), _O_BINARY | _O_APPEND);
        if (stream.file < 0) {
            ::CloseHandle(forDescriptor);
            ::CloseHandle(file);
            continue;
        }
        // _dup2 closes the descriptor's handle, which is the standard handle
        // itself: only the copy in `saved` stays valid.
        stream.saved = ::_dup(stream.fd);
        if (stream.saved < 0 || ::_dup2(stream.file, stream.fd) != 0) {
            if (stream.saved >= 0) ::_close(stream.saved);
            ::_close(stream.file);
            ::CloseHandle(file);
            stream.saved = stream.file = -1;
            continue;
        }
        // What a child process started now (the rule-check tool) is given.
        ::SetStdHandle(kStandardHandles[i], file);
        stream.fileHandle = file;
    }
}

OutputCapture::~OutputCapture()
{
    Restore();
    for (Stream& stream : streams_) {
        if (stream.file >= 0) ::_close(stream.file);
        if (stream.fileHandle) ::CloseHandle(static_cast<HANDLE>(stream.fileHandle));
        stream.file = -1;
        stream.fileHandle = nullptr;
    }
}

void OutputCapture::Restore()
{
    if (restored_) return;
    restored_ = true;
    FlushStreams();
    for (int i = 0; i < 2; ++i) {
        Stream& stream = streams_[i];
        if (stream.saved < 0) continue;
        ::_dup2(stream.saved, stream.fd);
        ::_close(stream.saved);
        stream.saved = -1;
        // The standard handle the descriptor has now; the one from before
        // the capture was closed by _dup2 and its value may name another
        // object by now.
        const intptr_t restored = ::_get_osfhandle(stream.fd);
        ::SetStdHandle(kStandardHandles[i], restored == -1 ? nullptr : reinterpret_cast<HANDLE>(restored));
    }
}

bool OutputCapture::ReadBack(const Stream& stream, std::string& text, std::size_t& leftOut)
{
    const HANDLE file = static_cast<HANDLE>(stream.fileHandle);
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0) return false;
    const auto total = static_cast<std::size_t>(size.QuadPart);
    text.assign(total < kMaxCapturedBytes ? total : kMaxCapturedBytes, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        // A read at an offset: the descriptor's position stays at the end.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done);
        DWORD n = 0;
        if (!::ReadFile(file, &text[done], static_cast<DWORD>(text.size() - done), &n, &at) || n == 0) break;
        done += n;
    }
    text.resize(done);
    // A Windows program's C runtime (xsltproc.exe's, a shell command's)
    // ends its lines with CR LF in text mode; the lines are shown and
    // written as LF lines, where a lone CR would come out as '?'.
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
    leftOut = total - done;
    return true;
}

}  // namespace qifvalidate
