#pragma once
// A page object space without roots that owns the test nodes handed to it,
// for tests of identifiers, binding and cascades that need no file.

#include "TestNodes.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"

namespace OMTest {

struct Space {
    Korvanth::MSONE::PageObjectSpace space{testId(900), nullptr, nullptr};

    TestNode* own(TestNode* node) {
        space.RegisterFormatObject(node);
        node->SetObjectSpace(&space);
        return node;
    }
};

}  // namespace OMTest
