// Changes a test makes to its own process that must not outlast it: an
// environment variable, the working directory, the file size limit. Each
// object puts back what was there when it goes, also when an assertion
// ends the test early, so that the next test in the same process (a
// filtered run, the locale runs) starts as the first one did.
#ifndef ORVEL_TEST_PROCESS_STATE_H
#define ORVEL_TEST_PROCESS_STATE_H

#include <filesystem>
#include <optional>
#include <string>

#if defined(_WIN32)
#include "test_support.h"  // the stand-ins for rlimit
#else
#include <sys/resource.h>
#endif

namespace testsupport {

// Sets the variable `name` to `value` (null: removes it) while the object
// lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Makes `path` the process's working directory while the object lives.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Lowers the process's file size limit to `bytes` while the object lives,
// with SIGXFSZ ignored as qif-validate ignores it: a write past the limit
// then fails with EFBIG instead of ending the process, for every user, root
// included. Windows has no such limit: there the object changes nothing,
// and the tests that need it skip.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace testsupport

#endif
