// Picture containers, images, embedded-file containers and attachment nodes
// built in memory: the file reference in the additional properties, its GUID
// remapping, and the nodes' children and defaults.

#include <gtest/gtest.h>

#include <map>

#include "../support/TestNodes.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"

using namespace OMTest;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes utf16(const std::string& ascii) {
    Bytes out;
    for (char c : ascii) {
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
    return out;
}

std::shared_ptr<MSONESTORE::ObjectSpaceObject> stored(uint32_t jcid,
                                                      const std::map<std::string, Bytes>& additional) {
    MSONESTORE::JCID type;
    type.SetValue(jcid);
    return std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(
        testId(5), type, 1, MSONESTORE::PropertyList{}, additional);
}

const UUID kStored = UUID::Parse("{ABCDEF01-2345-6789-ABCD-EF0123456789}");
const UUID kMoved = UUID::Parse("{11111111-2222-3333-4444-555555555555}");

template <class Container>
std::map<std::string, Bytes> written(Container& container) {
    PropertyList list;
    container.GetProperties(list);
    std::map<std::string, Bytes> out;
    for (const auto& [name, bytes] : container.GetAdditionalProperties())
        out[name] = Bytes(bytes.begin(), bytes.end());
    return out;
}

struct FilePage {
    PageObjectSpace space{testId(901), nullptr, nullptr};

    template <class Node>
    Node* newNode() {
        auto* node = new Node();
        space.RegisterFormatObject(node);
        node->SetObjectSpace(&space);
        node->SetOid(space.GetNextId());
        node->SetRefCount(1);
        node->InitPropertyDefaults();
        return node;
    }
};

}  // namespace

TEST(FileContainers, ReadFromTheAdditionalPropertiesAndWrittenBack) {
    const std::map<std::string, Bytes> additional{
        {"EmbeddedFile", utf16("{ABCDEF01-2345-6789-ABCD-EF0123456789}")}, {"Extension", utf16(".png")}};
    JcidPictureContainer14 picture;
    picture.ReadObjectSpaceObject(stored(0x00080039, additional));
    EXPECT_EQ(embedded_id(picture), kStored);
    EXPECT_EQ(picture.GetExtension().utf8(), ".png");
    EXPECT_FALSE(picture.HasChanges());
    auto out = written(picture);
    EXPECT_EQ(out["EmbeddedFile"], utf16("{abcdef01-2345-6789-abcd-ef0123456789}"));
    EXPECT_EQ(out["Extension"], utf16(".png"));

    JcidEmbeddedFileContainer file;
    file.ReadObjectSpaceObject(stored(0x00080036, additional));
    EXPECT_EQ(embedded_id(file), kStored);
    // What was read is what is stored.
    EXPECT_FALSE(file.HasChanges());

    // A linked file decides the picture's GUID, not the attachment's.
    const std::map<std::string, Bytes> linked{
        {"LinkedFile", utf16("not a guid")},
        {"EmbeddedFile", utf16("{ABCDEF01-2345-6789-ABCD-EF0123456789}")}};
    JcidPictureContainer14 linkedPicture;
    linkedPicture.ReadObjectSpaceObject(stored(0x00080039, linked));
    EXPECT_EQ(embedded_id(linkedPicture), UUID());
    JcidEmbeddedFileContainer linkedFile;
    linkedFile.ReadObjectSpaceObject(stored(0x00080036, linked));
    EXPECT_EQ(embedded_id(linkedFile), kStored);

    // A GUID text that does not parse gives the nil GUID and no error.
    JcidEmbeddedFileContainer bad;
    bad.ReadObjectSpaceObject(stored(0x00080036, {{"EmbeddedFile", utf16("{zz}")}}));
    EXPECT_EQ(embedded_id(bad), UUID());
}

