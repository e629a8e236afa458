/*
 * Turns the main window's rectangle and maximized flag into two settings entries and back. A text
 * that parseWindowPlace refuses makes readWindowPlace return nothing, whatever the flag says.
 */
#include "app/window_place.h"

#include "app/options.h"

#include <QList>

QString windowPlaceText(const QRect &geometry) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height());
}

std::optional<QRect> parseWindowPlace(QStringView text) {
    // Empty parts are kept, so "10,20,640," gives four parts and fails at the empty last one in
    // toInt.
    const QList<QStringView> parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (qsizetype i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // The position is not checked: left and top may be negative, as on a screen to the left of the
    // primary one.
    if (values[2] < 1 || values[3] < 1)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

std::optional<WindowPlace> readWindowPlace(const SettingsAccess &settings) {
    const std::optional<QRect> geometry =
        parseWindowPlace(ReadOption(settings, QString::fromLatin1(OptionWindowPlace)));
    if (!geometry)
        return std::nullopt;
    return WindowPlace{*geometry,
                       readYesOption(settings, QString::fromLatin1(OptionWindowMaximized))};
}

void writeWindowPlace(const SettingsAccess &settings, const WindowPlace &place) {
    WriteOptionText(settings, QString::fromLatin1(OptionWindowPlace),
                    windowPlaceText(place.geometry));
    WriteOption(settings, QString::fromLatin1(OptionWindowMaximized), place.maximized);
}
