#include "standard_input_copy.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace qifvalidate {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<std::string> CopyStreamToFile(std::FILE* in, const std::string& path, std::size_t limit)
{
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out) return "cannot create a temporary file for standard input: " + std::string(std::strerror(errno));
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    std::optional<std::string> problem;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        if (got == 0) {
            if (std::ferror(in)) problem = "cannot read standard input: " + std::string(std::strerror(errno));
            break;
        }
        total += got;
        if (total > limit) {
            problem = std::string(kStandardInputName) + " holds more than " + std::to_string(limit) +
                      " bytes, the most read from standard input";
            break;
        }
        if (std::fwrite(buffer.data(), 1, got, out.get()) != got) {
            problem = "cannot write the copy of standard input: " + std::string(std::strerror(errno));
            break;
        }
    }
    if (!problem && std::fflush(out.get()) != 0)
        problem = "cannot write the copy of standard input: " + std::string(std::strerror(errno));
    if (std::fclose(out.release()) != 0 && !problem)
        problem = "cannot write the copy of standard input: " + std::string(std::strerror(errno));
    if (problem) std::remove(path.c_str());
    return problem;
}

}  // namespace qifvalidate
