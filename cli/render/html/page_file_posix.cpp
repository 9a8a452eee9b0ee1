#include "page_file.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace qifvalidate {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePageFile(const std::string& path, const std::string& page, const std::function<bool()>& refused,
                   std::string& error)
{
    // Written to a private file beside the target and renamed over it, so
    // that a failed write never leaves half a page where a whole one was,
    // and no file planted under a guessable name is written through.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write " + path;
        return false;
    }
    // A page is an ordinary file: the permissions the umask gives one.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    {
        std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "wb"));
        if (!file) {
            close(fd);
            std::remove(temporary.c_str());
            error = "cannot write " + path;
            return false;
        }
        const bool written = std::fwrite(page.data(), 1, page.size(), file.get()) == page.size();
        const bool closed = std::fclose(file.release()) == 0;
        if (!written || !closed) {
            std::remove(temporary.c_str());
            error = "writing " + path + " failed";
            return false;
        }
    }
    if (refused() || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace qifvalidate
