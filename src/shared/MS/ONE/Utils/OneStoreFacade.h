#pragma once
// Korvanth::MSONE::Facade: the one way into a section or table-of-contents
// file. It names the file by path or wraps a byte stream the caller holds,
// opens the revision store when first asked and keeps it, and turns the
// current revision of an object space into a factory and a typed tree.
//
// Trees handed out keep what they point into alive: an object space owns its
// nodes, and the metadata reads return pointers that share ownership of the
// objects they were built with.

#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "shared/MS/ONE/FundamentalConcepts/RootRole.h"
#include "shared/MS/ONE/Utils/PageObjectsForSearch.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/utils/Stream.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class EncryptionData;
class ISecurityContext;
class ObjectSpaceManifestListReferenceFND;
class RevisionManifestList;
class TransactionLog;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth {
class FSManager;
}

namespace Korvanth::MSONE {

class FormatObjectFactory;
class JcidPageMetaData;
class JcidRevisionMetaData;
class JcidSectionMetaData;
class PageObjectSpace;
class SectionObjectSpace;
class TocObjectSpace;

class Facade {
public:
    Facade(const String& path, std::shared_ptr<MSONESTORE::ISecurityContext> context);
    Facade(std::shared_ptr<std::iostream> stream, std::shared_ptr<MSONESTORE::ISecurityContext> context);
    // Copies what names the file, its keys and its write callbacks, so that
    // a write through a copy is announced like one through the original; the
    // open stream stays with `other`.
    Facade(const Facade& other);
    // Over a store the caller has already opened.
    explicit Facade(std::shared_ptr<MSONESTORE::StreamOS> stream);
    Facade& operator=(const Facade&) = delete;
    virtual ~Facade();

    static std::shared_ptr<Facade> Create(const String& path);

    virtual std::shared_ptr<MSONESTORE::StreamOS> createStream() const;
    virtual std::shared_ptr<FormatObjectFactory> formatObjectFactory(
        UUIDex osid, std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
        std::vector<MSONESTORE::RootReference> roots);
    virtual std::shared_ptr<Facade> clone();
    virtual std::shared_ptr<FormatObjectFactory> formatObjectFactory();

    const String& path() const { return path_; }
    std::shared_ptr<MSONESTORE::ISecurityContext> securityContext() const { return securityContext_; }
    void setOnBeforWriteRevision(std::function<void()> callback) { beforeWrite_ = std::move(callback); }
    void setOnAfterWriteRevision(std::function<void()> callback) { afterWrite_ = std::move(callback); }

    // Every change this facade (or a copy of it) makes to its file goes
    // through here: the before-write callback, the write, the after-write
    // callback. A callback that throws stops what follows it. Writers that
    // work on a store of their own over this file use it too.
    void WriteThroughCallbacks(const std::function<void()>& write);

    // The facade's store, opened on the first call. A store opened for
    // reading is opened again when a later call asks to write (which waits
    // for other readers of the file like any writer); a store that failed to
    // open is not kept.
    std::shared_ptr<MSONESTORE::StreamOS> fileStream(FileOpenMode mode, MSONESTORE::FileReadMode readMode);
    std::shared_ptr<MSONESTORE::StreamOS> fileStream(MSONESTORE::FileReadMode readMode);

    UUID GetFileId();
    std::shared_ptr<TocObjectSpace> GetTocData();
    std::shared_ptr<SectionObjectSpace> GetSectionData(
        std::shared_ptr<MSONESTORE::EncryptionData>* encryption);
    std::shared_ptr<SectionObjectSpace> GetSectionData(
        std::shared_ptr<MSONESTORE::EncryptionData>* encryption, UUID& fileId, MSONESTORE::OneFileType* type);
    std::shared_ptr<JcidSectionMetaData> GetSectionMetadata(
        std::shared_ptr<MSONESTORE::EncryptionData>* encryption);
    void GetSectionInfo(MSONESTORE::OneFileType* type, MSONESTORE::FileVersion* version);

    // Null (and a log line) when the file has no such page or the page has
    // no current revision.
    std::shared_ptr<PageObjectSpace> GetPageData(const UUIDex& pageOsid);
    std::shared_ptr<JcidPageMetaData> GetPageMetaOnly(const UUIDex& pageOsid);
    std::shared_ptr<JcidRevisionMetaData> GetRevisionMetaOnly(const UUIDex& pageOsid);
    // The result keeps the page's tree alive for its ink containers. A page
    // the section does not hold throws std::out_of_range.
    PageObjectsForSearch GetPageObjectsForSearch(const UUIDex& pageOsid, unsigned* color);

