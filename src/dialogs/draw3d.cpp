/*
 * Works out the bevel lines of a window as plain data, without touching a widget or a painter. One
 * pass over the controls adds a bevel and an outline for each one that takes part and records its
 * index; the window's own edge comes last, unless its tag opts out.
 */
#include "dialogs/draw3d.h"

#include <algorithm>

bool isNo3DTag(const QString &tag) {
    return tag.compare(QLatin1String("NO3D"), Qt::CaseInsensitive) == 0;
}

Draw3DPlan Draw3D(const Draw3DWindow &window, int style, int width) {
    const uint32_t first = style == Bevel3D::StyleInset ? Bevel3D::Dark : Bevel3D::Light;
    const uint32_t second = style == Bevel3D::StyleInset ? Bevel3D::Light : Bevel3D::Dark;
    // A width of 0 or less becomes 1, and 7 becomes 3.
    const int w = std::clamp(width, 1, 3);

    Draw3DPlan plan;
    auto line = [&plan](int x1, int y1, int x2, int y2, int pen, uint32_t colour) {
        plan.lines.push_back({x1, y1, x2, y2, pen, colour});
    };
    for (int i = 0; i < static_cast<int>(window.controls.size()); ++i) {
        const Draw3DControl &c = window.controls[i];
        if (c.kind != Draw3DControl::Kind::Control || !c.visible || isNo3DTag(c.tag))
            continue;
        plan.styled.push_back(i);
        // The bevel lies outside the control: with c.left 10, c.width 20 and w 2, left is 8 and
        // right is 32, and the outline runs at 7 and 33.
        const int left = c.left - w, top = c.top - w;
        const int right = c.left + c.width + w, bottom = c.top + c.height + w;
        line(left, top, right, top, w, first);
        line(left, top, left, bottom, w, first);
        line(left, bottom, right, bottom, w, second);
        line(right, top, right, bottom, w, second);
        // The black outline, one pixel further out.
        line(left - 1, top - 1, right + 1, top - 1, 1, Bevel3D::Outline);
        line(left - 1, top - 1, left - 1, bottom + 1, 1, Bevel3D::Outline);
        line(left - 1, bottom + 1, right + 1, bottom + 1, 1, Bevel3D::Outline);
        line(right + 1, top - 1, right + 1, bottom + 1, 1, Bevel3D::Outline);
    }
    if (isNo3DTag(window.tag))
        return plan;
    // The edge does not use w. Its 3-pixel pen at 1 covers pixels 0 to 2, and the outline drawn
    // afterwards takes pixel 0 back.
    const int sw = window.width, sh = window.height;
    line(1, 1, sw - 3, 1, 3, first);
    line(1, 1, 1, sh - 3, 3, first);
    line(1, sh - 2, sw - 2, sh - 2, 2, second);
    line(sw - 2, 1, sw - 2, sh - 2, 2, second);
    // The outline of the whole inner area: its first and last pixel rows and columns.
    line(0, 0, sw - 1, 0, 1, Bevel3D::Outline);
    line(0, 0, 0, sh - 1, 1, Bevel3D::Outline);
    line(0, sh - 1, sw - 1, sh - 1, 1, Bevel3D::Outline);
    line(sw - 1, 0, sw - 1, sh - 1, 1, Bevel3D::Outline);
    return plan;
}
