#pragma once

#include <cstdint>

struct ViewState;
class DisplaySurface;
class MessageService;

/// Turns bytes of the open file into display lines and draws them: a whole page
/// from the top (full redraw) or one line that scrolls the picture (line step).
/// While IgnoreScrollChange is set it only formats the first line into LineText.
class Renderer {
public:
    Renderer(ViewState &state, DisplaySurface &surface, MessageService &messages);

    /// Sets ScrollRect and LineHeight from the surface.
    void measureDisplay();
    /// Where the separator between the hex and the character columns runs.
    void setSeparator(int x, int bottom);

    /// Reads up to count bytes at ReadOffset into PageBuffer and renders them;
    /// count is lowered to what the file still holds. Read errors are reported.
    void ReadAndShow(int &count);
    void RenderLines(int &count);
    /// Reads and redraws the page whose first line is PageTopOffset.
    void RedrawPage();
    void ScrollImageUp();
    void ScrollImageDown();
    /// Clears the picture to white and puts the drawing position at the top.
    void clearDisplay();

    bool renderBusy() const { return RenderBusy; }

private:
    /// length: the file's length, as the caller has just asked it.
    void renderLines(int &count, int64_t length);
    void drawOneLine(bool lineStep, int count, int64_t lineOffset);

    ViewState &st_;
    DisplaySurface &surface_;
    MessageService &messages_;
    bool RenderBusy = false;
    int y_ = 0;
    int separatorX_ = 0;
    int separatorBottom_ = 0;
};
