#include "shared/MS/utils/FileStream.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

#include "shared/MS/utils/StreamChecks.h"
#include "shared/utils/FSManager.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSUTILS {

namespace {

const char* const kNotOpened = "Unable to read beyond the stream is not opened.";
const char* const kBeyondEnd = "Unable to read beyond the end of the stream.";

std::ios_base::openmode toOpenMode(unsigned mode) {
    std::ios_base::openmode result = std::ios_base::binary;
    if (mode & FileOpenModeAppend) result |= std::ios_base::app;
    if (mode & FileOpenModeAtEnd) result |= std::ios_base::ate;
    if (mode & FileOpenModeRead) result |= std::ios_base::in;
    if (mode & FileOpenModeWrite) result |= std::ios_base::out;
    if (mode & FileOpenModeTruncate) result |= std::ios_base::trunc;
    return result;
}

int stateNumber(std::ios_base::iostate state) {
    int number = 0;
    if (state & std::ios_base::badbit) number += 1;
    if (state & std::ios_base::eofbit) number += 2;
    if (state & std::ios_base::failbit) number += 4;
    return number;
}

// Paths inside the user's vault are shown from the vault folder on only.
std::string shownPath(const std::string& path) {
    const auto at = path.find("/Vaultmere");
    return at == std::string::npos ? path : path.substr(at);
}

}  // namespace

FileStream::FileStream() : Stream(FileOpenModeNone) {}

FileStream::FileStream(std::shared_ptr<std::iostream> stream)
    : Stream(FileOpenModeRead | FileOpenModeWrite), stream_(std::move(stream)) {}

FileStream::FileStream(const String& path, FileOpenMode mode) : Stream(FileOpenModeNone) {
    prepare(path, mode);
}

FileStream::~FileStream() {
    FileStream::Close();
}

void FileStream::prepare(const String& path, FileOpenMode mode) {
    path_ = path;
    // Only a mode that reads without writing needs the file to be there; any
    // writing mode (read and write included) makes a missing file.
    const unsigned writing =
        FileOpenModeWrite | FileOpenModeAppend | FileOpenModeTruncate | FileOpenModeCreate;
    missing_ = (mode & FileOpenModeRead) && !(mode & writing) && !FSManager::fileExists(path);
    if (missing_) return;
    unsigned normalised = mode;
    if (normalised & (FileOpenModeAppend | FileOpenModeTruncate | FileOpenModeCreate))
        normalised |= FileOpenModeWrite;
    if (normalised & FileOpenModeWrite) normalised |= FileOpenModeRead;
    mode_ = static_cast<FileOpenMode>(normalised);
}

void FileStream::Open(std::shared_ptr<std::iostream> stream) {
    stream_ = std::move(stream);
    mode_ = FileOpenModeRead | FileOpenModeWrite;
    lengthValid_ = false;
    Open();
}

void FileStream::Open(const String& path, FileOpenMode mode) {
    prepare(path, mode);
    Open();
}

void FileStream::Open() {
    if (stream_) return;
    const std::string path = path_.utf8();
    const std::string failure = "Unable to open file at path " + shownPath(path);
    if (missing_) throw std::runtime_error(failure);

    if (mode_ & FileOpenModeCreate) FSManager().makeFile(path_);
    if (mode_ & FileOpenModeWrite) {
        // Makes the file when it is missing and leaves an existing one as it is.
        std::filebuf touch;
        if (touch.open(path, std::ios_base::out | std::ios_base::app | std::ios_base::binary)) touch.close();
    }
    if (!ioBuffer_) ioBuffer_ = std::make_unique_for_overwrite<char[]>(kIOBufferSize);
    file_.pubsetbuf(ioBuffer_.get(), static_cast<std::streamsize>(kIOBufferSize));
    if (!file_.open(path, toOpenMode(mode_ & 0x3FFu))) throw std::runtime_error(failure);
    stream_ = std::make_shared<std::iostream>(&file_);
    lengthValid_ = false;
}

void FileStream::Close() {
    if (!file_.is_open()) return;
    if (stream_) stream_->flush();
    if (!file_.close() && stream_) stream_->setstate(std::ios_base::failbit);
}

bool FileStream::Opened() const {
    return stream_ && stream_->good();
}

void FileStream::checkOpened() const {
    if (!stream_) throw std::runtime_error(kNotOpened);
    if (!stream_->good()) {
        KLOG("ms_utils_osx", 1) << "stream has invalid state " << stateNumber(stream_->rdstate()) << EndL;
        throw std::runtime_error(kNotOpened);
    }
}

