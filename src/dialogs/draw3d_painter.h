#pragma once

class QPainter;
class QWidget;

/// Which way a dialog's bevels face.
enum class Bevel { Inset, Raised };

/// Draws the 3D look onto a window's background. Call it from the window's
/// paintEvent with a painter on the window, so that the bevels come back on
/// every repaint:
///
///     void FormX::paintEvent(QPaintEvent *)
///     {
///         QPainter painter(this);
///         paintDraw3D(this, painter, Bevel::Inset, 1); // 1 pixel wide
///     }
///
/// width is the bevel width in pixels, clamped to 1..3. Every direct child widget takes part
/// unless it is hidden, is a menu, is a window of its own, or its dynamic
/// property "tag" (a QString) is "NO3D" in any letter case; timers and other
/// objects without a rectangle are left alone. The window's own "tag" property
/// set to "NO3D" suppresses the bevel along its inner edge.
///
/// A control the first time it takes part loses its own border (QFrame shape
/// NoFrame, or no frame for line edits, spin boxes and combo boxes) and gets a
/// light grey background. That happens once per control, so a window may give a
/// control a different background afterwards and keep it. The painter's pen,
/// brush and transformation are as before when the call returns.
void paintDraw3D(QWidget *window, QPainter &painter, Bevel bevel, int width);

/// Gives a dialog window the designed palette of the 3D dialogs: black text on
/// light grey, whatever the desktop's palette.
void useDialogBackground(QWidget *window);

/// Gives a control's caption the engraved look of disabled text on the grey 3D
/// background while the control is disabled: the text in Bevel3D::Dark with a
/// copy in Bevel3D::Light one pixel below and to the right. Qt's own disabled
/// text colour is too close to that grey to be read. Enabled, the control looks
/// as before. The style that engraves belongs to the control's window (or to
/// the control when it has none); call once per control.
void engraveDisabledText(QWidget *control);
