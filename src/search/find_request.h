#pragma once

#include <QString>

#include <functional>

struct SearchState;
class MessageService;
class SearchEngine;
class MenuUi;

/// The find dialog's Begin: a new search from the file's first byte for the
/// typed text, with every message it gives. The dialog only reads its
/// controls, calls begin and closes or stays as the outcome says.
class FindRequest {
public:
    enum class Mode { Character, Hex };
    enum class Outcome {
        KeepOpen,  ///< blanks only (a beep) or invalid hex (a box): the text is to be corrected
        NotFound,  ///< "Search Unsuccessful" was shown
        Found,     ///< the hit is shown; closeDialog ran first
        Cancelled, ///< the search was stopped while it ran: the previous search goes on as before
    };

    FindRequest(SearchState &search, SearchEngine &engine, MessageService &messages, MenuUi &menus);

    /// Trailing blanks of typed are ignored; SearchText becomes the UTF-8 bytes
    /// of the rest, or in hex mode the bytes its digits stand for. On a hit,
    /// closeDialog runs while repaints are ignored, before the thumb moves.
    Outcome begin(const QString &typed, Mode mode, const std::function<void()> &closeDialog);
    /// A search runs: Begin and the dialog's Cancel must not start or close anything.
    bool searching() const;
    /// Stops the running search (Escape or Cancel while it runs).
    void cancelSearch();

private:
    SearchState &search_;
    SearchEngine &engine_;
    MessageService &messages_;
    MenuUi &menus_;
};
