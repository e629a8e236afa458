#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

/// What the viewer's logic asks of the main window. The main window implements
/// it with real controls; tests implement it with a recorder.
class ViewerUi {
public:
    enum class Arrow { Up, Down };

    virtual ~ViewerUi();

    /// Arrow buttons, the Search and Scroll menus; Find next stays as it is
    /// on enable and is disabled on disable. Both put the check on Manual.
    virtual void EnableViewControls() = 0;
    virtual void DisableViewControls() = 0;
    virtual void setFindNextEnabled(bool enabled) = 0;

    /// Label4 (file name) and Label5 (file size), repainted at once.
    virtual void setFileLabels(const QString &name, const QString &size) = 0;
    /// Label6, the search-progress label, repainted at once.
    virtual void setSearchLabelVisible(bool visible) = 0;
    virtual void setSearchLabelText(const QString &text) = 0;
    /// The hourglass pointer for the whole screen while a search runs.
    virtual void setBusyCursor(bool busy) = 0;
    virtual void setCaption(const QString &caption) = 0;

    /// The scroll bar VScroll2.
    virtual void setScrollRange(int minimum, int maximum, int smallChange, int largeChange) = 0;
    virtual void setScrollValue(int value) = 0;
    virtual int scrollValue() const = 0;
    virtual int scrollMinimum() const = 0;
    virtual int scrollMaximum() const = 0;

    /// The open-file dialog. Returns false when it was cancelled; otherwise the
    /// full path and the file title (the name without its directory).
    virtual bool chooseOpenFile(QByteArray &path, QString &title) = 0;
    /// Lets pending events be processed once.
    virtual void processPendingEvents() = 0;

    /// Timer1: line scrolling, for held arrows and automatic scrolling.
    virtual void startLineTimer(int intervalMs) = 0;
    virtual void stopLineTimer() = 0;
    virtual void setLineTimerInterval(int intervalMs) = 0;

    /// The pressed look of an arrow button: bevel colours and the 25-twip shift.
    virtual void setArrowPressed(Arrow arrow, bool pressed) = 0;

    /// Automatic scrolling: the menu checks and the controls shown only while it runs.
    virtual void setAutoScrollShown(bool on) = 0;
    /// The direction option buttons.
    virtual bool directionUpSelected() const = 0;
    virtual void selectDirection(bool up) = 0;
    /// The speed bar SpeedBar.
    virtual int speedValue() const = 0;
    virtual int speedMaximum() const = 0;
    virtual void setSpeedValue(int value) = 0;
};
