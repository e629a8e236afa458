#include "view/viewer_ui.h"

#include "app/view_state.h"

#include <algorithm>

ViewerUi::~ViewerUi() = default;

int scrollValueForOffset(int64_t lineOffset0, int64_t /*fileLength*/, int maximum) {
    // One position per page needs no length; a bar with fewer positions than
    // the file has pages would spread them over it.
    return static_cast<int>(std::min<int64_t>(lineOffset0 / ViewState::PageBytes, maximum));
}
