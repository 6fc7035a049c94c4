#pragma once
// Korvanth::MSONESTORE::ISecurityContext: what the revision store needs from
// the keys of a password-protected section, so that readers and writers do
// not depend on how keys are derived. Passed around by shared pointer; code
// that gets none treats the store as unprotected.

#include <cstdint>
#include <memory>
#include <string>

#include "shared/utils/Buffer.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;

class ISecurityContext {
public:
    // Encrypted object data is processed in segments of this length, and
    // encrypted streams in chunks of it.
    static constexpr uint32_t SEGMENT_LENGTH = 4096;

    virtual ~ISecurityContext() = default;

    // The descriptor the context was built over, shared with the revisions
    // that carry it.
    virtual std::shared_ptr<EncryptionData> GetEncryptionData() const = 0;
    // Whole object data: the decrypted envelope (readers skip its first 18
    // bytes), and the encryption of plain bytes. Empty in, empty out.
    virtual Buffer Decrypt(const Buffer& data) const = 0;
    virtual Buffer Encrypt(const Buffer& data) const = 0;
    // One segment with the loaded key; a null `iv` means the segment's own IV.
    virtual Buffer DecryptSegment(const Buffer& segment, uint32_t index, const Buffer* iv) const = 0;
    virtual Buffer EncryptSegment(const Buffer& segment, uint32_t index, const Buffer* iv) const = 0;
    virtual uint16_t GetBlockSize() const = 0;
    // Tests a UTF-8 password and loads the data key when it is right.
    virtual bool TestPassword(const std::string& password) = 0;
    // The same test, leaving the key as it is.
    virtual bool VerifyPassword(const std::string& password) const = 0;
    virtual bool HasKey() const = 0;
    // Drops the loaded key; the context then holds none. Calls already
    // working with the key finish with it; its bytes are overwritten once
    // the last of them is done. Learning, forgetting and using the key may
    // happen on different threads at once.
    virtual void ForgetKey() {}
};

}  // namespace Korvanth::MSONESTORE
