// A page's geometry, background, rule lines and title style: read from the
// page node, and written back only where they differ from what was read.

#include <cmath>
#include <limits>

#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/PageNode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/UtilsNS/Threads/KRThread.h"

using Korvanth::MSONE::JcidPageNode;

namespace {

JcidPageNode* pageNodeOf(const MWPage::SpacePtr& space) {
    if (!space || !space->PageManifestNode()) return nullptr;
    return space->PageManifestNode()->GetPageNode();
}

bool floatsDiffer(float a, float b) {
    return std::fabs(a - b) > std::numeric_limits<float>::epsilon();
}

}  // namespace

float MWPage::halfInchToPixel(float value) {
    float result = value * 48.0f;
    result = result * 0.5f;
    return result;
}

float MWPage::pixelToHalfInch(float value) {
    float result = value + value;
    result = result / 48.0f;
    return result;
}

MWPageLoadedState MWPage::_loadedState() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return loadedState_.value_or(MWPageLoadedState{});
}

void MWPage::_setLoadedState(const MWPageLoadedState& state) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    loadedState_ = state;
}

void MWPage::loadPageProperties() {
    loadPageProperties(nullptr, nullptr);
}

void MWPage::loadPageProperties(PagePaperStyle* paper, PageTitleStyle* title) {
    auto space = getPageDataWithFacade(facade());
    JcidPageNode* node = pageNodeOf(space);
    if (!node) return;
    loadPagePropertiesFromPageNode(node);
    if (title) *title = getTitleStyleFromPageNode(node);
    if (paper) *paper = getPaperStyle();
}

void MWPage::loadPagePropertiesFromPageNode(JcidPageNode* node) {
    if (!node) return;
    MWPageLoadedState state;
    state.portraitPage = node->GetPortraitPage();
    state.pageWidth = node->GetPageWidth();
    state.pageHeight = node->GetPageHeight();
    state.marginOriginX = node->GetPageMarginOriginX();
    state.marginOriginY = node->GetPageMarginOriginY();
    state.marginLeft = node->GetPageMarginLeft();
    state.marginRight = node->GetPageMarginRight();
    state.marginTop = node->GetPageMarginTop();
    state.marginBottom = node->GetPageMarginBottom();
    state.bgColor = node->GetBGColor();
    state.ruleHorizontalType = node->GetRuleHorizontalType();
    state.ruleHorizontalSpaceInches = node->GetRuleHorizontalSpace();
    state.ruleHorizontalSpace = halfInchToPixel(state.ruleHorizontalSpaceInches);
    state.ruleHorizontalColor = node->GetRuleHorizontalColor();
    state.ruleVerticalType = node->GetRuleVerticalType();
    state.ruleVerticalSpaceInches = node->GetRuleVerticalSpace();
    state.ruleVerticalSpace = halfInchToPixel(state.ruleVerticalSpaceInches);
    state.ruleVerticalColor = node->GetRuleVerticalColor();
    _setLoadedState(state);

    portraitPage = state.portraitPage;
    pageWidth = state.pageWidth;
    pageHeight = state.pageHeight;
    marginOriginX = state.marginOriginX;
    marginOriginY = state.marginOriginY;
    marginLeft = state.marginLeft;
    marginRight = state.marginRight;
    marginTop = state.marginTop;
    marginBottom = state.marginBottom;
    pageKRColor = state.bgColor;
    ruleHorizontalType = state.ruleHorizontalType;
    ruleHorizontalSpace = state.ruleHorizontalSpace;
    ruleHorizontalSpaceInches = state.ruleHorizontalSpaceInches;
    ruleHorizontalColor = state.ruleHorizontalColor;
    ruleVerticalType = state.ruleVerticalType;
    ruleVerticalSpace = state.ruleVerticalSpace;
    ruleVerticalSpaceInches = state.ruleVerticalSpaceInches;
    ruleVerticalColor = state.ruleVerticalColor;

    PagePaperStyle paper;
    paper.ruleHorizontalType = ruleHorizontalType;
    paper.ruleVerticalType = ruleVerticalType;
    paper.ruleHorizontalSpaceInches = ruleHorizontalSpaceInches;
    paper.ruleVerticalSpaceInches = ruleVerticalSpaceInches;
    paper.ruleHorizontalColor = ruleHorizontalColor;
    paper.ruleVerticalColor = ruleVerticalColor;
    pagePaperStyle = paper;
}

