#pragma once
// Is a revision store password-protected, and what context opens it. A
// protected section keeps its encryption descriptor in the first revision
// manifest of its root object space, in the node after the revision's start
// node.

#include <memory>

#include "shared/utils/String.h"

namespace Korvanth::MSONESTORE {

class EncryptionData;
class ISecurityContext;
class StreamOS;

// A context over the store's descriptor, null for an unprotected store (or
// one without a root object space or revisions). A non-empty password is
// tested: a wrong one throws std::runtime_error "Wrong password". An empty
// password gives the context without a key.
std::shared_ptr<ISecurityContext> security_context_create(StreamOS& stream, const String& password);
// The same for the store at `path`, opened for reading for the call.
std::shared_ptr<ISecurityContext> security_context_create(const String& path, const String& password);

// The store's descriptor, null for an unprotected store. A store without a
// readable root object space (no revision list, or one that starts wrong)
// throws std::runtime_error; a damaged descriptor throws
// encryption_exception.
std::shared_ptr<EncryptionData> encryption_data(StreamOS& stream);
bool encrypted(StreamOS& stream);

}  // namespace Korvanth::MSONESTORE
