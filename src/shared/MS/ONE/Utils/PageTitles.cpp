#include "shared/MS/ONE/Utils/PageTitles.h"

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"

namespace Korvanth::MSONE {

String page_title_get_actual(IFormatObjectFactory& factory, bool& fromContent) {
    fromContent = false;
    auto* manifest = dynamic_cast<JcidPageManifestNode*>(
        factory.GetRootObject(RootRole::Content, typeid(JcidPageManifestNode)));
    if (manifest) {
        if (JcidPageNode* page = manifest->GetPageNode()) {
            String title = page->GetCachedTitleStringFromPage();
            if (!title.empty()) return title;
        }
    }
    auto* metaData =
        dynamic_cast<JcidPageMetaData*>(factory.GetRootObject(RootRole::MetaData, typeid(JcidPageMetaData)));
    return metaData ? metaData->GetCachedTitleString() : String();
}

}  // namespace Korvanth::MSONE
