#include "app/view_state.h"

#include "app/viewed_file.h"

ViewState::ViewState() = default;
ViewState::~ViewState() = default;

int64_t ViewState::fileLength() const {
    return FileNumber ? FileNumber->length() : 0;
}
