#include "shared/MS/ONESTORE/Utils/StoreReplace.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/utils/Log.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

namespace {

namespace fs = std::filesystem;

// Stores whose change is running on a scratch copy already: a change nested
// in another one works on that copy, which the outer change puts in place.
thread_local std::set<const StreamOS*> inProgress;

struct InProgress {
    explicit InProgress(const StreamOS& stream) : stream(&stream) { inProgress.insert(this->stream); }
    ~InProgress() { inProgress.erase(stream); }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;
    const StreamOS* stream;
};

// What the store keeps in memory of its bytes, to be put back when the
// change fails.
struct Snapshot {
    explicit Snapshot(StreamOS& stream)
        : header(*stream.header()),
          log(*stream.tLog()),
          root(*stream.rootFN()),
          hashedChunks(*stream.hashedChunkList()) {}
    void restore(StreamOS& stream) const {
        *stream.header() = header;
        *stream.tLog() = log;
        *stream.rootFN() = root;
        *stream.hashedChunkList() = hashedChunks;
        stream.resetCRC();
    }
    Header header;
    TransactionLog log;
    RootFileNode root;
    HashedChunkList hashedChunks;
};

// Makes `data` the bytes the store reads and writes; the store keeps its
// path, lock and everything it read.
void attach(StreamOS& stream, std::shared_ptr<std::iostream> data) {
    stream.MSUTILS::FileStream::Open(std::move(data));
}

void copyBytes(std::iostream& from, std::iostream& to) {
    from.clear();
    to.clear();
    from.seekg(0, std::ios_base::beg);
    to.seekp(0, std::ios_base::beg);
    std::vector<char> buffer(1 << 16);
    while (from) {
        from.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize count = from.gcount();
        if (count <= 0) break;
        to.write(buffer.data(), count);
    }
    from.clear();
    to.flush();
    if (!to) throw std::runtime_error("Unable to copy the store to its scratch copy");
}

// A file name beside `target` that nothing has yet; the leading dot keeps
// it out of folder listings while it exists.
fs::path scratchBeside(const fs::path& target) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = target;
        candidate.replace_filename("." + target.filename().string() + "." +
                                   UUID::Create().toString(String(L"N")).utf8() + ".tmp");
        std::error_code error;
        if (!fs::exists(candidate, error) && !error) return candidate;
    }
    throw std::runtime_error("Unable to create a scratch copy beside the store");
}

}  // namespace

void _replace_on_success(StreamOS& stream, const std::function<void()>& change) {
    if (inProgress.count(&stream)) {
        change();
        return;
    }
    if (!(stream.mode() & FileOpenModeWrite)) throw std::runtime_error("The store is open for reading only");
    stream.Flush();
    auto original = std::dynamic_pointer_cast<std::iostream>(stream.istream());
    if (!original)
        throw std::runtime_error("The store cannot be changed: its stream is not readable and writable");

    const Snapshot snapshot(stream);
    const std::string path = stream.path().utf8();
    fs::path scratchPath;
    std::shared_ptr<std::iostream> scratch;
    if (!path.empty()) {
        scratchPath = scratchBeside(fs::path(path));
        scratch =
            std::make_shared<std::fstream>(scratchPath, std::ios_base::in | std::ios_base::out |
                                                            std::ios_base::trunc | std::ios_base::binary);
        if (!*scratch) throw std::runtime_error("Unable to create a scratch copy beside the store");
    } else {
        scratch = std::make_shared<std::stringstream>(std::ios_base::in | std::ios_base::out |
                                                      std::ios_base::binary);
    }

    try {
        copyBytes(*original, *scratch);
        attach(stream, scratch);
        {
            InProgress guard(stream);
            change();
        }
        stream.Flush();
        scratch->flush();
        if (!*scratch) throw std::runtime_error("Unable to write the changed store");
        if (!scratchPath.empty()) {
            std::error_code error;
            const auto permissions = fs::status(path, error).permissions();
            if (!error) fs::permissions(scratchPath, permissions, error);
            fs::rename(scratchPath, path, error);
            if (error) throw std::runtime_error("Unable to replace the store with its changed copy");
            // The renamed copy is the store's file now; the stream goes on
            // working on it.
        } else {
            copyBytes(*scratch, *original);
            attach(stream, original);
        }
    } catch (...) {
        attach(stream, original);
        snapshot.restore(stream);
        if (!scratchPath.empty()) {
            scratch.reset();
            std::error_code ignored;
            fs::remove(scratchPath, ignored);
        }
        KLOG("re_vivuzodo_zid", 2) << "The store change did not complete; the store is left as it was"
                                   << EndL;
        throw;
    }
}

}  // namespace Korvanth::MSONESTORE
