#pragma once

/// What the commands ask of the menus and the controls that offer them.
class MenuUi {
public:
    virtual ~MenuUi() = default;

    /// Arrow buttons, the Search and Scroll menus; Find next stays as it is
    /// on enable and is disabled on disable. Both put the check on Manual.
    virtual void EnableViewControls() = 0;
    virtual void DisableViewControls() = 0;
    virtual void setFindNextEnabled(bool enabled) = 0;
};
