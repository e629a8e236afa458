#pragma once

#include "app/colours.h"
#include "app/form_metrics.h"

#include <QLineEdit>
#include <QString>

/// Names a control of a small 3D dialog, puts it at its designed place (in
/// twips) and keeps it out of the bevels: only the dialog's edge is drawn.
template <typename Control>
Control *placeDialogControl(Control *control, const char *name, const QString &accessibleName,
                            double left, double top, double width, double height) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(twRect(left, top, width, height));
    control->setAccessibleName(accessibleName);
    control->setProperty("tag", QStringLiteral("NO3D"));
    return control;
}

/// The text box of the find and go-to dialogs: bold black text on the grey.
inline void styleDialogTextBox(QLineEdit *box) {
    QFont bold = box->font();
    bold.setPointSizeF(9.6);
    bold.setBold(true);
    box->setFont(bold);
    QPalette grey = box->palette();
    grey.setColor(QPalette::Base, QColor::fromRgb(Colour::LightGrey));
    grey.setColor(QPalette::Text, Qt::black);
    box->setPalette(grey);
}
