/*
 * Builds a complete look for a window from two colours and a fixed table, and puts it on a widget.
 * designedPalette does the work and useDesignedPalette applies its result; contrastRatio stands
 * apart and only compares two colours.
 */
#include "app/form_palette.h"

#include "app/colours.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// Averages each channel, rounding down: 255 and 0 give 127.
QColor halfway(uint32_t from, uint32_t to) {
    const QColor a = toColour(from), b = toColour(to);
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

constexpr uint32_t Blue = 0x0000FF;
constexpr uint32_t Purple = 0x800080;
constexpr uint32_t PaleYellow = 0xFFFFE1;
constexpr uint32_t Midlight = 0xDFDFDF;
constexpr uint32_t Mid = 0xA0A0A0;
} // namespace

QPalette designedPalette(uint32_t background, uint32_t text) {
    // Only the first two rows depend on the arguments. A role without a row is not set and falls
    // back on the palette the widget would otherwise have.
    const struct {
        QPalette::ColorRole role;
        QColor colour;
    } roles[] = {
        {QPalette::Window, toColour(background)},
        {QPalette::WindowText, toColour(text)},
        {QPalette::Base, toColour(Colour::White)},
        {QPalette::AlternateBase, toColour(Colour::LightGrey)},
        {QPalette::Text, toColour(Colour::Black)},
        {QPalette::PlaceholderText, toColour(Colour::Grey)},
        {QPalette::Button, toColour(Colour::LightGrey)},
        {QPalette::ButtonText, toColour(Colour::Black)},
        {QPalette::BrightText, toColour(Colour::White)},
        {QPalette::Light, toColour(Colour::White)},
        {QPalette::Midlight, toColour(Midlight)},
        {QPalette::Mid, toColour(Mid)},
        {QPalette::Dark, toColour(Colour::Grey)},
        {QPalette::Shadow, toColour(Colour::Black)},
        {QPalette::Highlight, toColour(Colour::Navy)},
        {QPalette::HighlightedText, toColour(Colour::White)},
        {QPalette::Link, toColour(Blue)},
        {QPalette::LinkVisited, toColour(Purple)},
        {QPalette::ToolTipBase, toColour(PaleYellow)},
        {QPalette::ToolTipText, toColour(Colour::Black)},
    };
    QPalette palette;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto &entry : roles)
            palette.setColor(group, entry.role, entry.colour);
    }
    // These overrides must follow the loop, which has just given the disabled group the same
    // colours as the active one.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, halfway(background, text));
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, toColour(Colour::Grey));
    return palette;
}

void useDesignedPalette(QWidget *window, uint32_t background, uint32_t text) {
    window->setPalette(designedPalette(background, text));
    // Without this a child widget would not paint the Window colour behind its contents.
    window->setAutoFillBackground(true);
}

double contrastRatio(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            // Undoes the sRGB gamma, which is linear near black and a power curve above, since the
            // weights below apply to linear light.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter, and 0.05
    // keeps the divisor above zero for black. Grey 0x808080 has a luminance of about 0.216, so
    // against white it gives 1.05 / 0.266, about 3.95.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
