#include "shared/MS/ONE/ComplexTypes/InkStroke.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

namespace Korvanth::MSONE {

namespace {

constexpr uint64_t kStrokePropertiesObject = uint64_t{1} << 1;
constexpr uint64_t kStrokePropertiesId = uint64_t{1} << 2;
constexpr uint64_t kStrokePoints = uint64_t{1} << 3;
constexpr uint64_t kStrokeExtendedData = uint64_t{1} << 9;
constexpr uint64_t kDefinitionObject = uint64_t{1} << 4;
constexpr uint64_t kDefinitionData = uint64_t{1} << 5;

// GUIDs of the packet properties, in their stored byte order.
constexpr uint8_t kGuidX[16] = {0x8F, 0x6A, 0x8A, 0x59, 0xC0, 0x52, 0xA0, 0x4B,
                                0x93, 0xAF, 0xAF, 0x35, 0x74, 0x11, 0xA5, 0x61};
constexpr uint8_t kGuidY[16] = {0x75, 0x9F, 0x3F, 0xB5, 0xE0, 0x04, 0x98, 0x44,
                                0xA7, 0xEE, 0xC3, 0x0D, 0xBB, 0x5A, 0x90, 0x11};
constexpr uint8_t kGuidPressure[16] = {0x2D, 0x50, 0x07, 0x73, 0xF4, 0xF9, 0x18, 0x4E,
                                       0xB3, 0xF2, 0x2C, 0xE1, 0xB1, 0xA3, 0x61, 0x0C};

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void record(std::vector<uint8_t>& out, const uint8_t (&guid)[16], int32_t minimum, int32_t maximum,
            uint32_t unit, uint32_t resolutionBits) {
    out.insert(out.end(), guid, guid + 16);
    put32(out, static_cast<uint32_t>(minimum));
    put32(out, static_cast<uint32_t>(maximum));
    put32(out, unit);
    put32(out, resolutionBits);
}

// Stands in for a missing definition: free drawing, without pressure.
const InkPacketDataDefinition& freeDrawing() {
    static const InkPacketDataDefinition definition;
    return definition;
}

bool sameBytes(const InkPacketDataDefinition* a, const InkPacketDataDefinition* b) {
    std::vector<uint8_t> left, right;
    (a ? *a : freeDrawing()).getValue(left);
    (b ? *b : freeDrawing()).getValue(right);
    return left == right;
}

}  // namespace

// --- packet data definition --------------------------------------------------

const std::vector<uint8_t>& InkPacketDataDefinition::_getFigure() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        record(out, kGuidX, INT32_MIN, INT32_MAX, 2, 0x447A0000);
        record(out, kGuidY, INT32_MIN, INT32_MAX, 2, 0x447A0000);
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& InkPacketDataDefinition::_getFreeDrawing() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        record(out, kGuidX, 0, 1680, 2, 0x41E2A4E9);
        record(out, kGuidY, 0, 1050, 2, 0x41E306EB);
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& InkPacketDataDefinition::_getWithPressure() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        record(out, kGuidX, 0, 32767, 1, 0x45783C1F);
        record(out, kGuidY, 0, 32767, 1, 0x45A579FD);
        record(out, kGuidPressure, 0, 32767, 0, 0x00000000);
        return out;
    }();
    return bytes;
}

void InkPacketDataDefinition::read(const std::vector<uint8_t>& bytes) {
    bytes_ = bytes;
    pressure_ = bytes.size() == 96;
    const auto& figure = _getFigure();
    if (bytes.size() <= figure.size() && std::equal(bytes.begin(), bytes.end(), figure.begin())) {
        figure_ = true;
    }
}

void InkPacketDataDefinition::getValue(std::vector<uint8_t>& out) const {
    if (!bytes_.empty()) {
        out = bytes_;
    } else if (figure_) {
        out = _getFigure();
    } else if (pressure_) {
        out = _getWithPressure();
    } else {
        out = _getFreeDrawing();
    }
}

