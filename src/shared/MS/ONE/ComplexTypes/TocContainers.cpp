#include "shared/MS/ONE/ComplexTypes/TocContainers.h"

#include <stdexcept>

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/PageNodesSupport.h"

namespace Korvanth::MSONE {

void JcidPersistablePropertyContainerForTOC::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidPersistablePropertyContainerForTOCGenerated::BindChildrenImpl(factory);
    if (m_ChildElementsIDs.empty()) return;
    MarkChildElements();
    bind_typed_list<JcidPersistablePropertyContainerForTOCSection>(
        *this, factory, m_ChildElementsIDs, m_ChildElements, kEntries, "PersistablePropertyContainerForTOC");
}

bool JcidPersistablePropertyContainerForTOC::merge_children(FormatObjectMerger& merger) {
    merge_list(merger, 0x24001CF6, 1, m_ChildElementsIDs);
    return true;
}

void JcidPersistablePropertyContainerForTOC::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    build_hierarchy(*this, factory);
}

void JcidPersistablePropertyContainerForTOC::GatherChanges() {
    JcidPersistablePropertyContainerForTOCGenerated::GatherChanges();
    refresh_list(*this, m_ChildElements, m_ChildElementsIDs, kEntries, kEntryIDs);
}

void JcidPersistablePropertyContainerForTOC::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    for (auto* entry : m_ChildElements) {
        if (entry) children.push_back(entry);
    }
}

JcidPersistablePropertyContainerForTOCSection* JcidPersistablePropertyContainerForTOC::CreateSection() {
    if (!factory_) throw std::runtime_error("Table of contents has no factory to create a section");
    FormatObject* made = factory_->CreateFormatObject(typeid(JcidPersistablePropertyContainerForTOCSection));
    auto* entry = dynamic_cast<JcidPersistablePropertyContainerForTOCSection*>(made);
    if (!entry) {
        delete made;
        throw std::runtime_error("Table of contents could not create a section");
    }
    own_in_object_space(*this, entry);
    entry->InitAsChild(this);
    MarkChildElements();
    m_ChildElements.push_back(entry);
    return entry;
}

uint32_t JcidPersistablePropertyContainerForTOC::NotebookElementOrderingIdForGUID(const UUID& guid) const {
    for (auto* entry : m_ChildElements) {
        if (entry && entry->GetFileIdentityGuid() == guid) return entry->GetNotebookElementOrderingId();
    }
    return 0;
}

}  // namespace Korvanth::MSONE
