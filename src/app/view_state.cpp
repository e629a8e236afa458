/*
 * Defines the constructors and destructors where ViewedFile is complete, as unique_ptr needs to
 * delete it.
 */
#include "app/view_state.h"

#include "app/viewed_file.h"

FileView::FileView() = default;
FileView::~FileView() = default;

ViewState::ViewState() = default;
ViewState::~ViewState() = default;

int64_t ViewState::fileLength() const {
    return View.FileNumber ? View.FileNumber->length() : 0;
}
