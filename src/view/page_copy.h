#pragma once

#include "view/byte_copy.h"

struct ViewState;
class MessageService;

/// Edit > Copy (Ctrl+C): copyCommandText to the clipboard, the selection as
/// hex or without one the page on view. Whenever nothing is copied (no file
/// open, a failure reported) the clipboard keeps what it had.
void copyToClipboard(ViewState &state, MessageService &messages);

/// Edit > Copy as: the selection in format (selectionCopyText) to the
/// clipboard; nothing without a selection, and the clipboard keeps what it had.
void copySelectionToClipboard(ViewState &state, MessageService &messages, CopyFormat format);
