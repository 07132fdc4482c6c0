#pragma once

#include "mood/AmbientMoodProfile.h"

#include <vector>

/** The sixteen shipped moods, in catalogue order (Space first, Ember last). Built once on
    first use and never changed; every generator copies it into its own table.
*/
const std::vector<AmbientMoodProfile>& getMoodCatalogue();
