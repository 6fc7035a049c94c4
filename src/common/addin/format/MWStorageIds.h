#pragma once
// The two-letter identifiers of the storage kinds. The formats say which
// storages their notebooks may live on, and the storage registry (which sits
// above the formats) gives each kind its identifier from here, so the two
// agree without the formats depending on the registry.

namespace MWStorageId {
inline constexpr char AppleCloud[] = "AC";
inline constexpr char DropBox[] = "DB";
inline constexpr char Box[] = "BX";
inline constexpr char SkyDrive[] = "SD";
inline constexpr char SharePoint[] = "SP";
inline constexpr char Office365[] = "OB";
inline constexpr char OnlineSP[] = "SO";
inline constexpr char WebDAV[] = "WD";
inline constexpr char FileSystem[] = "FS";
}  // namespace MWStorageId