TEST(FileContainers, IdentifierRemapFollowsTheFile) {
    const std::map<std::string, Bytes> additional{
        {"EmbeddedFile", utf16("{ABCDEF01-2345-6789-ABCD-EF0123456789}")}};
    std::map<UUID, UUID> remap{{kStored, kMoved}};
    std::map<UUID, UUID> none;

    JcidPictureContainer14 picture;
    picture.ReadObjectSpaceObject(stored(0x00080039, additional));
    picture.ApplyAdditionalProperties(none);
    EXPECT_EQ(picture.GetChangedMask(), 0u);
    picture.ApplyAdditionalProperties(remap);
    EXPECT_EQ(picture.GetEmbeddedFile(), kMoved);
    EXPECT_TRUE(picture.GetChangedMask() & 0x2);
    EXPECT_EQ(written(picture)["EmbeddedFile"], utf16("{11111111-2222-3333-4444-555555555555}"));

    // The attachment's container follows its file the same way: otherwise
    // it would name a file the section no longer has.
    JcidEmbeddedFileContainer file;
    file.ReadObjectSpaceObject(stored(0x00080036, additional));
    file.ApplyAdditionalProperties(remap);
    EXPECT_EQ(embedded_id(file), kMoved);
    EXPECT_TRUE(file.HasChanges());
}

TEST(ImageNode, NewImageAndItsContainers) {
    FilePage page;
    auto* image = page.newNode<JcidImageNode>();
    EXPECT_EQ(image->GetLanguageID(), 1033u);
    EXPECT_EQ(image->Picture(), nullptr);
    EXPECT_FALSE(image->HasOidReferences());
    JcidPictureContainer14* picture = image->CreatePictureContainer();
    picture->SetEmbeddedFile(kStored);
    JcidPictureContainer14* web = image->CreateWebPictureContainer();
    EXPECT_EQ(image->Picture(), picture);
    EXPECT_EQ(image->WebPicture(), web);
    EXPECT_TRUE(page.space.Contains(picture));
    std::list<FormatObject*> children;
    image->GetAllChildren(children);
    EXPECT_EQ(children, (std::list<FormatObject*>{picture, web}));
    EXPECT_TRUE(image->HasOidReferences());

    PropertyList list;
    image->GetProperties(list);
    size_t ids = 0;
    for (const auto& p : list) {
        if (p.GetValue() == 0x20001C3F || p.GetValue() == 0x200034C8) ++ids;
    }
    EXPECT_EQ(ids, 2u);
}

TEST(EmbeddedFileNode, NewAttachmentAndItsContainers) {
    FilePage page;
    auto* node = page.newNode<JcidEmbeddedFileNode>();
    EXPECT_EQ(node->GetLanguageID(), 1033u);
    EXPECT_EQ(node->GetLayoutAlignmentInParent().GetValue(), 1u);
    EXPECT_EQ(node->GetLayoutAlignmentSelf().GetValue(), 1u);
    node->SetPendingFilePath(String(L"/tmp/report.pdf"));
    EXPECT_EQ(node->GetPendingFilePath().utf8(), "/tmp/report.pdf");

    JcidEmbeddedFileContainer* first = node->CreateEmbeddedFileContainer();
    PropertyList list;
    node->GetProperties(list);
    node->AcceptChanges();
    node->SetLastModifiedTime(DateTime::FromTime32(5));
    node->AcceptChanges();
    JcidEmbeddedFileContainer* second = node->CreateEmbeddedFileContainer();
    EXPECT_NE(first, second);
    node->GatherChanges();
    EXPECT_TRUE(node->GetChangedMask() & 0x800);
    EXPECT_TRUE(node->GetNotEmptyMask() & 0x800);
    EXPECT_NE(node->GetLastModifiedTime().ToTime32(), 5u);
    EXPECT_TRUE(node->HasOidReferences());
}

TEST(FileContainers, A2007PictureIsNamedByItsOwnIdentifier) {
    JcidPictureContainer13 picture;
    picture.ReadObjectSpaceObject(stored(0x00000016, {}));
    EXPECT_EQ(embedded_id(picture), testId(5).EncryptAsGuid());
    EXPECT_TRUE(bool(embedded_id(picture)));
    // Written again it becomes a file reference to that picture.
    EXPECT_TRUE(picture.IsNew());
    EXPECT_TRUE(picture.HasChanges());
    EXPECT_EQ(written(picture)["EmbeddedFile"],
              utf16("{" + testId(5).EncryptAsGuid().toString(L"D").utf8() + "}"));
}
