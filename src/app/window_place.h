#pragma once

#include <QRect>
#include <QString>
#include <QStringView>

#include <optional>

struct SettingsAccess;

/// Where the main window was left, as the settings file keeps it: its inner
/// area (left, top, width, height in pixels, as the window's geometry is; a
/// maximized window's restored one) and whether it was maximized.
struct WindowPlace {
    QRect geometry;
    bool maximized = false;
    bool operator==(const WindowPlace &) const = default;
};

/// The settings file's keys: "WindowPlace" holds "left,top,width,height",
/// "WindowMaximized" YES or NO.
inline constexpr const char *OptionWindowPlace = "WindowPlace";
inline constexpr const char *OptionWindowMaximized = "WindowMaximized";

/// "left,top,width,height".
QString windowPlaceText(const QRect &geometry);
/// The geometry of such a text (blanks around the numbers allowed); nothing
/// for any other text or for a width or height below 1.
[[nodiscard]] std::optional<QRect> parseWindowPlace(QStringView text);

/// The place the settings file keeps; nothing when it keeps none (the window
/// then opens at the design's size, centred).
[[nodiscard]] std::optional<WindowPlace> readWindowPlace(const SettingsAccess &settings);
/// Keeps place in the settings file; a failure is not reported.
void writeWindowPlace(const SettingsAccess &settings, const WindowPlace &place);
