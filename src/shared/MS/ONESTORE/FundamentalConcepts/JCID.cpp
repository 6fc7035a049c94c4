#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"

#include <cstdio>

#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"

namespace Korvanth::MSONESTORE {

JCID JCID::CreateWithValue(unsigned value) {
    JCID jcid;
    jcid.SetValue(value);
    return jcid;
}

JCID JCID::CreateWithIndex(unsigned short index) {
    JCID jcid;
    jcid.index_ = index;
    jcid.isPropertySet_ = true;
    jcid.empty_ = false;
    return jcid;
}

void JCID::SetValue(unsigned value) {
    index_ = GetIndexOnly(value);
    isBinary_ = (value >> 16) & 1;
    isPropertySet_ = (value >> 17) & 1;
    isGraphNode_ = (value >> 18) & 1;
    isFileData_ = (value >> 19) & 1;
    isReadOnly_ = (value >> 20) & 1;
    empty_ = false;
}

unsigned JCID::GetValue() const {
    return index_ | unsigned(isBinary_) << 16 | unsigned(isPropertySet_) << 17 |
           unsigned(isGraphNode_) << 18 | unsigned(isFileData_) << 19 | unsigned(isReadOnly_) << 20;
}

void JCID::SetIsPropertySet(bool value) {
    isPropertySet_ = value;
    empty_ = false;
}

void JCID::SetIsReadonly(bool value) {
    isReadOnly_ = value;
    empty_ = false;
}

void JCID::SetIsFileData(bool value) {
    isFileData_ = value;
    empty_ = false;
}

std::string JCID::getHEXValue() const {
    char text[16];
    std::snprintf(text, sizeof text, "%x", GetValue());
    return text;
}

void JCID::Read(Stream& stream) {
    SetValue(StreamBytes::readU32(stream));
}

void JCID::Write(Stream& stream) const {
    StreamBytes::writeUInt(stream, GetValue(), 4);
}

}  // namespace Korvanth::MSONESTORE
