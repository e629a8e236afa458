#pragma once

#include "app/message_service.h"

#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

/// What the message box's layout needs to know of the font it shows the text in.
class MBox3DMetrics {
public:
    virtual ~MBox3DMetrics();
    /// Width in pixels of the widest line of text; lines end at '\n'.
    virtual int widestLineWidth(const QString &text) const = 0;
    /// Number of lines text takes when wrapped at width pixels, breaks included.
    virtual int lineCount(const QString &text, int width) const = 0;
    /// Height in pixels of the letter "A": the height of one line of text.
    virtual int letterHeight() const = 0;
};

/// One line (or, with rectangle set, one rectangle outline) drawn on the box.
struct MBox3DStroke {
    QLine line;
    int penWidth = 1;
    uint32_t colour = 0;    ///< 0xRRGGBB
    bool rectangle = false; ///< draw the outline of the rectangle spanned by line
};

/// Everything the message box shows, in pixels of the box.
struct MBox3DGeometry {
    QString title; ///< "Nibbler" for an empty title
    QString text;  ///< at most 1024 characters, line breaks as '\n'
    MessageIcon icon = MessageIcon::None;
    std::vector<MessageButton> buttons;
    int defaultButton = -1;  ///< index into buttons, -1 when no button is the default
    int cancelButton = -1;   ///< index of the button Escape presses, -1 for none
    bool focusTimer = false; ///< the default button takes the focus 100 ms after showing

    QSize window;
    QRect titleLabel;
    QRect shape;        ///< MBox3DShape1, the sunken frame of the title bar
    QLine line1, line2; ///< light lower and right edges of the title bar
    QRect picture;      ///< where the icon goes (when there is one)
    QRect textArea;
    std::vector<QRect> buttonRects;
    int textLines = 1;
};

/// How long a message may be; the rest is cut off.
inline constexpr int MBox3DMaxText = 1024;
/// The focus timer's interval in milliseconds.
inline constexpr int MBox3DFocusDelay = 100;

/// Sizes the box for text, style and title: narrowed to the widest line of a
/// short text (never below the row of buttons), as high as the wrapped lines
/// need, buttons centred in a row along the bottom. dpi converts the designed
/// twips into pixels.
MBox3DGeometry MBox3DLayout(const QString &text, int style, const QString &title,
                            const MBox3DMetrics &metrics, double dpi = 96.0);

/// The raised edge drawn on the box's background: light top and left, dark
/// bottom and right, a black outline.
std::vector<MBox3DStroke> MBox3DEdge(QSize window);
