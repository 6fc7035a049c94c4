#include "shared/UtilsNS/KRUUID.h"

#include "shared/utils/UUID.h"

KRUUID::KRUUID(const Korvanth::UUID& uuid) noexcept : bytes_(uuid.heldBytes()) {}

KRUUIDex::KRUUIDex(const Korvanth::UUIDex& uuidex) noexcept : KRUUIDex(KRUUID(uuidex.Uuid()), uuidex.N()) {}
