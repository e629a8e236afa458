/*
 * Starts a new search over the whole file. begin puts the typed text as bytes into the SearchState
 * it shares with the engine, runs the search and turns its result into an Outcome. SearchFile
 * returns nothing, so the result is read from searchCancelled and SearchFound.
 */
#include "search/find_request.h"

#include "app/error_reports.h"
#include "app/menu_ui.h"
#include "app/message_service.h"
#include "app/search_state.h"
#include "app/text_trim.h"
#include "search/hex_codec.h"
#include "search/search_engine.h"

FindRequest::FindRequest(SearchState &search, SearchEngine &engine, MessageService &messages,
                         MenuUi &menus)
    : search_(search)
    , engine_(engine)
    , messages_(messages)
    , menus_(menus) {}

bool FindRequest::searching() const {
    return engine_.searching();
}

void FindRequest::cancelSearch() {
    engine_.cancelSearch();
}

FindRequest::Outcome FindRequest::begin(const QString &typed, Mode mode,
                                        const std::function<void()> &closeDialog) {
    // A running search processes events, so a second call can arrive before the first has
    // returned.
    if (engine_.searching())
        return Outcome::KeepOpen;
    // What a cancelled search gives back: the search before this one.
    const SearchState previous = search_;
    // The engine takes 0 as no previous hit; any other value would make it continue from there.
    search_.SearchPos = 0;
    menus_.setFindNextEnabled(false);

    const QString text = withoutTrailingBlanks(typed);
    if (text.isEmpty()) {
        messages_.beep();
        return Outcome::KeepOpen;
    }
    // The search looks for the text's UTF-8 bytes, the encoding of text files here.
    search_.SearchText = text.toUtf8();
    engine_.setSearchCaption(QStringLiteral("Searching for: \"") + text + QLatin1Char('"'));

    if (mode == Mode::Hex) {
        std::optional<QByteArray> bytes = parseHexBytes(search_.SearchText);
        if (!bytes) {
            reportHexValueInvalid(messages_);
            return Outcome::KeepOpen;
        }
        search_.SearchText = std::move(*bytes);
    }

    engine_.SearchFile(SearchEngine::Direction::Forward, previous);
    // Tested before SearchFound: after a cancel the engine has put previous back, so SearchFound
    // then speaks of the earlier search.
    if (engine_.searchCancelled()) {
        menus_.setFindNextEnabled(previous.SearchPos != 0);
        return Outcome::Cancelled;
    }
    if (!search_.SearchFound) {
        reportSearchUnsuccessful(messages_);
        return Outcome::NotFound;
    }
    engine_.ShowHit(closeDialog);
    return Outcome::Found;
}
