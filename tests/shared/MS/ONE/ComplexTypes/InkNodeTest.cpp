// Ink built in memory: the packet data templates, style descriptors, shared
// stroke properties with their reference counts, strokes, containers and ink
// nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "../support/TestNodes.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

using namespace OMTest;
using Bytes = std::vector<uint8_t>;

namespace {

struct InkPage {
    PageObjectSpace space{testId(900), nullptr, nullptr};

    // A new ink node owned by the page, as the page's CreateInk makes one.
    JcidInkNode* newInk() {
        auto* ink = new JcidInkNode();
        space.RegisterFormatObject(ink);
        ink->SetObjectSpace(&space);
        ink->SetOid(space.GetNextId());
        ink->SetRefCount(1);
        ink->InitPropertyDefaults();
        return ink;
    }
};

InkStyleDescriptor style(uint32_t color, uint8_t penType = 0, InkPacketDataDefinition* definition = nullptr) {
    InkStyleDescriptor d;
    d.setInkWidth(2.0f);
    d.setInkHeight(2.0f);
    d.setColor(color);
    if (definition) d.setPacketDataDefinition(definition);
    d.setPenType(penType);
    return d;
}

}  // namespace

TEST(InkPacketDataDefinition, TemplatesAndFlags) {
    const Bytes& figure = InkPacketDataDefinition::_getFigure();
    ASSERT_EQ(figure.size(), 64u);
    EXPECT_EQ(Bytes(figure.begin(), figure.begin() + 32),
              (Bytes{0x8F, 0x6A, 0x8A, 0x59, 0xC0, 0x52, 0xA0, 0x4B, 0x93, 0xAF, 0xAF,
                     0x35, 0x74, 0x11, 0xA5, 0x61, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF,
                     0xFF, 0x7F, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7A, 0x44}));
    const Bytes& pressure = InkPacketDataDefinition::_getWithPressure();
    ASSERT_EQ(pressure.size(), 96u);
    // Resolutions as stored bits: 3971.757568359375 and 5295.24853515625.
    EXPECT_EQ(Bytes(pressure.begin() + 28, pressure.begin() + 32), (Bytes{0x1F, 0x3C, 0x78, 0x45}));
    EXPECT_EQ(Bytes(pressure.begin() + 60, pressure.begin() + 64), (Bytes{0xFD, 0x79, 0xA5, 0x45}));
    EXPECT_EQ(Bytes(pressure.begin() + 64, pressure.begin() + 68), (Bytes{0x2D, 0x50, 0x07, 0x73}));
    const Bytes& free = InkPacketDataDefinition::_getFreeDrawing();
    ASSERT_EQ(free.size(), 64u);
    EXPECT_EQ(Bytes(free.begin() + 20, free.begin() + 24), (Bytes{0x90, 0x06, 0x00, 0x00}));  // 1680

    InkPacketDataDefinition withPressure;
    withPressure.read(pressure);
    EXPECT_TRUE(withPressure.HasPressureData());
    EXPECT_FALSE(withPressure.IsFigure());
    InkPacketDataDefinition asFigure;
    asFigure.read(figure);
    EXPECT_TRUE(asFigure.IsFigure());
    InkPacketDataDefinition empty;
    empty.read({});
    EXPECT_TRUE(empty.IsFigure());
    Bytes value;
    empty.getValue(value);
    EXPECT_EQ(value, figure);

    InkPacketDataDefinition fresh;
    fresh.getValue(value);
    EXPECT_EQ(value, free);
    fresh.setPressureDataStatus(true);
    fresh.getValue(value);
    EXPECT_EQ(value, pressure);
}