    UUIDex GetPageLatestRevisionID(const UUIDex& osid);
    std::shared_ptr<MSONESTORE::RevisionManifestList> GetRevisionManifestList(const UUIDex& osid);
    std::shared_ptr<FormatObjectFactory> GetFormatObjectFactory(
        const UUIDex& osid, std::shared_ptr<MSONESTORE::RevisionManifestList> list);
    bool HasAttachment(const UUID& fileId);
    void InitPageRead(MSONESTORE::StreamOS& stream, const UUIDex& pageOsid, MSONESTORE::TransactionLog& log,
                      std::shared_ptr<MSONESTORE::ObjectSpaceManifestListReferenceFND>& out);

    // Creates the file with an empty root object space. An existing file is
    // refused ("File already exists: " and the path) unless `overwrite` is
    // set; a file that could not be written whole is removed again.
    void CreateOneStoreFile(const UUID& fileType, const UUID& ancestor, const UUID& fileId,
                            const UUIDex& rootOsid, unsigned ffv, std::shared_ptr<FSManager> fs,
                            bool overwrite = false);
    // The same with a new root object space (counter 1) and the format
    // version the store writes by default.
    void CreateOneStoreFile(const UUID& fileType, const UUID& ancestor, const UUID& fileId,
                            std::shared_ptr<FSManager> fs, bool overwrite = false);
    // A further object space with an empty revision list.
    std::shared_ptr<MSONESTORE::RevisionManifestList> CreateNewOS(const UUIDex& osid);
    // Appends `manifest` to the object space and returns its revision id.
    // A revision of the default role and context must depend on the current
    // revision of the default branch whenever there is one; otherwise
    // somebody wrote in between and nothing is written ("Problem detected
    // when writing new revision..."). The mode is not consulted: writes
    // always open the file for reading and writing.
    UUIDex WriteRevision(const UUIDex& osid, std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
                         FileOpenMode mode);
    // The same; for the root object space (empty `osid` or the root's) the
    // header also takes the ancestor and file identity that are not empty
    // and a fresh name checksum, in the same write.
    UUIDex WriteRevision(const UUIDex& osid, std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
                         const UUID& ancestor, const UUID& fileId, FileOpenMode mode);
    UUIDex _WriteRevision(MSONESTORE::StreamOS& stream, const UUIDex& osid,
                          std::shared_ptr<MSONESTORE::RevisionManifest> manifest, FileOpenMode mode);
    // Gives the file the identity `fileId` and the checksum of its current
    // name; writes (and calls the callbacks) only when either changed.
    void UpdateCRC(const UUID& fileId);

    // A factory holding the revision chain that ends in `root`, newest
    // first; null without a root.
    std::shared_ptr<FormatObjectFactory> InitFactory(UUIDex osid,
                                                     std::shared_ptr<MSONESTORE::RevisionManifest> root,
                                                     MSONESTORE::StreamOS& stream,
                                                     MSONESTORE::TransactionLog* log);
    // The roots in force at `root`: its own, and for each role it does not
    // declare, the one the newest older revision declares.
    std::vector<MSONESTORE::RootReference> FixedRootRefs(std::shared_ptr<MSONESTORE::RevisionManifest> root);
    static void FixRootRef(std::shared_ptr<MSONESTORE::RevisionManifest> root,
                           std::vector<MSONESTORE::RootReference>& refs, RootRole role);

protected:
    std::function<void()>& beforeWrite() { return beforeWrite_; }
    std::function<void()>& afterWrite() { return afterWrite_; }

private:
    std::shared_ptr<MSONESTORE::StreamOS> readStream();
    std::shared_ptr<MSONESTORE::StreamOS> writeStream();
    UUIDex writeRevisionOn(MSONESTORE::StreamOS& stream, const UUIDex& osid,
                           std::shared_ptr<MSONESTORE::RevisionManifest> manifest,
                           const std::function<void()>& beforeList);
    // The page's object-space reference; null (logged) when absent. Throws
    // for a file that is not a section.
    std::shared_ptr<MSONESTORE::ObjectSpaceManifestListReferenceFND> locatePage(MSONESTORE::StreamOS& stream,
                                                                                const UUIDex& pageOsid,
                                                                                const char* what);
    std::shared_ptr<FormatObjectFactory> pageFactory(MSONESTORE::StreamOS& stream, const UUIDex& pageOsid);

    String path_;
    std::shared_ptr<std::iostream> source_;
    std::shared_ptr<MSONESTORE::ISecurityContext> securityContext_;
    std::shared_ptr<MSONESTORE::StreamOS> stream_;
    FileOpenMode streamMode_ = FileOpenModeNone;
    std::function<void()> beforeWrite_;
    std::function<void()> afterWrite_;
};

// Streams of their own over the facade's file, independent of its cached
// one: read and write, read only, write, and create.
std::shared_ptr<MSONESTORE::StreamOS> stream(Facade& facade);
std::shared_ptr<MSONESTORE::StreamOS> stream_inp(Facade& facade);
std::shared_ptr<MSONESTORE::StreamOS> stream_out(Facade& facade);
std::shared_ptr<MSONESTORE::StreamOS> stream_new(Facade& facade);

}  // namespace Korvanth::MSONE
