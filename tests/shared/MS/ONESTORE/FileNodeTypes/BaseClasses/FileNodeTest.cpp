#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../NodeCoding.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileDataNodes.h"
#include "shared/utils/String.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using NodeCoding::Bytes;

namespace {

Bytes utf16(const String& text) {
    const auto bytes = text.toUTFMS();
    return Bytes(bytes.begin(), bytes.end());
}

TEST(FileNode, HeaderWordDecodesAndEncodes) {
    struct Case {
        uint32_t word;
        uint32_t id, size, stp, cb, baseType;
        bool zero;
    };
    const Case cases[] = {
        {0x80000000u, 0, 0, 0, 0, 0, true},
        {0x00000000u, 0, 0, 0, 0, 0, true},
        {0x80000000u | 0x0FFu | 4u << 10, 0x0FF, 4, 0, 0, 0, false},
        {0x80000000u | 0x3FFu | 0x1FFFu << 10 | 3u << 23 | 3u << 25 | 0xFu << 27, 0x3FF, 0x1FFF, 3, 3, 0xF,
         false},
        {0x80000000u | 0x0A4u | 24u << 10 | 2u << 23 | 2u << 25 | 1u << 27, 0x0A4, 24, 2, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        FileNode node;
        node.SetHeaderValue(c.word);
        EXPECT_EQ(node.GetFileNodeId(), c.id);
        EXPECT_EQ(node.GetSize(), c.size);
        EXPECT_EQ(node.GetStpFormat(), c.stp);
        EXPECT_EQ(node.GetCbFormat(), c.cb);
        EXPECT_EQ(node.GetBaseType(), c.baseType);
        EXPECT_EQ(node.IsFNZero(), c.zero);
        // Bit 31 is always set on the way out.
        EXPECT_EQ(node.GetHeaderValue(), c.word | 0x80000000u);
    }
}

TEST(FileNode, SizeLimitsWhenWriting) {
    struct Case {
        size_t body;
        bool refused;
    };
    // 1100 bytes are over the 1024 a node should hold (logged, written all
    // the same); 8188 would need a Size of 8192, which the header's 13 bits
    // cannot hold.
    for (const Case c : {Case{1100, false}, Case{8187, false}, Case{8188, true}}) {
        SCOPED_TRACE(c.body);
        GenericFileNode node(0x3AB);
        node.SetBody(Bytes(c.body, 0x5A));
        if (c.refused) {
            EXPECT_THROW(NodeCoding::encode(node), std::runtime_error);
            continue;
        }
        const Bytes bytes = NodeCoding::encode(node);
        EXPECT_EQ(bytes.size(), c.body + 4);
        EXPECT_EQ(node.GetSize(), c.body + 4);
        EXPECT_EQ(NodeCoding::decode(bytes)->GetSize(), c.body + 4);
    }
}

TEST(FileNode, UnknownNodesAreKeptAndWrittenBackUnchanged) {
    for (const size_t body : {size_t(0), size_t(16)}) {
        SCOPED_TRACE(body);
        Bytes bytes = {0, 0, 0, 0};
        for (size_t i = 0; i < body; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
        // FileNodeID 0x3AB, BaseType 1 with StpFormat 2 and CbFormat 2: the
        // first three body bytes are a reference.
        const uint32_t header =
            0x3ABu | uint32_t(bytes.size()) << 10 | 2u << 23 | 2u << 25 | 1u << 27 | 0x80000000u;
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(header >> (8 * i));
        auto node = NodeCoding::decode(bytes);
        ASSERT_NE(dynamic_cast<GenericFileNode*>(node.get()), nullptr);
        EXPECT_FALSE(node->GetKnownFileNodeType());
        EXPECT_EQ(static_cast<GenericFileNode&>(*node).GetBody().size(), body);
        EXPECT_EQ(NodeCoding::encode(*node), bytes);
        if (body) {
            EXPECT_EQ(node->GetFndChunkRef()->GetPosition(), 0x0700u * 8);
        }
    }
}

TEST(FileNode, FileDataReferenceAndAdditionalProperties) {
    const String guidText = L"{11223344-5566-7788-99AA-BBCCDDEEFF00}";
    struct Case {
        const char* name;
        String reference;
        const char* property;  // the one expected besides "Extension"
        String value;
        String written;  // FileDataReference rebuilt from the map
    };
    const Case cases[] = {
        {"linked file", L"<file>C:\\docs\\a.pdf", "LinkedFile", L"C:\\docs\\a.pdf", L"<file>C:\\docs\\a.pdf"},
        {"embedded, prefix in upper case", L"<IFNDF>" + guidText, "EmbeddedFile", guidText,
         L"<ifndf>" + guidText},
        {"invalid", L"<invfdo>", "InvalidFile", L"00000000-0000-0000-0000-000000000000", L"<invfdo>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectDeclarationFileData3RefCountFND node;
        node.FileDataReference = utf16(c.reference);
        node.Extension = utf16(L".pdf");
        node.WriteAdditionalProperties();
        const auto& map = node.GetAdditionalProperties();
        ASSERT_TRUE(map.count(c.property));
        EXPECT_EQ(map.at(c.property), utf16(c.value));
        EXPECT_EQ(map.at("Extension"), utf16(L".pdf"));
        node.ReadAdditionalProperties();
        EXPECT_EQ(node.FileDataReference, utf16(c.written));
    }

    ObjectDeclarationFileData3RefCountFND embedded;
    embedded.FileDataReference = utf16(L"<ifndf>" + guidText);
    embedded.WriteAdditionalProperties();
    EXPECT_EQ(embedded.GetEmbeddedFile(), UUID(guidText));

    // Both a linked and an embedded file: the linked form wins.
    ObjectDeclarationFileData3RefCountFND both;
    both.SetAdditionalProperties({{"LinkedFile", utf16(L"x.txt")}, {"EmbeddedFile", utf16(guidText)}});
    both.ReadAdditionalProperties();
    EXPECT_EQ(both.FileDataReference, utf16(L"<file>x.txt"));
}

}  // namespace
