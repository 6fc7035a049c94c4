#pragma once
// A page object space without roots that owns the test nodes handed to it,
// for tests of identifiers, binding and cascades that need no file.

#include "TestNodes.h"
#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"

namespace OMTest {

struct Space {
    Korvanth::MSONE::PageObjectSpace space{testId(900), nullptr, nullptr};

    TestNode* own(TestNode* node) {
        space.RegisterFormatObject(node);
        node->SetObjectSpace(&space);
        return node;
    }

    // A new outline with its defaults, identifier testId(1) and one
    // reference, owned by this space: the root outline tests build rows in.
    Korvanth::MSONE::JcidOutlineNode* newOutline() {
        auto* outline = new Korvanth::MSONE::JcidOutlineNode();
        space.RegisterFormatObject(outline);
        outline->SetObjectSpace(&space);
        outline->SetOid(testId(1));
        outline->SetRefCount(1);
        outline->InitPropertyDefaults();
        return outline;
    }
};

}  // namespace OMTest
