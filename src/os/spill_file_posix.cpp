#include "os/spill_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/unique_name.h"

namespace QIFValidation::os {
namespace {

// Read and written by this process only; the umask can take no more away.
constexpr mode_t kPrivate = S_IRUSR | S_IWUSR;

std::string TemporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

int OpenRetrying(const std::string& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags, kPrivate);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

SpillFile SpillFile::Create(const std::string& folder, int& error)
{
    const std::string where = folder.empty() ? TemporaryFolder() : folder;
#if defined(O_TMPFILE)
    const int anonymous = OpenRetrying(where, O_TMPFILE | O_RDWR | O_CLOEXEC);
    if (anonymous >= 0) return SpillFile(UniqueFd(anonymous));
    // Only a kernel or file system without O_TMPFILE leaves a named file
    // to try; a missing or read-only folder fails as it is.
    if (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR && errno != EINVAL) {
        error = errno;
        return SpillFile();
    }
#endif
    // A name for the moment between its creation and its removal; created
    // exclusively, never through a link.
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        const std::string path = where + "/.qif-output-" + UniqueNamePart();
        const int fd = OpenRetrying(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            UniqueFd file(fd);
            if (::unlink(path.c_str()) != 0) {
                error = errno;
                return SpillFile();
            }
            return SpillFile(std::move(file));
        }
        if (errno != EEXIST) {
            error = errno;
            return SpillFile();
        }
    }
    error = EEXIST;
    return SpillFile();
}

bool SpillFile::Rewind() { return ::lseek(fd_.get(), 0, SEEK_SET) == 0; }

}  // namespace QIFValidation::os
