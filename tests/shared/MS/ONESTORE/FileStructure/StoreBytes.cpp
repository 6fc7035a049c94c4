#include "StoreBytes.h"

#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace StoreBytes {

void putU32(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

void putU64(Bytes& bytes, size_t offset, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getU32(const Bytes& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes.at(offset + i);
    return v;
}

uint64_t getU64(const Bytes& bytes, size_t offset) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | bytes.at(offset + i);
    return v;
}

Bytes headerBytes(Header& header) {
    MSUTILS::MemoryStream stream;
    header.Write(stream);
    Bytes out;
    stream.ToArray(out);
    return out;
}

Bytes syntheticStore(bool toc, uint32_t transactions, size_t fileSize) {
    Header header;
    header.Init(String(toc ? L"book/Open Notebook.onetoc2" : L"book/Notes.one"), UUID(), UUID::Create(),
                UUID());
    header.fcrTransactionLog = std::make_shared<FileChunkReference64x32>(1024, 1024);
    header.cTransactionsInLog = transactions;
    header.cbExpectedFileLength = fileSize;
    Bytes bytes = headerBytes(header);
    bytes.resize(fileSize, 0);
    return bytes;
}

size_t writeLog(Bytes& bytes, size_t offset, bool toc, const std::vector<std::vector<Entry>>& transactions,
                bool breakCrc) {
    const ICrcAlgorithm* crc = toc ? CrcAlgFactory::getMsoCrc32Compute() : CrcAlgFactory::getCrc32C();
    uint32_t running = crc->InitialCrc();
    bool fed = false;
    auto put = [&](uint32_t src, uint32_t value) {
        putU32(bytes, offset, src);
        putU32(bytes, offset + 4, value);
        const Bytes entry(bytes.begin() + static_cast<long>(offset),
                          bytes.begin() + static_cast<long>(offset) + 8);
        running = crc->GenerateCrcPart(&entry, running, false);
        fed = true;
        offset += 8;
    };
    for (const auto& transaction : transactions) {
        for (const Entry& e : transaction) put(e.src, e.value);
        // A first transaction without entries carries the complement of 0.
        put(1, crc->FinalizeCrc(fed ? running : 0) ^ (breakCrc ? 1u : 0u));
    }
    return offset;
}

}  // namespace StoreBytes
