#pragma once
// The work folders of sections and their pages: where pictures, attachments,
// ink images and printouts of a page are written while it is shown, edited,
// printed or exported. Each section has one folder under each temporary and
// cache base, named after its identity, so the folders stay the same for the
// life of the section and its clean-up finds them again. A page uses the
// folders of its section; ink shares the picture folders.
//
// Every path returned exists afterwards (made with its parents when
// missing; an existing folder keeps its contents).

#include <memory>
#include <string>

#include "shared/UtilsNS/KRException.h"

class MWSection;

class MWPath {
public:
    MWPath() = delete;

    static std::string toSection(const MWSection& section, const std::string& basePath);

    static std::string toSectionPictureTemp(const MWSection& section);
    static std::string toSectionAttachmentTemp(const MWSection& section);
    static std::string toSectionInkTemp(const MWSection& section);
    static std::string toSectionPictureCache(const MWSection& section);
    static std::string toSectionAttachmentCache(const MWSection& section);
    static std::string toSectionInkCache(const MWSection& section);
    static std::string toSectionPDFCache(const MWSection& section);

    // A page is anything with a parentSection() giving a pointer to its
    // section; a page without one has no folder to be named by and is
    // refused.
    template <class Page>
    static std::string toPage(const Page& page, const std::string& basePath) {
        return toSection(sectionOf(page), basePath);
    }
    template <class Page>
    static std::string toPagePictureTemp(const Page& page) {
        return toSectionPictureTemp(sectionOf(page));
    }
    template <class Page>
    static std::string toPageAttachmentTemp(const Page& page) {
        return toSectionAttachmentTemp(sectionOf(page));
    }
    template <class Page>
    static std::string toPageInkTemp(const Page& page) {
        return toSectionInkTemp(sectionOf(page));
    }
    template <class Page>
    static std::string toPagePictureCache(const Page& page) {
        return toSectionPictureCache(sectionOf(page));
    }
    template <class Page>
    static std::string toPageAttachmentCache(const Page& page) {
        return toSectionAttachmentCache(sectionOf(page));
    }
    template <class Page>
    static std::string toPageInkCache(const Page& page) {
        return toSectionInkCache(sectionOf(page));
    }
    template <class Page>
    static std::string toPagePDFCache(const Page& page) {
        return toSectionPDFCache(sectionOf(page));
    }
    // A new folder, different on every call, inside the page's attachment
    // temporary folder.
    template <class Page>
    static std::string toPageAttachmentTempUnique(const Page& page) {
        return uniqueInside(toPageAttachmentTemp(page));
    }

private:
    template <class Page>
    static const MWSection& sectionOf(const Page& page) {
        const auto section = page.parentSection();
        if (!section) throw KRException("The page has no section to keep its files in");
        return *section;
    }
    static std::string uniqueInside(const std::string& folder);
};
