// Named colour constants of Types.h.
#include "engine/base/Types.h"

namespace eng {

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::GRAY{166, 166, 166};

}  // namespace eng
