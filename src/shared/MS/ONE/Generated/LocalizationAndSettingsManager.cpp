#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"

#include "shared/utils/HeaderConstants.h"

namespace Korvanth::MSONE {

namespace {

std::atomic<bool> sealed{false};

LocalizationAndSettingsManager& record() {
    static LocalizationAndSettingsManager* instance = [] {
        auto* made = new LocalizationAndSettingsManager();
        LocalizationAndSettingsManager::_instance = made;
        return made;
    }();
    return *instance;
}

}  // namespace

LocalizationAndSettingsManager::LocalizationAndSettingsManager()
    : authorName(L"Pellary for Mac"),
      authorInitials(L"PY"),
      defaultFontName(HeaderConstants::DefaultFontName),
      defaultFontSize(22),
      defaultLineSpacing(0.0f),
      defaultFontColor(0),
      defaultOutlineWidth(14.375f) {}

const LocalizationAndSettingsManager* LocalizationAndSettingsManager::_instance = nullptr;

const LocalizationAndSettingsManager& LocalizationAndSettingsManager::Get() {
    return record();
}

bool LocalizationAndSettingsManager::Apply(const LocalizationAndSettingsManager& settings) {
    if (sealed.load()) return false;
    record() = settings;
    return true;
}

void LocalizationAndSettingsManager::Seal() {
    sealed.store(true);
}
bool LocalizationAndSettingsManager::IsSealed() {
    return sealed.load();
}

}  // namespace Korvanth::MSONE
