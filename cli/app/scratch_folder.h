// A private temporary folder for what a single run keeps only while it
// runs: the copy of standard input, and the report when none was asked
// for. It lives under $TMPDIR (else /tmp), never beside the input, and it
// goes with everything in it when the run ends, by a signal too.
#ifndef QIF_VALIDATE_SCRATCH_FOLDER_H
#define QIF_VALIDATE_SCRATCH_FOLDER_H

#include <memory>
#include <string>
#include <vector>

#include "termination_cleanup.h"

namespace qifvalidate {

class ScratchFolder {
public:
    // Nothing, with `error` set to one line, when the folder cannot be made.
    static std::unique_ptr<ScratchFolder> Make(std::string& error);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of `name` in the folder, removed with it.
    std::string File(const std::string& name);

private:
    explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
    std::vector<std::string> files_;
    std::vector<std::unique_ptr<RemovedOnTermination>> cleanup_;
};

}  // namespace qifvalidate

#endif
