#pragma once

struct ViewState;
class MessageService;

/// Ctrl+C: the page on view (pageText) to the clipboard; nothing is copied
/// when there is none.
void copyPageToClipboard(ViewState &state, MessageService &messages);