void MWPage::savePageProperties() {
    // The reading store is closed before the write opens the file.
    auto space = getPageDataWithFacade(facade());
    JcidPageNode* node = pageNodeOf(space);
    if (node) {
        MWPageLoadedState state = _loadedState();
        if (portraitPage != state.portraitPage) {
            node->SetPortraitPage(portraitPage);
            state.portraitPage = portraitPage;
        }
        auto floatField = [&](float value, float& loaded, auto setter) {
            if (!floatsDiffer(value, loaded)) return;
            (node->*setter)(value);
            loaded = value;
        };
        floatField(pageWidth, state.pageWidth, &JcidPageNode::SetPageWidth);
        floatField(pageHeight, state.pageHeight, &JcidPageNode::SetPageHeight);
        floatField(marginOriginX, state.marginOriginX, &JcidPageNode::SetPageMarginOriginX);
        floatField(marginOriginY, state.marginOriginY, &JcidPageNode::SetPageMarginOriginY);
        floatField(marginLeft, state.marginLeft, &JcidPageNode::SetPageMarginLeft);
        floatField(marginRight, state.marginRight, &JcidPageNode::SetPageMarginRight);
        floatField(marginTop, state.marginTop, &JcidPageNode::SetPageMarginTop);
        floatField(marginBottom, state.marginBottom, &JcidPageNode::SetPageMarginBottom);
        if (pageKRColor != state.bgColor) {
            node->SetBGColor(pageKRColor);
            state.bgColor = pageKRColor;
        }
        if (ruleHorizontalType != state.ruleHorizontalType) {
            node->SetRuleHorizontalType(ruleHorizontalType);
            state.ruleHorizontalType = ruleHorizontalType;
        }
        if (floatsDiffer(ruleHorizontalSpaceInches, state.ruleHorizontalSpaceInches)) {
            node->SetRuleHorizontalSpace(ruleHorizontalSpaceInches);
            node->SetUnknown3ForPage(ruleSpaceForOneNoteMenu);
            node->SetUnknown4ForPage(ruleSpaceForOneNoteMenu);
            state.ruleHorizontalSpace = ruleHorizontalSpace;
            state.ruleHorizontalSpaceInches = ruleHorizontalSpaceInches;
        }
        if (ruleHorizontalColor != state.ruleHorizontalColor) {
            node->SetRuleHorizontalColor(ruleHorizontalColor);
            state.ruleHorizontalColor = ruleHorizontalColor;
        }
        if (ruleVerticalType != state.ruleVerticalType) {
            node->SetRuleVerticalType(ruleVerticalType);
            state.ruleVerticalType = ruleVerticalType;
        }
        if (floatsDiffer(ruleVerticalSpaceInches, state.ruleVerticalSpaceInches)) {
            node->SetRuleVerticalSpace(ruleVerticalSpaceInches);
            node->SetUnknown3ForPage(ruleSpaceForOneNoteMenu);
            node->SetUnknown4ForPage(ruleSpaceForOneNoteMenu);
            state.ruleVerticalSpace = ruleVerticalSpace;
            state.ruleVerticalSpaceInches = ruleVerticalSpaceInches;
        }
        if (ruleVerticalColor != state.ruleVerticalColor) {
            node->SetRuleVerticalColor(ruleVerticalColor);
            state.ruleVerticalColor = ruleVerticalColor;
        }
        // The loaded state follows the file only once the file has it.
        bool written = false;
        runOnStoreThread([&] { written = updateContent(space); });
        if (written) _setLoadedState(state);
    }
    notifyPageChanged();
}

PageTitleStyle MWPage::getTitleStyle() {
    auto space = getPageDataWithFacade(facade());
    return getTitleStyleFromPageNode(pageNodeOf(space));
}

PageTitleStyle MWPage::getTitleStyleFromPageNode(JcidPageNode* node) {
    PageTitleStyle style;
    if (!node) return style;
    if (auto* title = node->GetTitle()) style.type = static_cast<int>(title->determineMWPageTitleType());
    return style;
}

void MWPage::setTitleStyle(const PageTitleStyle& style) {
    auto space = getPageDataWithFacade(facade());
    JcidPageNode* node = pageNodeOf(space);
    if (!node) return;
    const int kind = (style.type >= 1 && style.type <= 3) ? style.type : 0;
    if (kind == 0) {
        node->DeleteAllTitleNodes();
    } else {
        Korvanth::String date;
        Korvanth::String time;
        if (kind >= 2 && dateCreated()) date = dateCreated()->ToLongDateStringAsLocalTime();
        if (kind == 3 && dateCreated()) time = dateCreated()->ToTimeStringAsLocalTime();
        if (auto* title = node->GetTitle()) {
            if (static_cast<int>(title->determineMWPageTitleType()) == kind) return;
            title->DeleteTitleDate();
            title->CreateTitleDate(date, time);
        } else {
            node->CreateTitleNodes(Korvanth::String(), date, time);
        }
    }
    runOnStoreThread([&] { updateContent(space); });
    pageTitleStyle.type = kind;
}

PagePaperStyle MWPage::getPaperStyle() {
    if (!pagePaperStyle) pagePaperStyle = PagePaperStyle{};
    return *pagePaperStyle;
}

void MWPage::setPaperStyle(const PagePaperStyle& style) {
    pagePaperStyle = style;
    ruleVerticalType = style.ruleVerticalType;
    ruleVerticalSpaceInches = style.ruleVerticalSpaceInches;
    ruleVerticalSpace = halfInchToPixel(ruleVerticalSpaceInches);
    ruleVerticalColor = style.ruleVerticalColor;
    ruleHorizontalType = style.ruleHorizontalType;
    ruleHorizontalSpaceInches = style.ruleHorizontalSpaceInches;
    ruleHorizontalSpace = halfInchToPixel(ruleHorizontalSpaceInches);
    ruleHorizontalColor = style.ruleHorizontalColor;
    ruleSpaceForOneNoteMenu = style.ruleSpaceForOneNoteMenu;
}
