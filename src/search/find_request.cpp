#include "search/find_request.h"

#include "app/menu_ui.h"
#include "app/message_service.h"
#include "app/text_trim.h"
#include "app/view_state.h"
#include "search/hex_codec.h"
#include "search/search_engine.h"

FindRequest::FindRequest(ViewState &state, SearchEngine &engine, MessageService &messages,
                         MenuUi &menus)
    : st_(state)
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
    if (engine_.searching())
        return Outcome::KeepOpen;
    // What a cancelled search gives back: the search before this one.
    struct Previous {
        int64_t pos;
        int index;
        QByteArray text;
        int compareMode;
        bool found;
    } const previous{st_.SearchPos, st_.SearchIndex, st_.SearchText, st_.SearchCompareMode,
                     st_.SearchFound};
    st_.SearchPos = 0;
    menus_.setFindNextEnabled(false);

    const QString text = withoutTrailingBlanks(typed);
    if (text.isEmpty()) {
        messages_.beep();
        return Outcome::KeepOpen;
    }
    // The search looks for the text's UTF-8 bytes, the encoding of text files here.
    st_.SearchText = text.toUtf8();
    engine_.setSearchCaption(QStringLiteral("Searching for: \"") + text + QLatin1Char('"'));

    if (mode == Mode::Hex) {
        HexTextToBytes(st_, st_.SearchText);
        if (!st_.HexValid) {
            showMessage(messages_, QStringLiteral("Hex value invalid"), StyleExclamation,
                        QStringLiteral("Error!"));
            return Outcome::KeepOpen;
        }
    }

    engine_.SearchFile();
    if (engine_.searchCancelled()) {
        st_.SearchPos = previous.pos;
        st_.SearchIndex = previous.index;
        st_.SearchText = previous.text;
        st_.SearchCompareMode = previous.compareMode;
        st_.SearchFound = previous.found;
        menus_.setFindNextEnabled(previous.pos != 0);
        return Outcome::Cancelled;
    }
    if (!st_.SearchFound) {
        showMessage(messages_, QStringLiteral("Search Unsuccessful"), StyleExclamation,
                    QStringLiteral("Warning!"));
        return Outcome::NotFound;
    }
    engine_.ShowHit(closeDialog);
    return Outcome::Found;
}
