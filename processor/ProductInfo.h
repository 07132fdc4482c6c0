#pragma once

/** Identity of the product as it reports itself to the host, the bridge and the maker's services. */
namespace ProductInfo
{
inline constexpr const char* kProductId = "velmoran";
inline constexpr const char* kProductName = "Velmoran";
inline constexpr const char* kVersion = "1.3.4";
inline constexpr const char* kSettingsFolder = "TARVIK/Velmoran";
inline constexpr const char* kConsentVersion = "2026-07-10";
inline constexpr const char* kWelcomeVersion = "2026-08-26";
} // namespace ProductInfo
