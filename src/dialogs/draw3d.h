#pragma once

#include "app/colours.h"

#include <QString>

#include <cstdint>
#include <vector>

/// The 3D look of a dialog window as plain geometry: the bevels drawn onto the
/// window's background around each taking part control and along the window's
/// inner edge. A bevel is inset (dark above and to the left, light below and to
/// the right) or raised (the reverse), with a thin black outline.
namespace Bevel3D {
constexpr uint32_t Light = Colour::White; ///< 0xRRGGBB
constexpr uint32_t Dark = Colour::Grey;
constexpr uint32_t Outline = Colour::Black;
constexpr uint32_t ControlBack = Colour::LightGrey; ///< background of a control that takes part
constexpr int StyleInset = 0;                       ///< any other style is raised
} // namespace Bevel3D

/// One control of the window, in pixels of the window's inner area.
struct Draw3DControl {
    enum class Kind {
        Control, ///< has a rectangle and may take part
        Menu,    ///< a menu or menu item: never takes part
        NoRect,  ///< a timer or other object without a rectangle: left alone
    };
    Kind kind = Kind::Control;
    int left = 0, top = 0, width = 0, height = 0;
    QString tag;
    bool visible = true;
};

/// The window: its inner size in pixels, its own tag and its controls in the
/// window's order of controls.
struct Draw3DWindow {
    int width = 0, height = 0;
    QString tag;
    std::vector<Draw3DControl> controls;
};

/// A straight line from (x1, y1) to (x2, y2), both ends included.
struct Draw3DLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int penWidth = 1;
    uint32_t colour = 0; ///< 0xRRGGBB
    bool operator==(const Draw3DLine &) const = default;
};

struct Draw3DPlan {
    /// In drawing order: per taking part control its bevel and outline, then the edge.
    std::vector<Draw3DLine> lines;
    /// Indices into Draw3DWindow::controls of the controls that take part:
    /// they lose their own border and get the ControlBack background.
    std::vector<int> styled;
};

/// True for the opt-out tag "NO3D" in any letter case.
bool isNo3DTag(const QString &tag);

/// Computes the bevels of a window. style 0 is inset, anything else raised;
/// width is the bevel's width in pixels, used clamped to 1..3. A control takes
/// part unless it is a menu, has no rectangle, is hidden or carries "NO3D"; the
/// window edge is drawn unless the window's own tag is "NO3D".
Draw3DPlan Draw3D(const Draw3DWindow &window, int style, int width);