TEST(InkStyleDescriptor, SettersAndPenTypes) {
    InkStyleDescriptor d;
    d.setInkWidth(0.0f);
    EXPECT_TRUE(d.inkWidthSetted());
    EXPECT_FALSE(d.IsFieldChanged(InkWidthField));
    d.setInkWidth(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(d.IsFieldChanged(InkWidthField));

    const struct {
        uint8_t pen;
        uint8_t h10, h11, h12;
        bool setsHighlight;
    } cases[] = {{0, 0, 0, 0, false}, {1, 1, 9, 127, true}, {2, 1, 9, 127, true}, {3, 3, 9, 127, true}};
    for (const auto& c : cases) {
        InkStyleDescriptor s;
        s.setPenType(c.pen);
        EXPECT_EQ(s.getPenType(), c.pen);
        EXPECT_EQ(s.getHighlightUnknProp10(), c.h10);
        EXPECT_EQ(s.getHighlightUnknProp11(), c.h11);
        EXPECT_EQ(s.getHighlightUnknProp12(), c.h12);
        EXPECT_EQ(s.highlightUnknProp12Setted(), c.setsHighlight);
    }
}

TEST(InkStrokeProperties, ComparedAndCopiedFromDescriptors) {
    JcidInkStrokeProperties highlight;
    InkStyleDescriptor pen2 = style(7, 2);
    highlight.CopyDataFromInkStyleDescriptor(&pen2);
    EXPECT_TRUE(highlight.IsHighlight());
    InkStyleDescriptor pen1 = style(7, 1);
    EXPECT_TRUE(highlight.EqualToInkStyleDescriptor(&pen1));  // pen type itself is not compared
    InkStyleDescriptor pen3 = style(7, 3);
    EXPECT_FALSE(highlight.EqualToInkStyleDescriptor(&pen3));
    InkStyleDescriptor nan = style(7, 2);
    nan.setInkWidth(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(highlight.EqualToInkStyleDescriptor(&nan));

    // A missing definition on either side counts as free drawing.
    InkPacketDataDefinition freeDrawing;
    InkStyleDescriptor explicitFree = style(7, 2, &freeDrawing);
    EXPECT_TRUE(highlight.EqualToInkStyleDescriptor(&explicitFree));
    InkPacketDataDefinition pressure;
    pressure.setPressureDataStatus(true);
    InkStyleDescriptor withPressure = style(7, 2, &pressure);
    EXPECT_FALSE(highlight.EqualToInkStyleDescriptor(&withPressure));

    JcidInkStrokeProperties colourOnly;
    colourOnly.AcceptChanges();
    InkStyleDescriptor onlyColour;
    onlyColour.setColor(0x00FF00);
    colourOnly.CopyDataFromInkStyleDescriptor(&onlyColour);
    EXPECT_EQ(colourOnly.GetChangedMask(), 0x4u);
}

TEST(InkNode, NewNodeHasAnEmptyContainer) {
    InkPage page;
    JcidInkNode* ink = page.newInk();
    JcidInkContainer* container = ink->Container();
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->GetInkStrokes()->empty());
    EXPECT_EQ(container->GetParent(), ink);
    EXPECT_EQ(container->GetRefCount(), 1u);
    EXPECT_TRUE(page.space.Contains(container));
    EXPECT_LE(std::llabs(ink->GetLastModifiedTime().SecondsFrom1970().seconds() -
                         DateTime::NowUTC().SecondsFrom1970().seconds()),
              1);
    EXPECT_FALSE(ink->isInkNodeWidthSetted());
    ink->SetInkNodeWidth(3.0f);
    EXPECT_TRUE(ink->isInkNodeWidthSetted());
    EXPECT_FALSE(ink->isInkNodeHeightSetted());
    // It refers to its container: the merge and the writer must know.
    EXPECT_TRUE(ink->HasOidReferences());
    EXPECT_FALSE(container->HasOidReferences());
}

TEST(InkNode, StrokesShareTheirLookAndKeepTheCounter) {
    InkPage page;
    JcidInkNode* ink = page.newInk();
    JcidInkContainer* container = ink->Container();
    InkStyleDescriptor red = style(0xFF);
    JcidInkStroke* a = container->CreateInkStroke(&red);
    JcidInkStroke* b = container->CreateInkStroke(&red);
    InkStyleDescriptor blue = style(0xFF0000, 2);
    JcidInkStroke* c = container->CreateInkStroke(&blue);

    EXPECT_EQ(*container->GetInkStrokes(), (std::list<JcidInkStrokeGenerated*>{a, b, c}));
    EXPECT_EQ(ink->GetInkStrokeCounter(), 3u);
    ASSERT_NE(a->Properties(), nullptr);
    EXPECT_EQ(a->Properties(), b->Properties());
    EXPECT_EQ(a->Properties()->GetRefCount(), 2u);
    EXPECT_NE(c->Properties(), a->Properties());
    EXPECT_EQ(c->Properties()->GetRefCount(), 1u);
    EXPECT_TRUE(page.space.Contains(a->Properties()));
    EXPECT_EQ(page.space.PageInkStyles().size(), 2u);
    EXPECT_EQ(a->GetLCID(), 1033);
    EXPECT_EQ(c->GetInkStrokeProp2(), 2u);
    EXPECT_FALSE(a->GetNotEmptyMask() & (uint64_t{1} << 5));  // no pen type 2, no property
    EXPECT_TRUE(a->HasOidReferences());
    EXPECT_TRUE(container->HasOidReferences());

    // A deleted stroke gives back its reference to the shared look, once;
    // the counter stays.
    container->DeleteInkStroke(a);
    EXPECT_EQ(ink->GetInkStrokeCounter(), 3u);
    EXPECT_EQ(container->GetInkStrokes()->size(), 2u);
    EXPECT_EQ(b->Properties()->GetRefCount(), 1u);
    container->DeleteInkStroke(a);  // no longer held: nothing happens
    EXPECT_EQ(b->Properties()->GetRefCount(), 1u);

    container->DeleteStrokesExcluding({b->GetOid(), c->GetOid()});
    EXPECT_EQ(container->GetInkStrokes()->size(), 2u);
    container->DeleteStrokesExcluding({});
    EXPECT_TRUE(container->GetInkStrokes()->empty());
    EXPECT_EQ(c->Properties()->GetRefCount(), 0u);
}

TEST(InkNode, ReplacingTheContainerReleasesTheOldOneOnce) {
    InkPage page;
    JcidInkNode* ink = page.newInk();
    JcidInkContainer* first = ink->Container();
    InkStyleDescriptor red = style(0xFF);
    JcidInkStroke* stroke = first->CreateInkStroke(&red);
    JcidInkContainer* second = ink->CreateInkContainer();
    EXPECT_EQ(ink->Container(), second);
    EXPECT_EQ(second->GetRefCount(), 1u);
    EXPECT_EQ(first->GetRefCount(), 0u);
    EXPECT_EQ(stroke->GetRefCount(), 0u);
    EXPECT_EQ(stroke->Properties()->GetRefCount(), 0u);
}

TEST(InkNode, ContainerWithoutInkNodeCountsNothing) {
    InkPage page;
    auto* container = new JcidInkContainer();
    page.space.RegisterFormatObject(container);
    container->SetObjectSpace(&page.space);
    container->SetOid(page.space.GetNextId());
    InkStyleDescriptor red = style(0xFF);
    EXPECT_NE(container->CreateInkStroke(&red), nullptr);
    EXPECT_EQ(container->GetInkStrokes()->size(), 1u);
}

TEST(InkNode, GatheringWritesPointsAndTheLookOfNewStrokes) {
    InkPage page;
    JcidInkNode* ink = page.newInk();
    InkPacketDataDefinition pressure;
    pressure.setPressureDataStatus(true);
    InkStyleDescriptor withPressure = style(0x10, 0, &pressure);
    JcidInkStroke* stroke = ink->Container()->CreateInkStroke(&withPressure);
    InkPoints points;
    points.X() = {10, 13, 13};
    points.Y() = {20, 18, 25};
    points.Pressure() = {1, 2, 3};
    stroke->SetPoints(points);

    PropertyList written;
    stroke->GetProperties(written);
    bool sawPoints = false;
    for (const auto& p : written) {
        if (p.GetValue() != 0x1C00340B) continue;
        sawPoints = true;
        const auto data = p.GetAsDataContainer()->GetData();
        EXPECT_EQ(Bytes(data.begin(), data.end()),
                  (Bytes{0x12, 0x14, 0x06, 0x00, 0x28, 0x05, 0x0E, 0x02, 0x04, 0x06}));
    }
    EXPECT_TRUE(sawPoints);

    JcidInkStrokeProperties* look = stroke->Properties();
    PropertyList lookWritten;
    look->GetProperties(lookWritten);
    ASSERT_TRUE(look->GetPacketDataDefinitionData());
    const auto& stored = look->GetPacketDataDefinitionData()->GetData();
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), InkPacketDataDefinition::_getWithPressure());

    // A look without a definition is free drawing: its strokes have no
    // pressure column and nothing is dereferenced.
    InkStyleDescriptor plain = style(0x20);
    JcidInkStroke* bare = ink->Container()->CreateInkStroke(&plain);
    InkPoints two;
    two.X() = {1, 2};
    two.Y() = {3, 4};
    bare->SetPoints(two);
    bare->GatherChanges();
    EXPECT_EQ(bare->GetPoints()->GetValues(), (std::vector<int64_t>{1, 1, 3, 1}));
    look = bare->Properties();
    look->GatherChanges();
    const auto& freeBytes = look->GetPacketDataDefinitionData()->GetData();
    EXPECT_EQ(Bytes(freeBytes.begin(), freeBytes.end()), InkPacketDataDefinition::_getFreeDrawing());

    // A pressure-only edit is saved.
    stroke->AcceptChanges();
    InkPoints edited = *stroke->GetPoints();
    edited.Pressure()[0] = 9;
    stroke->SetPoints(edited);
    EXPECT_TRUE(stroke->GetChangedMask() & (uint64_t{1} << 3));

    ink->SetLastModifiedTime(DateTime::FromTime32(5));
    ink->AcceptChanges();
    ink->GatherChanges();
    EXPECT_EQ(ink->GetLastModifiedTime().ToTime32(), 5u);  // nothing changed
    ink->SetScaleX(2.0f);
    ink->GatherChanges();
    EXPECT_NE(ink->GetLastModifiedTime().ToTime32(), 5u);
}

