// Ink of real sections: the stored strokes of every ink container are
// measured, drawn and listed by the service.

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/Indexora/ContainerInk.h"
#include "common/Indexora/PYSearchDaemonImpl.h"
#include "common/ToolsNS/OneStoreIndexer/MWOneStoreIndexer.h"
#include "common/ToolsNS/OneStoreIndexer/ONEPKDrawer.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"

using namespace Indexora;
using namespace Korvanth;

namespace {

struct InkPage {
    UUIDex page;
    std::vector<ToolsNS::InkDrawing> drawings;
    ToolsNS::IdList images;
};

// The pages of a fixture that hold ink, with their drawings.
std::vector<InkPage> inkPages(const std::string& relative) {
    MSONE::Facade facade(String(TestSupport::fixture(relative).wstring()), nullptr);
    std::vector<InkPage> out;
    for (const auto& page : MSONE::pages(*facade.fileStream(MSONESTORE::FileReadModeAll))) {
        auto view = facade.GetPageObjectsForSearch(page.id, nullptr);
        InkPage found{page.id, {}, {}};
        for (const auto& image : view.GetImageIds()) found.images.push_back(image.objectId.utf8());
        for (const auto& [container, order] : view.GetInkContainers())
            found.drawings.push_back(inkDrawingOf(container));
        if (!found.drawings.empty()) out.push_back(std::move(found));
    }
    return out;
}

struct Picture {
    int width = 0, height = 0;
    size_t inked = 0;  // pixels that are not white
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* rest = static_cast<std::string_view*>(closure);
    if (rest->size() < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(rest->data(), length, data);
    rest->remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
}

// The drawing as the page indexer makes it, decoded again.
Picture draw(const ToolsNS::InkDrawing& ink) {
    const double w = ink.bounds.w * ink.scaleX, h = ink.bounds.h * ink.scaleY;
    ToolsNS::ONEPKDrawer drawer;
    drawer.beginInkDrawing();
    drawer.addStrokes(ink.strokes, 0, 0, ink.scaleX, ink.scaleY);
    auto png = drawer.endInkDrawing(ToolsNS::MWOneStoreIndexer::inkDrawingScale(w, h), false, w, h);
    Picture picture;
    if (!png) return picture;
    std::string_view rest(*png);
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPng, &rest);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < picture.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < picture.width; ++x) picture.inked += (row[x] & 0xFFFFFF) != 0xFFFFFF;
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

struct OpenFile {
    explicit OpenFile(const std::filesystem::path& p) : fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

const char* const kInkSections[] = {
    "onenote/aspose-note-net/Loading-and-Saving/OneNote.one",
    "onenote/interop-testsuites/history/6b92f0cd/OneWithFileData.one",
};

// Rectangles and scales of stored containers, in points.
struct Golden {
    const char* section;
    const char* container;
    ToolsNS::IndexRect bounds;
    double scaleX;
    size_t points;
};
const Golden kGolden[] = {
    {kInkSections[0],
     "AB9D3508-83FD-05A3-1E9E-D3B2533C0B32, 164",
     {373.313, 209.261, 19.5426, 13.9482},
     1,
     84},
    {kInkSections[0],
     "AB9D3508-83FD-05A3-1E9E-D3B2533C0B32, 165",
     {332.262, 215.611, 59.8752, 17.6148},
     1.82145,
     101},
    {kInkSections[1],
     "BA82DA84-F72C-4F9B-8230-F0283958DFAF, 11",
     {18.7488, 476.809, 372.519, 71.4798},
     1,
     114},
    // One point: the rectangle is the pen's reach around it.
    {kInkSections[1], "BA82DA84-F72C-4F9B-8230-F0283958DFAF, 15", {338.801, 483.84, 60.48, 60.48}, 1, 1},
};

}  // namespace

TEST(ContainerInk, RealInkIsMeasuredAndDrawnAtTwiceItsSize) {
    for (const char* relative : kInkSections) {
        SCOPED_TRACE(relative);
        const auto pages = inkPages(relative);
        ASSERT_FALSE(pages.empty());
        for (const auto& page : pages) {
            for (const auto& ink : page.drawings) {
                SCOPED_TRACE(ink.containerId);
                ASSERT_FALSE(ink.strokes.empty());
                EXPECT_GT(ink.bounds.w, 0);
                EXPECT_GT(ink.bounds.h, 0);
                EXPECT_GT(ink.scaleX, 0);
                EXPECT_GT(ink.scaleY, 0);
                // Every point lies inside the rectangle, which it is taken
                // relative to.
                for (const auto& stroke : ink.strokes)
                    for (const auto& p : stroke.points) {
                        EXPECT_GE(p.x, 0);
                        EXPECT_GE(p.y, 0);
                        EXPECT_LE(p.x, ink.bounds.w);
                        EXPECT_LE(p.y, ink.bounds.h);
                    }
                const Picture picture = draw(ink);
                EXPECT_EQ(picture.width, static_cast<int>(std::ceil(ink.bounds.w * ink.scaleX * 2)));
                EXPECT_EQ(picture.height, static_cast<int>(std::ceil(ink.bounds.h * ink.scaleY * 2)));
                EXPECT_GT(picture.inked, 0u);
            }
        }
    }
}

TEST(ContainerInk, StoredContainersHaveTheirKnownRectangles) {
    for (const auto& golden : kGolden) {
        SCOPED_TRACE(golden.container);
        bool found = false;
        for (const auto& page : inkPages(golden.section))
            for (const auto& ink : page.drawings) {
                if (ink.containerId != golden.container) continue;
                found = true;
                EXPECT_NEAR(ink.bounds.x, golden.bounds.x, 1e-3);
                EXPECT_NEAR(ink.bounds.y, golden.bounds.y, 1e-3);
                EXPECT_NEAR(ink.bounds.w, golden.bounds.w, 1e-3);
                EXPECT_NEAR(ink.bounds.h, golden.bounds.h, 1e-3);
                EXPECT_NEAR(ink.scaleX, golden.scaleX, 1e-5);
                EXPECT_EQ(ink.scaleY, 1);
                ASSERT_EQ(ink.strokes.size(), 1u);
                EXPECT_EQ(ink.strokes[0].points.size(), golden.points);
            }
        EXPECT_TRUE(found);
    }
}

TEST(ContainerInk, TheServiceListsAndDrawsTheInkOfARealPage) {
    const auto pages = inkPages(kInkSections[0]);
    ASSERT_EQ(pages.size(), 1u);
    const InkPage& page = pages[0];
    ASSERT_EQ(page.drawings.size(), 3u);
    OpenFile file(TestSupport::fixture(kInkSections[0]));
    SearchRequest request;
    request.page = page.page;
    request.format = "ONENOTE";
    // Recognition is slow on handwriting: the page's pictures are skipped
    // throughout, and only the smallest container is recognised.
    request.excludeImageIds = page.images;

    // Every container the page holds is reported present: of the skipped
    // identifiers only the one that is gone is purged.
    ToolsNS::IdList skipped;
    for (const auto& ink : page.drawings) skipped.push_back(ink.containerId);
    skipped.push_back("{GONE}");
    request.excludeInkIds = skipped;
    auto reply = PYSearchDaemonImpl().readPage(file.fd, request);
    ASSERT_FALSE(reply.error) << reply.error->domain;
    auto model = ToolsNS::Serializer::deserialize(*reply.data);
    EXPECT_EQ(model.inkIdsToPurgeIndex, ToolsNS::IdList{"{GONE}"});
    EXPECT_TRUE(model.inkContentSnippets.empty());  // skipped ones are not drawn

    // The first container is drawn and recognised without a limit being hit;
    // what handwriting reads as is not fixed, only where it is filed.
    const std::string drawn = page.drawings[0].containerId;
    request.excludeInkIds = ToolsNS::IdList{page.drawings[1].containerId, page.drawings[2].containerId};
    reply = PYSearchDaemonImpl().readPage(file.fd, request);
    ASSERT_FALSE(reply.error) << reply.error->domain;
    model = ToolsNS::Serializer::deserialize(*reply.data);
    EXPECT_TRUE(model.inkIdsToPurgeIndex.empty());
    EXPECT_FALSE(model.inkContentSnippets.empty());
    for (const auto& snippet : model.inkContentSnippets) {
        EXPECT_EQ(snippet.type, ToolsNS::PageTextSnippetIndexType::ink);
        EXPECT_EQ(snippet.objectId, drawn);
    }
}
