#pragma once
// Who is editing and the text defaults new content gets. The application
// applies the user's settings once at start-up, before any engine thread runs;
// after that the record is sealed and only read, so threads never see it
// change under them.

#include <atomic>
#include <cstdint>

#include "shared/utils/String.h"

namespace Korvanth::MSONE {

class LocalizationAndSettingsManager {
public:
    LocalizationAndSettingsManager();

    String authorName;
    String authorInitials;
    String defaultFontName;
    int16_t defaultFontSize;  // half-points: 22 is 11 points
    float defaultLineSpacing;
    uint32_t defaultFontColor;
    float defaultOutlineWidth;  // maximum layout width of a new outline

    // The process-wide record, made on first use (after the engine's
    // constants exist) and never destroyed; _instance is set then.
    static const LocalizationAndSettingsManager* _instance;
    static const LocalizationAndSettingsManager& Get();

    // Replaces the record; refused (false) once the record is sealed.
    static bool Apply(const LocalizationAndSettingsManager& settings);
    // Called before engine threads start; afterwards Apply is refused.
    static void Seal();
    static bool IsSealed();
};

}  // namespace Korvanth::MSONE