void InkPacketDataDefinition::write(MSONESTORE::PrtFourBytesOfLengthFollowedByData& container) const {
    std::vector<uint8_t> bytes;
    getValue(bytes);
    container.SetData(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    container.SetCB(static_cast<uint32_t>(bytes.size()));
}

// --- style descriptor ----------------------------------------------------------

template <class T>
void InkStyleDescriptor::assign(T& field, T value, uint64_t bit) {
    setMask_ |= bit;
    bool differs = field != value;
    if constexpr (std::is_floating_point_v<T>) differs = differs || std::isnan(value);
    if (differs) {
        field = value;
        changedMask_ |= bit;
    }
}

void InkStyleDescriptor::setInkWidth(float value) {
    assign(inkWidth_, value, InkWidthField);
}
void InkStyleDescriptor::setInkHeight(float value) {
    assign(inkHeight_, value, InkHeightField);
}
void InkStyleDescriptor::setColor(uint32_t value) {
    assign(color_, value, ColorField);
}
void InkStyleDescriptor::setInkStrokePropsUnknBool(bool value) {
    assign(unknBool_, value, InkStrokePropsUnknBoolField);
}
void InkStyleDescriptor::setPacketDataDefinition(InkPacketDataDefinition* value) {
    assign(definition_, value, PacketDataDefinitionField);
}
void InkStyleDescriptor::setHighlightUnknProp10(uint8_t value) {
    assign(highlight10_, value, HighlightUnknProp10Field);
}
void InkStyleDescriptor::setHighlightUnknProp11(uint8_t value) {
    assign(highlight11_, value, HighlightUnknProp11Field);
}
void InkStyleDescriptor::setHighlightUnknProp12(uint8_t value) {
    assign(highlight12_, value, HighlightUnknProp12Field);
}

void InkStyleDescriptor::setPenType(uint8_t type) {
    penType_ = type;
    if (type == 0) return;
    setHighlightUnknProp10(type == 2 ? uint8_t{1} : type);
    setHighlightUnknProp11(9);
    setHighlightUnknProp12(127);
}

// --- stroke properties -----------------------------------------------------------

JcidInkStrokeProperties::JcidInkStrokeProperties() = default;
JcidInkStrokeProperties::~JcidInkStrokeProperties() = default;

void JcidInkStrokeProperties::ReadPacketDataDefinition() {
    auto definition = std::make_unique<InkPacketDataDefinition>();
    if (m_PacketDataDefinitionData) {
        const auto& data = m_PacketDataDefinitionData->GetData();
        definition->read(std::vector<uint8_t>(data.begin(), data.end()));
    } else {
        definition->read({});
    }
    SetPacketDataDefinition(definition.get());
    ownDefinition_ = std::move(definition);
    AcceptChanges();
}

bool JcidInkStrokeProperties::EqualToInkStyleDescriptor(const InkStyleDescriptor* d) const {
    if (d == nullptr) return false;
    return GetInkWidth() == d->getInkWidth() && GetInkHeight() == d->getInkHeight() &&
           GetInkStrokePropsUnknBool() == d->getInkStrokePropsUnknBool() && GetColor() == d->getColor() &&
           sameBytes(d->getPacketDataDefinition(), GetPacketDataDefinition()) &&
           GetHighlightUnkn10() == d->getHighlightUnknProp10() &&
           GetHighlightUnkn11() == d->getHighlightUnknProp11() &&
           GetHighlightUnkn12() == d->getHighlightUnknProp12();
}

void JcidInkStrokeProperties::CopyDataFromInkStyleDescriptor(const InkStyleDescriptor* d) {
    if (d == nullptr) return;
    if (d->inkWidthSetted()) SetInkWidth(d->getInkWidth());
    if (d->inkHeightSetted()) SetInkHeight(d->getInkHeight());
    if (d->inkStrokePropsUnknBoolSetted()) SetInkStrokePropsUnknBool(d->getInkStrokePropsUnknBool());
    if (d->colorSetted()) SetColor(d->getColor());
    if (d->packetDataDefinitionSetted()) SetPacketDataDefinition(d->getPacketDataDefinition());
    if (d->highlightUnknProp10Setted()) SetHighlightUnkn10(d->getHighlightUnknProp10());
    if (d->highlightUnknProp11Setted()) SetHighlightUnkn11(d->getHighlightUnknProp11());
    if (d->highlightUnknProp12Setted()) SetHighlightUnkn12(d->getHighlightUnknProp12());
}

bool JcidInkStrokeProperties::IsHighlight() const {
    return GetHighlightUnkn10() == 1 && GetHighlightUnkn11() == 9 && GetHighlightUnkn12() == 127;
}

void JcidInkStrokeProperties::MarkPacketDataDefinitionData() {
    _setFieldMask(kDefinitionData);
}

void JcidInkStrokeProperties::GatherChanges_PacketDataDefinition() {
    // A stored look is never rewritten: its bytes stay as they were read,
    // and one stored without a definition is not given one.
    if (!IsNew()) return;
    if (!m_PacketDataDefinitionData) {
        m_PacketDataDefinitionData =
            std::make_shared<MSONESTORE::PrtFourBytesOfLengthFollowedByData>(0x1C00340A);
    }
    const InkPacketDataDefinition* definition = GetPacketDataDefinition();
    (definition ? *definition : freeDrawing()).write(*m_PacketDataDefinitionData);
    _setChangedMask(kDefinitionData);
    _setNotEmptyMask(kDefinitionObject | kDefinitionData);
}

void JcidInkStrokeProperties::GatherChanges() {
    GatherChanges_PacketDataDefinition();
}

// --- stroke ----------------------------------------------------------------------

JcidInkStroke::JcidInkStroke() = default;
JcidInkStroke::~JcidInkStroke() = default;

JcidInkStrokeProperties* JcidInkStroke::Properties() const {
    return dynamic_cast<JcidInkStrokeProperties*>(GetInkStrokeProperties());
}

bool JcidInkStroke::WithPressure() const {
    const JcidInkStrokeProperties* properties = Properties();
    const InkPacketDataDefinition* definition = properties ? properties->GetPacketDataDefinition() : nullptr;
    return definition != nullptr && definition->HasPressureData();
}

void JcidInkStroke::InitPropertyDefaults() {
    JcidInkStrokeGenerated::InitPropertyDefaults();
    SetLCID(1033);
    SetPoints(InkPoints());
}

void JcidInkStroke::BindChildrenImpl(IFormatObjectFactory* factory) {
    JcidInkStrokeGenerated::BindChildrenImpl(factory);
    JcidInkStrokeProperties* properties = nullptr;
    if (factory != nullptr && !m_InkStrokePropertiesID.IsNULL()) {
        properties = dynamic_cast<JcidInkStrokeProperties*>(
            factory->GetFormatObject(this, m_InkStrokePropertiesID, typeid(JcidInkStrokeProperties)));
    }
    if (properties != nullptr) SetInkStrokeProperties(properties);
    // Without a look (or without a definition in it) the points are those of
    // free drawing: X and Y only.
    m_Points.ReadPoints(WithPressure());
    if (properties != nullptr) {
        ReadExtendedPointsData();
        RegisterInkStyleInTreeRoot(properties);
    }
}

void JcidInkStroke::ReadExtendedPointsData() {
    if (!m_PointsExtendedData || m_PointsExtendedData->GetData().empty()) return;
    const auto& data = m_PointsExtendedData->GetData();
    m_Points.SetExtendedData(std::vector<uint8_t>(data.begin(), data.end()));
}

bool JcidInkStroke::HasOidReferences() const {
    return GetInkStrokeProperties() != nullptr || !m_InkStrokePropertiesID.IsNULL();
}

void JcidInkStroke::GatherChanges() {
    JcidInkStrokeGenerated::GatherChanges();
    refresh_field(GetInkStrokeProperties(), m_InkStrokePropertiesID, kStrokePropertiesObject,
                  kStrokePropertiesId);
    if (_notEmpty(kStrokePoints) || IsNew()) {
        // Points edited in place are saved too: a new packing is a change.
        const std::vector<int64_t> before = m_Points.GetValues();
        m_Points.WritePoints(WithPressure());
        if (m_Points.GetValues() != before) _setFieldMask(kStrokePoints);
    }
    GatherChanges_ExtendedPointsData();
}

void JcidInkStroke::GatherChanges_ExtendedPointsData() {
    std::vector<uint8_t> bytes;
    m_Points.GetExtendedData(bytes);
    if (!bytes.empty()) {
        const bool same = m_PointsExtendedData &&
                          std::equal(bytes.begin(), bytes.end(), m_PointsExtendedData->GetData().begin(),
                                     m_PointsExtendedData->GetData().end());
        if (!same) {
            auto container = std::make_shared<MSONESTORE::PrtFourBytesOfLengthFollowedByData>(0x1C001D61);
            container->SetData(std::vector<unsigned char>(bytes.begin(), bytes.end()));
            container->SetCB(static_cast<uint32_t>(bytes.size()));
            m_PointsExtendedData = container;
            _setChangedMask(kStrokeExtendedData);
        }
    }
    if (m_PointsExtendedData) _setNotEmptyMask(kStrokeExtendedData);
}

void JcidInkStroke::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
    if (GetInkStrokeProperties() != nullptr) children.push_back(GetInkStrokeProperties());
}

