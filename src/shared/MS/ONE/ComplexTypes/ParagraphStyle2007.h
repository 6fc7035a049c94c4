#pragma once
// The packed run formatting of paragraphs written by the 2007 generation of
// the format: one byte blob of tagged sections (fonts, formattings,
// alignment, text runs) that decodes into run boundaries, one style per run
// and the paragraph alignment. Nothing here writes such a blob.
//
// Every read is checked against the bytes that are there. A section that is
// missing leaves its part of the result empty; a section whose declared size
// runs past the blob, or a run that names a formatting or font that does not
// exist, makes the whole blob unreadable: Read returns false, says why in
// error(), and leaves no partial result behind.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/StyleDescriptor.h"
#include "shared/utils/String.h"

namespace Korvanth::MSONE {

using Bytes2007 = std::vector<uint8_t>;

// What the section readers share: where a decoding problem is recorded.
struct Section2007 {
    // The bytes the section occupies from its tag; 0 until one is found.
    uint32_t length = 0;
    std::string error;
};

class FontSection : public Section2007 {
public:
    // Decodes the font section at or after `offset`; returns where its tag
    // was found, or -1. Searching stops at `limit` (the blob's end when 0).
    int Read(const Bytes2007& bytes, int offset, size_t limit = 0);
    String name;
};

class FontListSection : public Section2007 {
public:
    int Read(const Bytes2007& bytes, int offset);
    std::vector<String> names;
};

class FormattingSection : public Section2007 {
public:
    int Read(const Bytes2007& bytes, int offset, size_t limit = 0);
    StyleDescriptor style;
};

class FormattingListSection : public Section2007 {
public:
    int Read(const Bytes2007& bytes, int offset);
    std::vector<StyleDescriptor> styles;
};

class AlignSection : public Section2007 {
public:
    int Read(const Bytes2007& bytes, int offset);
    void ReadAlignBody(const Bytes2007& bytes, size_t first, size_t length);
    uint8_t alignment = 0;
};

class TextRunsSection : public Section2007 {
public:
    int Read(const Bytes2007& bytes, int offset);
    // Run length in the low 32 bits, formatting index in the high 32 bits.
    std::vector<uint64_t> runs;
};

class ParagraphStyle2007 {
public:
    // Decodes a whole blob; false (with error() saying why) when it is
    // malformed, and then every result is empty.
    bool Read(const Bytes2007& blob);
    const std::string& error() const { return error_; }

    std::vector<StyleDescriptor> runStyles;
    std::list<uint32_t> cps;
    uint8_t alignment = 0;
    FontListSection fontList;
    FormattingListSection formattingList;
    AlignSection align;
    TextRunsSection textRuns;

private:
    bool FixTextRuns();
    bool FixFonts();
    void Fail(const std::string& why);
    std::string error_;
};

}  // namespace Korvanth::MSONE
