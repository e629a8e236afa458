#pragma once

#include "app/message_service.h"

class QWidget;

/// The message service on the platform's own message box.
class PlatformMessageService final : public MessageService {
public:
    void beep() override;
    int MBox3DShow(const QString &text, int style, const QString &title) override;
};
