#pragma once
// Links to the objects of a notebook (a group, a section, a page or an
// object on a page) as the rest of the application passes them around and
// pastes them: the "onenote:" form, whose path, page name and base path
// appear unescaped.
//
// Only the making of links lives here; reading a link back into its parts
// belongs to the application shell.

#include <memory>
#include <string>

class MWNotebook;
class MWPage;
class MWSection;
class MWSectionGroup;

class MWModelURL {
public:
    // Each answers none when the object has no place in a notebook, or lacks
    // an identifier the link needs, so no link to it could be followed.
    static std::shared_ptr<MWModelURL> createURLWithSectionGroup(MWSectionGroup& group);
    static std::shared_ptr<MWModelURL> createURLWithSection(const MWSection& section);
    static std::shared_ptr<MWModelURL> createURLWithPage(const MWPage& page);
    // `objectId` is the text of an extended GUID ("{GUID}, index"); none when
    // it is not one.
    static std::shared_ptr<MWModelURL> createURLWithPage(const MWPage& page, const std::string& objectId);
    // The notebook part of every link into the notebook: its name for a
    // local folder, else its external address (for the two storages that
    // need to recognise their own addresses, marked with their storage type).
    static std::string _cleanedBasePathForNotebook(MWNotebook& notebook);

    explicit MWModelURL(std::string text) : text_(std::move(text)) {}
    const std::string& stringRepresentation() const { return text_; }

private:
    std::string text_;
};
