#pragma once

// The table of files embedded in the program, generated at build time from
// resources/ (see the root CMakeLists.txt). Entries are in this order, which
// lookups by file name rely on (first match wins):
//   0 ArimoRegular.ttf, 1 NotoSansMedium.ttf, 2 NotoSansLight.ttf,
//   3 NotoSansSCMedium.ttf, 4 VorsikLogo.rvdui, 5 PalvernLabsLogo.rvdui,
//   6 PalvernGuitarWordmark.svg, 7 DornAboutLayout.json,
//   8 DornUiTranslations.json, 9 TestCabinetIR.wav.
//
// A resource name is the file name with its dot replaced by an underscore.
// EmbeddedResources::getNamedResource (name, size) finds an entry by the
// 31 * h + c hash of its resource name (no string comparison follows) and
// gives null and size 0 when none matches.
#include <EmbeddedResourcesData.h>

namespace EmbeddedResources
{

// The file name of the entry whose resource name equals name exactly
// (case-sensitive), or null.
inline const char* getOriginalFilename (const char* resourceName)
{
    return resourceName != nullptr ? getNamedResourceOriginalFilename (resourceName) : nullptr;
}

} // namespace EmbeddedResources
