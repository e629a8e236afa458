#pragma once

#include "support/recorders.h"

#include <QString>
#include <QTest>

/// Empty when the messages hold exactly one box, shown after exactly one beep,
/// with this text, style and title; otherwise what was expected and every box
/// that was shown, for the failure message.
QString oneBoxMismatch(const RecordingMessages &messages, const QString &text, int style,
                       const QString &title);

/// Checks that one beep and then this box, and no other box, were shown.
#define QVERIFY_ONE_BOX(messages, text, style, title)                                              \
    do {                                                                                           \
        const QString mismatch_ = oneBoxMismatch((messages), (text), (style), (title));            \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                      \
    } while (false)
