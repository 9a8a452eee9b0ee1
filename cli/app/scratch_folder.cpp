#include "scratch_folder.h"

#include <cstdio>
#include <cstring>

#include "report_folder.h"

namespace qifvalidate {

std::unique_ptr<ScratchFolder> ScratchFolder::Make(std::string& error)
{
    const TerminationSignalsHeld held;
    std::string path;
    if (const int failed = MakeTemporaryFolder(path)) {
        error = "cannot create a temporary folder in '" + TemporaryRoot() + "': " + std::strerror(failed);
        return nullptr;
    }
    std::unique_ptr<ScratchFolder> folder(new ScratchFolder(path));
    folder->cleanup_.push_back(std::make_unique<RemovedOnTermination>(nullptr, folder->path_, true));
    return folder;
}

std::string ScratchFolder::File(const std::string& name)
{
    const TerminationSignalsHeld held;
    files_.push_back(path_ + "/" + name);
    cleanup_.push_back(std::make_unique<RemovedOnTermination>(nullptr, files_.back(), false));
    return files_.back();
}

ScratchFolder::~ScratchFolder()
{
    const TerminationSignalsHeld held;
    for (std::size_t i = 1; i < files_.size(); ++i) std::remove(files_[i].c_str());
    RemoveFileAndFolder(files_.empty() ? path_ + "/-" : files_.front(), path_);
    cleanup_.clear();
}

}  // namespace qifvalidate