JcidInkStrokeProperties* JcidInkStroke::CreateInkStrokeProperties() {
    auto* properties = new JcidInkStrokeProperties();
    adopt_new_child(*this, properties);
    SetInkStrokeProperties(properties);
    return properties;
}

// --- helpers ----------------------------------------------------------------------

void adopt_new_child(FormatObject& parent, FormatObject* child) {
    std::unique_ptr<FormatObject> owned(child);
    if (parent.GetObjectSpace() == nullptr) throw std::runtime_error("The node belongs to no object space");
    child->InitAsChild(&parent);
    if (auto* space = dynamic_cast<ObjectSpace*>(parent.GetObjectSpace())) space->RegisterFormatObject(child);
    owned.release();
}

void install_ink_style_sharing() {
    static const bool installed = [] {
        PageObjectSpace::Matchers().inkStyle = [](FormatObject& object,
                                                  const InkStyleDescriptor& descriptor) {
            auto* properties = dynamic_cast<JcidInkStrokeProperties*>(&object);
            return properties != nullptr && properties->EqualToInkStyleDescriptor(&descriptor);
        };
        FormatObject::Makers().inkStyle = [](const InkStyleDescriptor& descriptor) -> IInkStrokeProperties* {
            auto* properties = new JcidInkStrokeProperties();
            properties->CopyDataFromInkStyleDescriptor(&descriptor);
            return properties;
        };
        return true;
    }();
    (void)installed;
}

namespace {
const bool kInkStylesShared = (install_ink_style_sharing(), true);
}

}  // namespace Korvanth::MSONE
