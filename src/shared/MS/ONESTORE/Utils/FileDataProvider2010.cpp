#include "shared/MS/ONESTORE/Utils/FileDataProvider2010.h"

#include <algorithm>
#include <istream>
#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileDataNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/FileDataStoreObject.h"
#include "shared/MS/ONESTORE/Utils/PictureCache.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

FileDataStoreListReferenceFND* fileListReference(const StreamOS& stream) {
    return stream.rootFN() ? stream.rootFN()->fileDataStoreListRef() : nullptr;
}

}  // namespace

FileDataProvider2010::FileDataProvider2010(StreamOS& stream) : stream_(stream) {
    if (fileListReference(stream_)) _read();
}

FileDataProvider2010::FileDataProvider2010(StreamOS& stream, const std::list<UUID>& guids)
    : stream_(stream), guids_(guids) {}

FileDataProvider2010::~FileDataProvider2010() = default;

void FileDataProvider2010::_read() {
    std::shared_ptr<FileNodeList> list;
    try {
        list = stream_.fileNodeList(fileListReference(stream_)->GetFndChunkRef(), false, true);
    } catch (const std::exception& error) {
        KLOG("re_vivuzodo_zid", 1) << "The file data store list cannot be opened: " << error.what() << EndL;
        return;
    }
    // Files listed before a damaged node stay readable.
    try {
        while (std::shared_ptr<FileNode> node = list->ReadNext(FileNodeList::ModeFull, true)) {
            auto reference = std::dynamic_pointer_cast<FileDataStoreObjectReferenceFND>(node);
            if (!reference) {
                KLOG("re_vivuzodo_zid", 1)
                    << "Wrong FileNode type met in the list of references to files" << EndL;
                continue;
            }
            references_.push_back(reference);
            guids_.push_back(reference->guidReference);
        }
    } catch (const std::exception& error) {
        KLOG("re_vivuzodo_zid", 1) << "The file data store list is damaged: " << error.what() << EndL;
    }
}

std::shared_ptr<std::istream> FileDataProvider2010::Get(const UUID& guid) {
    for (const auto& reference : references_)
        if (reference->guidReference == guid) return reference->ReadFile(stream_);
    return nullptr;
}

UUID FileDataProvider2010::Put(std::istream& in, const UUID& guid) {
    const std::shared_ptr<Header> header = stream_.header();
    if (header->fileType(String()) != OneFileTypeSection) throw UnsupportedFormatError("Bad file format.");
    // The file data store is a structure of 2010 sections; older sections
    // keep pictures in their picture objects and cannot take it.
    if (!header->isSection2010())
        throw UnsupportedFormatError("Unable to embed a file in a section of file version 1");

    if (std::find(guids_.begin(), guids_.end(), guid) != guids_.end()) return guid;

    std::shared_ptr<FileNodeList> list;
    if (FileDataStoreListReferenceFND* reference = fileListReference(stream_)) {
        try {
            list = stream_.fileNodeList(reference->GetFndChunkRef(), false, false);
        } catch (const std::exception& error) {
            // A new list in its place would hide every file of this one.
            KLOG("re_vivuzodo_zid", 1)
                << "The file data store list cannot be opened: " << error.what() << EndL;
            throw DamagedFileError("Unable to embed a file: the file data store list is damaged");
        }
    } else {
        write_file_list(stream_);
        list = stream_.fileNodeList(fileListReference(stream_)->GetFndChunkRef(), false, false);
    }

    auto node = std::make_shared<FileDataStoreObjectReferenceFND>();
    node->guidReference = guid;
    {
        TransactionLogger transaction(stream_);
        node->WriteFile(in, stream_);
        list->WriteNext(node.get());
    }
    references_.push_back(node);
    // Known from now on, so that the same GUID is not stored twice.
    guids_.push_back(guid);
    return guid;
}

FileDataProvider2007::FileDataProvider2007(StreamOS& stream)
    : stream_(stream), guids_(stream.pictureCache().Guids()) {}

std::shared_ptr<std::istream> FileDataProvider2007::Get(const UUID& guid) {
    std::shared_ptr<FileNodeChunkReference> block = stream_.pictureCache().Find(guid);
    if (!block) return nullptr;
    return FileDataStoreObject2007().Read(block, stream_);
}

UUID FileDataProvider2007::Put(std::istream&, const UUID&) {
    throw UnsupportedFormatError("Not Implemented Exception");
}

void write_file_list(StreamOS& stream) {
    TransactionLogger transaction(stream);
    auto node = std::make_shared<FileDataStoreListReferenceFND>();
    std::shared_ptr<FileNodeChunkReference> chunk = stream.GetNextEmptyChunk();
    node->SetFndChunkRef(chunk);
    stream.rootFN()->WriteAddFileList(node, stream);
    stream.fileNodeList(chunk, true, false);
}

}  // namespace Korvanth::MSONESTORE
