// A FileStream keeps several blocks of its own file in memory and one shared
// position; these tests hold it to what a plain file gives: reads see earlier
// writes, seeks inside the held bytes move nothing else, reads and writes
// across block and buffer boundaries land where they should, and every
// written byte reaches the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/utils/FileStream.h"

using Korvanth::SeekOrigin;
using Korvanth::SeekOriginBegin;
using Korvanth::SeekOriginCurrent;
using Korvanth::SeekOriginEnd;
using Korvanth::String;
using Korvanth::MSUTILS::FileStream;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr long long kBuffer = static_cast<long long>(FileStream::kIOBufferSize);

String pathOf(const std::filesystem::path& path) {
    return String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(path.string()));
}

// The whole file in one read: these tests look at large files often.
Bytes fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(static_cast<size_t>(std::filesystem::file_size(path)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

Bytes counting(size_t count, unsigned salt = 0) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>((i + salt) % 251);
    return bytes;
}

// A file as a plain byte vector with one position: what the stream must match.
struct Model {
    Bytes bytes;
    long long position = 0;

    void write(const Bytes& src) {
        const auto end = static_cast<size_t>(position) + src.size();
        if (bytes.size() < end) bytes.resize(end, 0);
        std::copy(src.begin(), src.end(), bytes.begin() + position);
        position = static_cast<long long>(end);
    }
    Bytes read(size_t count) {
        if (count == 0) return {};
        const auto from = bytes.begin() + position;
        Bytes out(from, from + static_cast<long long>(count));
        position += static_cast<long long>(count);
        return out;
    }
};

// One step of a scripted case. Reads never run past the end: that fails the
// stream, which the other tests cover.
struct Step {
    enum Kind { Seek, Read, ReadThroughIstream, Write, WriteByte, Flush } kind;
    long long offset = 0;
    SeekOrigin origin = SeekOriginBegin;
    size_t count = 0;
    unsigned salt = 0;
};

Step seek(long long offset, SeekOrigin origin = SeekOriginBegin) {
    return {Step::Seek, offset, origin, 0, 0};
}
Step read(size_t count) {
    return {Step::Read, 0, SeekOriginBegin, count, 0};
}
Step readThroughIstream(size_t count) {
    return {Step::ReadThroughIstream, 0, SeekOriginBegin, count, 0};
}
Step write(size_t count, unsigned salt) {
    return {Step::Write, 0, SeekOriginBegin, count, salt};
}
Step writeByte(unsigned value) {
    return {Step::WriteByte, 0, SeekOriginBegin, 1, value};
}
Step flush() {
    return {Step::Flush, 0, SeekOriginBegin, 0, 0};
}

// Runs the steps on the stream and on the model, comparing every result,
// the position and the length after each step and, after every flush and at
// the end, the file itself.
void run(FileStream& stream, Model& model, const std::vector<Step>& steps,
         const std::filesystem::path& path) {
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = steps[i];
        switch (step.kind) {
            case Step::Seek: {
                const long long from = step.origin == SeekOriginBegin ? 0
                                       : step.origin == SeekOriginCurrent
                                           ? model.position
                                           : static_cast<long long>(model.bytes.size());
                model.position = from + step.offset;
                ASSERT_EQ(stream.Seek(step.offset, step.origin), model.position);
                break;
            }
            case Step::Read: {
                Bytes got;
                ASSERT_EQ(stream.Read(got, 0, static_cast<int>(step.count)), static_cast<int>(step.count));
                ASSERT_TRUE(got == model.read(step.count)) << "read of " << step.count;
                break;
            }
            case Step::ReadThroughIstream: {
                std::string got(step.count, '\0');
                stream.istream()->read(got.data(), static_cast<std::streamsize>(step.count));
                const Bytes expected = model.read(step.count);
                ASSERT_TRUE(Bytes(got.begin(), got.end()) == expected) << "istream read of " << step.count;
                break;
            }
            case Step::Write: {
                const Bytes src = counting(step.count, step.salt);
                stream.Write(&src, 0, static_cast<int>(src.size()));
                model.write(src);
                break;
            }
            case Step::WriteByte:
                stream.WriteByte(static_cast<unsigned char>(step.salt));
                model.write(Bytes{static_cast<unsigned char>(step.salt)});
                break;
            case Step::Flush:
                stream.Flush();
                ASSERT_TRUE(fileBytes(path) == model.bytes) << "file after flush";
                break;
        }
        ASSERT_TRUE(stream.Opened());
        ASSERT_EQ(stream.Position(), model.position);
        ASSERT_EQ(stream.Length(), static_cast<long long>(model.bytes.size()));
    }
}

