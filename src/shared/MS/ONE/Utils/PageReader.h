#pragma once
// Reads one page of a section in two halves, so that it can be shown before
// all of it is bound: beginRead opens the file on a store of the reader's
// own and hands out the page's object space with its roots; the binders
// then bind each node when they reach it; endRead lets go of the file and
// gives the object space every node made meanwhile.

#include <memory>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class StreamOS;
}

namespace Korvanth::MSONE {

class Facade;
class FormatObject;
class FormatObjectFactory;
class PageObjectSpace;

class PageReader {
public:
    PageReader(std::shared_ptr<Facade> facade, const UUIDex& pageOsid);
    // A read still open lets go of the file; the nodes made so far go to
    // the object space handed out.
    ~PageReader();
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    void reset(std::shared_ptr<Facade> facade, const UUIDex& pageOsid);
    // Starts a read; `out` gets the page's object space, null when the file
    // has no such page, the page has no current revision or the read was
    // cancelled. While a read is open, does nothing. Throws
    // std::runtime_error "Bad file format. Should be 'one' file type. " for
    // a file that is not a section.
    void beginRead(std::shared_ptr<PageObjectSpace>& out);
    void endRead();
    // Takes effect at the next beginRead, which then reads nothing.
    void cancel() { cancelled_ = true; }
    void bindChildren(FormatObject* node);
    void buildHierarchyRecursive(FormatObject* node);

    // The reader's store while a read is open (its header gives the file's
    // identity); null otherwise.
    std::shared_ptr<MSONESTORE::StreamOS> stream() const { return stream_; }
    bool reading() const { return reading_; }

private:
    void prepareFactory();
    void handOverNodes();

    std::shared_ptr<Facade> facade_;
    UUIDex pageOsid_;
    std::shared_ptr<MSONESTORE::StreamOS> stream_;
    std::shared_ptr<FormatObjectFactory> factory_;
    std::shared_ptr<PageObjectSpace> space_;
    bool reading_ = false;
    bool cancelled_ = false;
};

}  // namespace Korvanth::MSONE
