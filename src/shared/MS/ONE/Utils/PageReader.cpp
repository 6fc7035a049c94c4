#include "shared/MS/ONE/Utils/PageReader.h"

#include <stdexcept>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/PictureCache.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

PageReader::PageReader(std::shared_ptr<Facade> facade, const UUIDex& pageOsid) {
    reset(std::move(facade), pageOsid);
}

PageReader::~PageReader() {
    if (reading_) handOverNodes();
}

void PageReader::reset(std::shared_ptr<Facade> facade, const UUIDex& pageOsid) {
    if (reading_) handOverNodes();
    facade_ = std::move(facade);
    pageOsid_ = pageOsid;
    stream_.reset();
    factory_.reset();
    space_.reset();
    reading_ = false;
    cancelled_ = false;
}

void PageReader::prepareFactory() {
    if (!facade_) throw std::invalid_argument("PageReader: no facade");
    auto own = facade_->clone();
    stream_ = own->fileStream(FileOpenModeRead, MSONESTORE::FileReadModeAll);
    if (cancelled_) {
        stream_.reset();
        return;
    }
    if (stream_->header()->fileType(String()) != MSONESTORE::OneFileTypeSection) {
        stream_.reset();
        throw std::runtime_error("Bad file format. Should be 'one' file type. ");
    }
    // The 2007 picture blocks belong to this page and this store alone.
    stream_->pictureCache().ResetImagesRefs2007();
    if (MSONESTORE::find_osref(*stream_->rootFN(), pageOsid_)) {
        factory_ = own->GetFormatObjectFactory(pageOsid_, nullptr);
        if (factory_) space_ = factory_->InitPageObjectSpace(*stream_);
    } else {
        KLOG("di_vav_uvu", 1) << "Page " << pageOsid_.toString() << " was not found" << EndL;
    }
    if (!space_) stream_.reset();
}

void PageReader::beginRead(std::shared_ptr<PageObjectSpace>& out) {
    if (reading_) return;
    try {
        prepareFactory();
    } catch (...) {
        stream_.reset();
        factory_.reset();
        space_.reset();
        throw;
    }
    reading_ = true;
    out = space_;
}

void PageReader::handOverNodes() {
    stream_.reset();
    if (factory_ && space_) {
        std::vector<FormatObject*> nodes;
        factory_->ExtractFormatObjects(nodes);
        space_->RegisterFormatObjects(&nodes);
    }
    reading_ = false;
}

void PageReader::endRead() {
    if (!reading_) return;
    handOverNodes();
}

void PageReader::bindChildren(FormatObject* node) {
    if (node && factory_) node->BindChildrenIfNeeded(factory_.get());
}

void PageReader::buildHierarchyRecursive(FormatObject* node) {
    if (node && factory_) node->BuildHierarchyRecursive(factory_.get());
}

}  // namespace Korvanth::MSONE