// Small deterministic generator, so that a failing seed can be replayed.
struct Random {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    long long below(long long bound) { return bound <= 0 ? 0 : static_cast<long long>(next() % bound); }
};

// A small write in every other block, over more blocks than the buffer
// holds, then reads at both ends.
std::vector<Step> scatteredWrites(long long block) {
    std::vector<Step> steps;
    for (unsigned i = 0; i < 20; ++i) {
        steps.push_back(seek(2 * i * block + 5));
        steps.push_back(write(3, i + 1));
    }
    for (const Step& step : {seek(4), read(5), seek(38 * block), read(8), flush()}) steps.push_back(step);
    return steps;
}

}  // namespace

TEST(FileStreamBuffering, ScriptedReadsWritesAndSeeksMatchAPlainFile) {
    struct Case {
        const char* name;
        size_t initial;  // bytes of the file before opening
        std::vector<Step> steps;
    };
    const long long block = 16384;
    const Case cases[] = {
        {"read back a write through a seek inside the buffer",
         100,
         {read(10), write(20, 7), seek(12), read(30), seek(-25, SeekOriginCurrent), read(5)}},
        {"read, write and read again without seeking",
         100,
         {read(3), write(2, 40), read(1), writeByte(0xAB), read(4), seek(0), read(100)}},
        {"reads straddling block boundaries",
         static_cast<size_t>(3 * block + 100),
         {seek(block - 3), read(10), read(2 * block), seek(2 * block - 1), readThroughIstream(2), seek(1),
          read(7)}},
        {"reads straddling the end of the buffer",
         static_cast<size_t>(kBuffer + 5000),
         {seek(kBuffer - 7), read(14), seek(kBuffer - 1), readThroughIstream(1), read(1), seek(10),
          read(kBuffer), read(5)}},
        {"a write straddling a block boundary, read back across it",
         static_cast<size_t>(2 * block),
         {seek(block - 5), write(10, 3), seek(block - 8), read(16), seek(-3, SeekOriginCurrent), read(3)}},
        {"writing past the end leaves zeros that read back",
         10,
         {seek(3 * block + 7), write(5, 9), seek(5), read(static_cast<size_t>(3 * block + 7)),
          seek(0, SeekOriginEnd), writeByte(1), seek(-40, SeekOriginEnd), read(40)}},
        {"a gap read back in memory that held other bytes is zeros",
         static_cast<size_t>(kBuffer + 100),
         {read(60000), read(60000), read(60000), read(60000), read(20000), seek(kBuffer + 100 + 3 * block),
          write(10, 4), seek(kBuffer + 50), read(static_cast<size_t>(3 * block + 60))}},
        {"a large read sees pending writes",
         static_cast<size_t>(kBuffer + 40000),
         {seek(1000), write(50, 11), seek(kBuffer - 2), write(4, 12), seek(0),
          read(static_cast<size_t>(kBuffer + 100)), read(10)}},
        {"a large write over held blocks replaces them",
         static_cast<size_t>(kBuffer),
         {read(200), seek(3 * block), read(10), seek(100), write(static_cast<size_t>(kBuffer / 2), 5),
          seek(150), read(60), seek(3 * block - 2), read(4), seek(0), read(300)}},
        {"writes to more blocks than the buffer holds all reach the file", static_cast<size_t>(2 * kBuffer),
         scatteredWrites(block)},
        {"flush writes everything and reading goes on",
         500,
         {seek(450), write(100, 2), flush(), seek(440), read(110), write(10, 3), flush(), seek(0),
          read(560)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const auto path = dir / "file.bin";
        Model model{counting(c.initial), 0};
        TestSupport::writeFile(path, model.bytes);
        {
            FileStream stream(pathOf(path), Korvanth::FileOpenModeWrite);
            stream.Open();
            run(stream, model, c.steps, path);
        }
        EXPECT_TRUE(fileBytes(path) == model.bytes) << "file after the stream is gone";
    }
}

TEST(FileStreamBuffering, RandomReadsWritesAndSeeksMatchAPlainFile) {
    struct Case {
        uint64_t seed;
        size_t initial;
        int steps;
    };
    // Files inside one block, inside the buffer and larger than it.
    const Case cases[] = {
        {0x9E3779B97F4A7C15ull, 0, 400},      {0x2545F4914F6CDD1Dull, 3000, 400},
        {0x5851F42D4C957F2Dull, 100000, 600}, {0x14057B7EF767814Full, 700000, 600},
        {0xD1B54A32D192ED03ull, 300000, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        Random random{c.seed};
        std::vector<Step> steps;
        long long length = static_cast<long long>(c.initial);
        long long position = 0;
        for (int i = 0; i < c.steps; ++i) {
            // Mostly small steps near the last place, as the store readers
            // do, now and then a far jump or a large transfer.
            const long long choice = random.below(100);
            const long long size =
                random.below(8) == 0 ? random.below(3 * kBuffer / 4) : random.below(64) + 1;
            if (choice < 30) {
                const long long near = position + random.below(2 * 20000 + 1) - 20000;
                // Now and then past the end: the next write leaves a gap.
                const long long target = choice < 20 ? std::clamp(near, 0LL, length)
                                                     : random.below(length + 1 + (choice == 29 ? 30000 : 0));
                const long long pick = random.below(3);
                if (pick == 0) steps.push_back(seek(target));
                if (pick == 1) steps.push_back(seek(target - position, SeekOriginCurrent));
                if (pick == 2) steps.push_back(seek(target - length, SeekOriginEnd));
                position = target;
            } else if (choice < 70 && position <= length) {
                const auto count = static_cast<size_t>(std::min(size, length - position));
                steps.push_back(choice < 60 ? read(count) : readThroughIstream(count));
                position += static_cast<long long>(count);
            } else if (choice < 97) {
                if (choice < 80 && choice >= 70) {
                    steps.push_back(writeByte(static_cast<unsigned>(random.below(256))));
                    position += 1;
                } else {
                    steps.push_back(
                        write(static_cast<size_t>(size), static_cast<unsigned>(random.below(251))));
                    position += size;
                }
                length = std::max(length, position);
            } else {
                steps.push_back(flush());
            }
        }
        TestSupport::TempDir dir;
        const auto path = dir / "file.bin";
        Model model{counting(c.initial, 17), 0};
        TestSupport::writeFile(path, model.bytes);
        {
            FileStream stream(pathOf(path), Korvanth::FileOpenModeWrite);
            stream.Open();
            run(stream, model, steps, path);
            if (HasFatalFailure()) return;
        }
        EXPECT_TRUE(fileBytes(path) == model.bytes) << "file after the stream is gone";
    }
}

TEST(FileStreamBuffering, ReadingOnlyNeverWritesAndSeesTheWholeFile) {
    TestSupport::TempDir dir;
    const auto path = dir / "file.bin";
    const Bytes content = counting(static_cast<size_t>(kBuffer + 12345), 3);
    TestSupport::writeFile(path, content);
    const auto before = std::filesystem::last_write_time(path);
    Model model{content, 0};
    {
        FileStream stream(pathOf(path), Korvanth::FileOpenModeRead);
        stream.Open();
        run(stream, model,
            {seek(kBuffer - 10), read(20), seek(-30000, SeekOriginEnd), read(30000), seek(5), read(1000),
             seek(0), read(static_cast<size_t>(kBuffer + 12345))},
            path);
        // A write on a file open for reading fails the stream, as before.
        stream.WriteByte(1);
        EXPECT_FALSE(stream.Opened());
    }
    EXPECT_TRUE(fileBytes(path) == content);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
}
