/*
 * Wraps a link so that the bytes it really moved are also written to a trace file. TraceWhenAsked
 * decides at each open whether to wrap; the wrapper forwards each call and passes the data of
 * writes and reads to one process-wide file, which has its own lock because links may be used from
 * several threads.
 */
#include "src/TracedLink.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "sim/WireTrace.h"

namespace kestal::d2xx {

namespace {

class TraceFile {
  public:
    // False when the file cannot be made; said once on the standard error.
    bool Use(const std::string& path) {
        std::lock_guard guard(lock_);
        // A path that failed before is not tried again: the answer stays false, without a second
        // message, until another path is named.
        if (path == path_) return file_ != nullptr;
        if (file_) std::fclose(file_);
        path_ = path;
        file_ = std::fopen(path.c_str(), "we");
        if (!file_)
            std::fprintf(stderr, "kestal-d2xx: cannot write the wire trace %s: %s\n", path.c_str(),
                         std::strerror(errno));
        // Times in the trace count from here, so they start near 0 in each new file.
        startedAt_ = std::chrono::steady_clock::now();
        return file_ != nullptr;
    }

    void Write(char direction, const std::uint8_t* data, DWORD count) {
        if (count == 0) return;
        std::lock_guard guard(lock_);
        // Links wrapped earlier still come here after a later open named a file that could not be
        // made.
        if (!file_) return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - startedAt_);
        const std::string line = sim::TraceLine(ms.count(), direction, {data, count});
        std::fprintf(file_, "%s\n", line.c_str());
        std::fflush(file_);  // readable while the run goes on, and complete after a crash
    }

  private:
    std::mutex lock_;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::chrono::steady_clock::time_point startedAt_;
};

// One file for the process, as the links of all handles go to one station.
TraceFile& ProcessTrace() {
    static TraceFile* trace = new TraceFile;  // never destroyed: a link may outlive static destructors
    return *trace;
}

class TracedLink final : public Link {
  public:
    explicit TracedLink(std::unique_ptr<Link> link) : link_(std::move(link)) {}

    FT_STATUS Write(const std::uint8_t* data, DWORD count, DWORD& written) override {
        // Traced after the call and by `written`, not `count`: if 3 of 10 bytes went out before a
        // failure, those 3 are recorded. The inner link must therefore set `written` on failure
        // too.
        const FT_STATUS status = link_->Write(data, count, written);
        ProcessTrace().Write('>', data, written);
        return status;
    }
    FT_STATUS Read(std::uint8_t* data, DWORD count, DWORD& received) override {
        const FT_STATUS status = link_->Read(data, count, received);
        ProcessTrace().Write('<', data, received);
        return status;
    }
    FT_STATUS QueueStatus(DWORD& rxCount, DWORD& txCount) override {
        return link_->QueueStatus(rxCount, txCount);
    }
    FT_STATUS Purge(bool rx, bool tx) override { return link_->Purge(rx, tx); }

  private:
    std::unique_ptr<Link> link_;
};

}  // namespace

std::unique_ptr<Link> TraceWhenAsked(std::unique_ptr<Link> link) {
    const char* path = std::getenv("KESTAL_WIRE_TRACE");
    // Use comes last because it creates the file. If that fails, the device still opens, only
    // untraced.
    if (!path || !*path || !ProcessTrace().Use(path)) return link;
    return std::make_unique<TracedLink>(std::move(link));
}

}  // namespace kestal::d2xx
