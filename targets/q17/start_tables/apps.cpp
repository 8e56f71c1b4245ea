/// The apps that the loader can start.
#include "lib/korvel/korvel.h"

namespace {

using Table = std::initializer_list<KorvelInternalApplication>;

// clang-format off
constexpr Table kApps{
};

constexpr Table kSystemApps{
};

constexpr Table kSettingsApps{
};

constexpr Table kDebugApps{
};
// clang-format on

} // namespace

constinit const std::span<const KorvelInternalApplication> KORVEL_APPS{kApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_SYSTEM_APPS{kSystemApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_SETTINGS_APPS{kSettingsApps};
constinit const std::span<const KorvelInternalApplication> KORVEL_DEBUG_APPS{kDebugApps};

const char* const KORVEL_AUTORUN_APP_NAME = "";
