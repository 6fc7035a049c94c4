#pragma once
// A made-up page for the indexer and the service: the page reader is not in
// this build, so tests describe the page they want.

#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ToolsNS/OneStoreIndexer/PageSource.h"

namespace FakePage {

inline Korvanth::String text(const std::string& utf8) {
    return Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(utf8));
}

class Source : public ToolsNS::PageSource {
public:
    Korvanth::MSONE::PageObjectsForSearch view;
    uint32_t colour = 0;
    bool hasColour = false;
    std::map<std::string, std::string> files;  // by "D" GUID text: the stored bytes
    std::map<const Korvanth::MSONE::JcidInkContainer*, ToolsNS::InkDrawing> inks;
    ToolsNS::PageMetadata metadata;
    // Called before each extraction; may throw.
    std::function<void(const Korvanth::UUID&, const std::string&)> onExtract;
    std::vector<std::string> extractedPaths;

    Korvanth::MSONE::PageObjectsForSearch GetPageObjectsForSearch(const Korvanth::UUIDex&,
                                                                  uint32_t* c) override {
        if (hasColour && c) *c = colour;
        return view;
    }
    void ExtractFile(const Korvanth::UUID& id, const std::string& path) override {
        extractedPaths.push_back(path);
        if (onExtract) onExtract(id, path);
        auto it = files.find(id.toString(Korvanth::String(L"D")).utf8());
        if (it == files.end()) throw std::runtime_error("No file data object");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << it->second;
    }
    ToolsNS::InkDrawing InkOf(const Korvanth::MSONE::JcidInkContainer* c) override { return inks.at(c); }
    ToolsNS::PageMetadata MetadataOf(const Korvanth::UUIDex&) override { return metadata; }

    // A stored file and its identifier.
    Korvanth::UUID addFile(const std::string& bytes) {
        auto id = Korvanth::UUID::Create();
        files[id.toString(Korvanth::String(L"D")).utf8()] = bytes;
        return id;
    }
};

}  // namespace FakePage
