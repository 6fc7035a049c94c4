// Every page of every native fixture: its outline trees bind completely, and
// cutting any outline element and running the restore action gives back the
// same tree, with the same reference counts and the same identifiers apart
// from the restored subtree (restored objects are written as new ones); the
// container written back reads the same child list.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "../support/ReadObjectSpace.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"
#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"

using namespace OMTest;

namespace {

struct Row {
    uint32_t jcid;
    uint32_t refCount;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rowsOf(FormatObject& root) {
    std::vector<Row> out;
    for (FormatObject* node : tree_pre_order(root))
        out.push_back({node->GetJCID().GetValue(), node->GetRefCount()});
    return out;
}

std::list<UUIDex> childIds(ElementChildNodesContainer& c) {
    std::list<UUIDex> out;
    for (auto* child : *c.GetElementChildNodes()) out.push_back(child->AsFormatObject()->GetOid());
    return out;
}

// The container as written, read back into a fresh node of its class.
std::list<UUIDex> writtenChildIds(ElementChildNodesContainer& c) {
    c.HasChanges();
    auto stored = c.GetObjectSpaceObject();
    std::unique_ptr<ElementChildNodesContainer> fresh;
    if (dynamic_cast<JcidOutlineNode*>(&c)) {
        fresh = std::make_unique<JcidOutlineNode>();
    } else if (dynamic_cast<JcidOutlineGroup*>(&c)) {
        fresh = std::make_unique<JcidOutlineGroup>();
    } else {
        fresh = std::make_unique<JcidOutlineElementNode>();
    }
    fresh->ReadObjectSpaceObject(stored);
    return *fresh->GetElementChildNodesIDs();
}

bool isOutlineContainer(FormatObject* node) {
    return dynamic_cast<JcidOutlineNode*>(node) || dynamic_cast<JcidOutlineGroup*>(node) ||
           dynamic_cast<JcidOutlineElementNode*>(node);
}

}  // namespace

TEST(OutlineFixtures, EveryElementCutsAndRestoresToTheSameTree) {
    size_t outlines = 0;
    size_t elements = 0;
    for (const auto& path : TestSupport::nativeStores()) {
        if (path.extension() != ".one") continue;
        SCOPED_TRACE(TestSupport::fixtureName(path));
        auto stream = openStore(path, false);
        for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
            ReadSpace read;
            try {
                read = readObjectSpace(*stream, osid);
            } catch (const std::exception&) {
                continue;  // locked section
            }
            auto* page = dynamic_cast<PageObjectSpace*>(read.space.get());
            if (!page || !page->ContentRoot()) continue;
            std::vector<JcidOutlineNode*> pageOutlines;
            for (FormatObject* node : tree_pre_order(*page->ContentRoot())) {
                if (auto* outline = dynamic_cast<JcidOutlineNode*>(node)) pageOutlines.push_back(outline);
            }
            for (JcidOutlineNode* outline : pageOutlines) {
                ++outlines;
                ASSERT_TRUE(outline->IsChildrenBound());
                EXPECT_EQ(outline->GetElementChildNodes()->size(),
                          outline->GetElementChildNodesIDs()->size());
                std::list<JcidOutlineElementNode*> all;
                ElementChildNodesContainer::CopyAllChildren(outline, all);
                for (JcidOutlineElementNode* element : all) {
                    FormatObject* parentObject = element->GetParent();
                    if (!isOutlineContainer(parentObject)) continue;
                    auto* parent = dynamic_cast<ElementChildNodesContainer*>(parentObject);
                    ++elements;
                    const std::vector<Row> before = rowsOf(*outline);
                    std::set<UUIDex> kept;
                    std::set<FormatObject*> subtree;
                    for (FormatObject* n : tree_pre_order(*element)) subtree.insert(n);
                    for (FormatObject* n : tree_pre_order(*outline)) {
                        if (!subtree.count(n) && !dynamic_cast<JcidOutlineGroup*>(n))
                            kept.insert(n->GetOid());
                    }

                    auto restore = parent->DeleteChild(element->GetOid());
                    ASSERT_TRUE(restore);
                    EXPECT_EQ(element->GetRefCount(), 0u);
                    restore();

                    EXPECT_EQ(rowsOf(*outline), before);
                    std::set<UUIDex> now;
                    for (FormatObject* n : tree_pre_order(*outline)) now.insert(n->GetOid());
                    for (const UUIDex& id : kept) EXPECT_TRUE(now.count(id));
                    auto* container = dynamic_cast<ElementChildNodesContainer*>(element->GetParent());
                    ASSERT_TRUE(container);
                    EXPECT_EQ(writtenChildIds(*container), childIds(*container));
                }
            }
        }
    }
    std::cout << "[ outlines ] " << outlines << " outlines, " << elements << " elements cut and restored\n";
    EXPECT_GT(outlines, 50u);
    EXPECT_GT(elements, 200u);
}
