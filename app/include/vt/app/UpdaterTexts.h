#pragma once
// The texts that make this updater the one of its device, as the module puts them into the settings
// record.
namespace VT::UpdaterTexts {

inline constexpr const char* deviceName = "Halden Pivra Q7 G3";
inline constexpr const char* productPicture = "HPQ7G3";
inline constexpr const char* productCode = "HPQ7G3";
inline constexpr const char* updaterName = "HPQ7G3 Updater";
inline constexpr const char* applicationTitle = "HALDEN PIVRA Q7 G3 UPDATER";
inline constexpr const char* legalNotice = "\xC2\xA9 2025";
// Shown when the program carries no version block.
inline constexpr const char* updaterVersion = "1.3.0 (R202)";
inline constexpr const char* contributors[5] = {
    "Mira Castell, Jonas Brekke, Ada Lindqvist", "Tomas Varga, Ilse Marten, Ruben Ocampo",
    "Noor Haddad, Pieter Vos, Lena Sorensen", "Kai Nakamura, Elif Demir, Sam O'Rourke", ""};
inline constexpr const char* instanceId = "HPQ7G3Updater-3F0A61C2-8D14-4E7B-9C55-2B7E04D9A1F6";

}  // namespace VT::UpdaterTexts
