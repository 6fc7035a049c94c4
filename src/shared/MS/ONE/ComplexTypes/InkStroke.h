#pragma once
// Ink strokes and what they look like. A stroke holds its points and refers to
// a stroke-properties object that every stroke of the same look on a page
// shares; callers ask for a look with an InkStyleDescriptor and the page hands
// back the equal properties object or makes one. The properties also say what
// each point carries (the packet data definition: X and Y, maybe pressure).

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/InkPoints.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/MS/ONE/Generated/JcidInkStrokeGenerated.h"
#include "shared/MS/ONE/Generated/JcidInkStrokePropertiesGenerated.h"

namespace Korvanth::MSONESTORE {
class PrtFourBytesOfLengthFollowedByData;
}

namespace Korvanth::MSONE {

// The packet-property records of a stroke: 32 bytes each (property GUID,
// logical minimum and maximum, unit, resolution).
class InkPacketDataDefinition {
public:
    InkPacketDataDefinition() = default;

    // Takes the stored bytes. 96 bytes mean X, Y and pressure; bytes that are
    // a prefix of the figure template (none included) make a figure.
    void read(const std::vector<uint8_t>& bytes);
    // The bytes to store: those read, else the template the flags choose.
    void getValue(std::vector<uint8_t>& out) const;
    void write(MSONESTORE::PrtFourBytesOfLengthFollowedByData& container) const;

    bool HasPressureData() const { return pressure_; }
    bool IsFigure() const { return figure_; }
    void setPressureDataStatus(bool pressure) { pressure_ = pressure; }

    static const std::vector<uint8_t>& _getFigure();
    static const std::vector<uint8_t>& _getFreeDrawing();
    static const std::vector<uint8_t>& _getWithPressure();

private:
    bool pressure_ = false;
    bool figure_ = false;
    std::vector<uint8_t> bytes_;
};

enum InkStyleDescriptorFieldMask : uint64_t {
    InkWidthField = 0x1,
    InkHeightField = 0x2,
    ColorField = 0x4,
    InkStrokePropsUnknBoolField = 0x8,
    PacketDataDefinitionField = 0x10,
    HighlightUnknProp10Field = 0x40,
    HighlightUnknProp11Field = 0x80,
    HighlightUnknProp12Field = 0x100,
};

// How a stroke should look. Every setter records that the field was set; a
// value that differs from the one held is also recorded as changed.
class InkStyleDescriptor {
public:
    InkStyleDescriptor() = default;

    void setInkWidth(float value);
    void setInkHeight(float value);
    void setColor(uint32_t value);
    void setInkStrokePropsUnknBool(bool value);
    // Not owned: it must outlive every properties object made from this.
    void setPacketDataDefinition(InkPacketDataDefinition* value);
    void setHighlightUnknProp10(uint8_t value);
    void setHighlightUnknProp11(uint8_t value);
    void setHighlightUnknProp12(uint8_t value);
    // Pen types other than 0 also set the highlighter triple.
    void setPenType(uint8_t type);

    float getInkWidth() const { return inkWidth_; }
    float getInkHeight() const { return inkHeight_; }
    uint32_t getColor() const { return color_; }
    bool getInkStrokePropsUnknBool() const { return unknBool_; }
    InkPacketDataDefinition* getPacketDataDefinition() const { return definition_; }
    uint8_t getHighlightUnknProp10() const { return highlight10_; }
    uint8_t getHighlightUnknProp11() const { return highlight11_; }
    uint8_t getHighlightUnknProp12() const { return highlight12_; }
    uint8_t getPenType() const { return penType_; }

    bool IsFieldSet(uint64_t mask) const { return (setMask_ & mask) != 0; }
    bool IsFieldChanged(uint64_t mask) const { return (changedMask_ & mask) != 0; }
    bool inkWidthSetted() const { return IsFieldSet(InkWidthField); }
    bool inkHeightSetted() const { return IsFieldSet(InkHeightField); }
    bool colorSetted() const { return IsFieldSet(ColorField); }
    bool inkStrokePropsUnknBoolSetted() const { return IsFieldSet(InkStrokePropsUnknBoolField); }
    bool packetDataDefinitionSetted() const { return IsFieldSet(PacketDataDefinitionField); }
    bool highlightUnknProp10Setted() const { return IsFieldSet(HighlightUnknProp10Field); }
    bool highlightUnknProp11Setted() const { return IsFieldSet(HighlightUnknProp11Field); }
    bool highlightUnknProp12Setted() const { return IsFieldSet(HighlightUnknProp12Field); }

private:
    template <class T>
    void assign(T& field, T value, uint64_t bit);

    uint64_t changedMask_ = 0;
    uint64_t setMask_ = 0;
    float inkWidth_ = 0.0f;
    float inkHeight_ = 0.0f;
    uint32_t color_ = 0;
    bool unknBool_ = false;
    InkPacketDataDefinition* definition_ = nullptr;
    uint8_t highlight10_ = 0;
    uint8_t highlight11_ = 0;
    uint8_t highlight12_ = 0;
    uint8_t penType_ = 0;
};

// The shared look of strokes; read-only once written.
class JcidInkStrokeProperties : public JcidInkStrokePropertiesGenerated, public IInkStrokeProperties {
public:
    JcidInkStrokeProperties();
    ~JcidInkStrokeProperties() override;

    FormatObject* AsFormatObject() override { return this; }
    int newer(FormatObject*) override { return 2; }
    bool IsReadOnly() const override { return true; }
    void GatherChanges() override;
    void ReadPacketDataDefinition() override;

    // Width, height, colour, the flag, the definition's bytes and the
    // highlighter triple equal (a missing definition counts as free drawing).
    bool EqualToInkStyleDescriptor(const InkStyleDescriptor* descriptor) const;
    void CopyDataFromInkStyleDescriptor(const InkStyleDescriptor* descriptor);
    bool IsHighlight() const;
    void MarkPacketDataDefinitionData();
    void GatherChanges_PacketDataDefinition();
    std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> GetPacketDataDefinitionData() const {
        return m_PacketDataDefinitionData;
    }

private:
    std::unique_ptr<InkPacketDataDefinition> ownDefinition_;
};

class JcidInkStroke : public JcidInkStrokeGenerated {
public:
    JcidInkStroke();
    ~JcidInkStroke() override;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject*) override { return 2; }
    // Its only reference is the shared, read-only look: nothing to merge.
    bool merge_children(FormatObjectMerger&) override { return true; }
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override { build_hierarchy(*this, factory); }
    bool HasOidReferences() const override;
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    void ReadExtendedPointsData() override;

    void GatherChanges_ExtendedPointsData();
    // A new properties object of this stroke alone.
    JcidInkStrokeProperties* CreateInkStrokeProperties();
    JcidInkStrokeProperties* Properties() const;
    const UUIDex& GetInkStrokePropertiesID() const { return m_InkStrokePropertiesID; }
    std::shared_ptr<MSONESTORE::PrtFourBytesOfLengthFollowedByData> GetPointsExtendedData() const {
        return m_PointsExtendedData;
    }
    // Whether the points carry pressure: what the stroke's look says (none
    // means free drawing, without pressure).
    bool WithPressure() const;
};

// Makes `child` a new child of `parent` (fresh identifier, count 1, its
// defaults) and hands it to the parent's object space to own. Throws
// std::runtime_error when the parent has no object space.
void adopt_new_child(FormatObject& parent, FormatObject* child);

// Lets the page object spaces find and make stroke properties by descriptor.
// Idempotent; the ink classes call it before they ask for a look.
void install_ink_style_sharing();

}  // namespace Korvanth::MSONE