TEST(InkNode, CutStrokeComesBackWithItsLook) {
    InkPage page;
    JcidInkNode* ink = page.newInk();
    JcidInkContainer* container = ink->Container();
    InkStyleDescriptor red = style(0xFF);
    JcidInkStroke* a = container->CreateInkStroke(&red);
    JcidInkStroke* b = container->CreateInkStroke(&red);
    auto restore = container->DeleteChild(a->GetOid());
    ASSERT_TRUE(restore);
    EXPECT_EQ(*container->GetInkStrokes(), (std::list<JcidInkStrokeGenerated*>{b}));
    EXPECT_EQ(b->Properties()->GetRefCount(), 1u);
    restore();
    EXPECT_EQ(*container->GetInkStrokes(), (std::list<JcidInkStrokeGenerated*>{a, b}));
    EXPECT_EQ(b->Properties()->GetRefCount(), 2u);
}

TEST(InkNode, MergeHooksCompareWholeSecondsOfTheLastChange) {
    InkPage page;
    JcidInkNode* older = page.newInk();
    JcidInkNode* newer = page.newInk();
    older->SetLastModifiedTime(DateTime::FromTime32(100));
    newer->SetLastModifiedTime(DateTime::FromTime32(101));
    EXPECT_EQ(newer->newer(older), 1);
    EXPECT_EQ(older->newer(newer), 0);
    EXPECT_EQ(older->newer(older), 0);
    EXPECT_EQ(older->Container()->newer(newer->Container()), 2);

    JcidImageNode a, b;
    a.SetLastModifiedTime(DateTime::FromTime32(7));
    b.SetLastModifiedTime(DateTime::FromTime32(9));
    EXPECT_EQ(b.newer(&a), 1);
    EXPECT_EQ(a.newer(&b), 0);
    JcidEmbeddedFileNode c, d;
    c.SetLastModifiedTime(DateTime::FromTime32(9));
    d.SetLastModifiedTime(DateTime::FromTime32(7));
    EXPECT_EQ(c.newer(&d), 1);
    // Two versions of an attachment's file container: the other side wins.
    JcidEmbeddedFileContainer e, f;
    EXPECT_EQ(e.newer(&f), 1);
    JcidPictureContainer14 g, h;
    EXPECT_EQ(g.newer(&h), 2);
}
