// The terms agreement scene's images (agree/*.png, with the Korean agreement
// texts on the board image) and the maker's logo etc/CI_vantrel.png.
#pragma once

#include <string>

namespace contentgen {

bool writeAgreementImages(const std::string& outDir);
bool writeMakerLogo(const std::string& outDir);
// The agreement scene put together from those images, for review.
bool writeAgreementPreview(const std::string& outDir, const std::string& path);

}  // namespace contentgen
