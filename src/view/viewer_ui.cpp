#include "view/viewer_ui.h"

ViewerUi::~ViewerUi() = default;
