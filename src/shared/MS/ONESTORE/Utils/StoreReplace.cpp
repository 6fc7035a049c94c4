#include "shared/MS/ONESTORE/Utils/StoreReplace.h"

#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/utils/Log.h"
#include "shared/utils/SafeReplace.h"

namespace Korvanth::MSONESTORE {

namespace {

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
    // A store opened by path is replaced through a file beside it; one over
    // a caller's stream gets the changed bytes written back.
    std::unique_ptr<SafeReplace> replacement;
    std::shared_ptr<std::iostream> scratch;
    if (!stream.path().empty()) {
        replacement = std::make_unique<SafeReplace>(stream.path());
        scratch = replacement->stream();
    } else {
        scratch = std::make_shared<std::stringstream>(std::ios_base::in | std::ios_base::out |
                                                      std::ios_base::binary);
    }

    bool lockTaken = false;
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
        if (replacement) {
            if (!stream.lockReplacement(replacement->temporary()))
                throw StoreBusyError("Unable to lock the changed copy of the store");
            lockTaken = true;
            replacement->commit();
            stream.replacementDone(true);
            // The stream goes on working on the renamed copy, which is the
            // store's file now.
        } else {
            copyBytes(*scratch, *original);
            attach(stream, original);
        }
    } catch (...) {
        if (lockTaken) stream.replacementDone(false);
        attach(stream, original);
        snapshot.restore(stream);
        // The scratch file goes with its replacement.
        scratch.reset();
        replacement.reset();
        KLOG("re_vivuzodo_zid", 2) << "The store change did not complete; the store is left as it was"
                                   << EndL;
        throw;
    }
}

}  // namespace Korvanth::MSONESTORE
