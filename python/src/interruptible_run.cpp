#include "interruptible_run.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

#include <pybind11/pybind11.h>

namespace orvelpython {

namespace {

// How often the waiting thread takes the lock to look for signals. Taken
// from the tool layer's own check, so that a stop costs at most two of them.
constexpr auto kSignalCheckInterval = QIFValidation::os::kStopCheckInterval;

std::optional<std::string> ReadRegularFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The run and its reading back, done on the worker thread.
struct RunState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> stop{false};
    PythonRun run;
    std::exception_ptr error;
};

void Work(const QIFValidation::RunRequest& request, RunState& state)
{
    try {
        state.run.result = QIFValidation::Run(request);
        if (state.run.result.reportWritten) state.run.reportBytes = ReadRegularFile(request.reportFile);
    } catch (...) {
        state.error = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.done = true;
    state.finished.notify_all();
}

}  // namespace

PythonRun RunInterruptibly(QIFValidation::RunRequest request)
{
    RunState state;
    request.stop = &state.stop;
    bool interrupted = false;
    {
        pybind11::gil_scoped_release unlocked;
        std::thread worker(Work, std::cref(request), std::ref(state));
        std::unique_lock<std::mutex> lock(state.mutex);
        while (!state.finished.wait_for(lock, kSignalCheckInterval, [&] { return state.done; })) {
            if (interrupted) continue;
            lock.unlock();
            {
                pybind11::gil_scoped_acquire locked;
                // Runs the Python handlers; only the main thread gets them.
                interrupted = PyErr_CheckSignals() != 0;
            }
            if (interrupted) state.stop = true;
            lock.lock();
        }
        lock.unlock();
        worker.join();
    }
    if (state.error) std::rethrow_exception(state.error);
    state.run.interrupted = interrupted;
    return std::move(state.run);
}

}  // namespace orvelpython