long long FileStream::measureLength() {
    // The own file's buffer knows its length; seeking there and back would
    // give the same.
    if (onOwnFile()) return file_.size();
    const std::streampos here = stream_->tellg();
    stream_->seekg(0, std::ios_base::end);
    const std::streampos end = stream_->tellg();
    stream_->seekg(here);
    return static_cast<long long>(end);
}

void FileStream::checkLocation() {
    if (!lengthValid_) {
        length_ = measureLength();
        lengthValid_ = true;
    }
    const long long position = onOwnFile() ? file_.position() : static_cast<long long>(stream_->tellg());
    if (position > length_) {
        KLOG("ms_utils_osx", 1) << kBeyondEnd << EndL;
        throw std::runtime_error(kBeyondEnd);
    }
}

long long FileStream::Position() {
    checkOpened();
    // On a good stream tellg() asks the buffer for its position; the own
    // file's buffer is asked directly.
    if (onOwnFile()) return file_.position();
    return static_cast<long long>(stream_->tellg());
}

long long FileStream::Length() {
    checkOpened();
    return measureLength();
}

std::shared_ptr<std::istream> FileStream::istream() {
    checkOpened();
    return stream_;
}

std::shared_ptr<std::ostream> FileStream::ostream() {
    checkOpened();
    return stream_;
}

long long FileStream::Seek(long long offset, SeekOrigin origin) {
    checkOpened();
    std::ios_base::seekdir dir;
    switch (origin) {
        case SeekOriginBegin:
            dir = std::ios_base::beg;
            break;
        case SeekOriginEnd:
            dir = std::ios_base::end;
            break;
        case SeekOriginCurrent:
            // Read and write side may share one position: move it once.
            offset += Position();
            dir = std::ios_base::beg;
            break;
        default:
            return static_cast<long long>(stream_->tellg());
    }
    if (onOwnFile()) {
        // Reading and writing share the own file's one position, so the
        // write side's seek would land where the read side's did: one is
        // enough. A failed seek fails the stream, as seekg() does.
        const auto target = file_.pubseekoff(offset, dir, std::ios_base::in | std::ios_base::out);
        if (target == std::streampos(-1)) {
            stream_->setstate(std::ios_base::failbit);
            return -1;
        }
        return static_cast<long long>(target);
    }
    stream_->seekg(offset, dir);
    stream_->seekp(offset, dir);
    return static_cast<long long>(stream_->tellg());
}

unsigned long long FileStream::Expand(unsigned long long size) {
    if (!stream_) throw std::runtime_error(kNotOpened);
    lengthValid_ = false;
    return stream_expand(*stream_, size);
}

unsigned char FileStream::ReadByte() {
    checkOpened();
    checkLocation();
    return static_cast<unsigned char>(stream_->get());
}

void FileStream::ReadBytes(char* dst, int count) {
    detail::checkReadArguments(0, count);
    checkOpened();
    checkLocation();
    stream_->read(dst, count);
}

int FileStream::Read(std::vector<unsigned char>& dst, int offset, int count) {
    detail::checkReadArguments(offset, count);
    checkOpened();
    checkLocation();
    const int got = detail::readInto(*stream_, dst, offset, count);
    // A handed-in stream may keep separate read and write positions.
    if (path_.empty()) stream_->seekp(stream_->tellg());
    return got;
}

void FileStream::WriteByte(unsigned char value) {
    checkOpened();
    lengthValid_ = false;
    stream_->put(static_cast<char>(value));
}

void FileStream::Write(const std::vector<unsigned char>* src, int offset, int count) {
    checkOpened();
    detail::checkWriteArguments(src, offset, count);
    lengthValid_ = false;
    if (count > 0) stream_->write(reinterpret_cast<const char*>(src->data() + offset), count);
    stream_->seekg(stream_->tellp());
}

void FileStream::Flush() {
    checkOpened();
    stream_->flush();
}

void FileStream::CopyTo(Stream& dst, int blockSize) {
    checkOpened();
    detail::checkBlockSize(blockSize);
    const long long total = Length();
    Seek(0, SeekOriginBegin);
    std::vector<unsigned char> block;
    block.reserve(static_cast<size_t>(blockSize));
    for (;;) {
        const long long left = total - Position();
        const int wanted = static_cast<int>(std::min<long long>(blockSize, left > 0 ? left : 0));
        block.clear();
        const int got = Read(block, 0, wanted);
        dst.Write(&block, 0, got);
        if (got < blockSize) break;
    }
    dst.Flush();
}

}  // namespace Korvanth::MSUTILS
