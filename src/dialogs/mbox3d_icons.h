#pragma once

#include "app/message_service.h"

#include <QImage>

/// The message box's icon pictures, drawn in code on the box's light grey:
/// a red octagon with a white STOP (40 by 35 pixels), a green disc with a
/// white question mark, a yellow disc with a black exclamation mark and a blue
/// disc with a white lower-case i (39 by 37 pixels each). A null image for
/// MessageIcon::None.
QImage MBox3DIconPicture(MessageIcon icon);
