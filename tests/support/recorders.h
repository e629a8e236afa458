#pragma once

#include "app/message_service.h"
#include "app/viewed_file.h"
#include "search/busy_ui.h"
#include "view/display_surface.h"
#include "view/scroll_ui.h"
#include "view/viewer_ui.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// A display surface that records what is drawn on it.
class RecordingSurface final : public DisplaySurface {
public:
    struct Op {
        enum Kind { Clear, Scroll, Fill, Text } kind;
        int x = 0, y = 0, w = 0, h = 0;
        QByteArray text;
        uint32_t colour = 0;
        /// A text's marks, in their order.
        std::vector<TextMark> marks = {};
    };

    RecordingSurface(int width = 545, int height = 243, int lineHeight = 15)
        : width_(width)
        , height_(height)
        , lineHeight_(lineHeight) {}

    int width() const override { return width_; }
    int height() const override { return height_; }
    int textHeight() const override { return lineHeight_; }
    void clear() override;
    void scrollPixels(int dy, int areaHeight) override;
    void fillRect(int x, int y, int w, int h, uint32_t colour) override;
    void drawText(int x, int y, QByteArrayView text, uint32_t colour) override;
    void drawMarkedText(int x, int y, QByteArrayView text, uint32_t colour,
                        std::span<const TextMark> marks) override;

    std::vector<Op> textOps() const;
    int count(Op::Kind kind) const;
    /// What the picture shows, row by row from the top, as every operation
    /// since the surface was made left it (text rows without their leading
    /// blank; an empty row is blank). Rows are whole line heights: the pixel
    /// scroll and the fills the renderer makes are.
    QList<QByteArray> picture() const { return rows_; }
    /// The picture's rows that are not blank, from the top.
    QList<QByteArray> shownLines() const;

    std::vector<Op> ops;
    std::function<void()> onDrawText;

private:
    int width_, height_, lineHeight_;
    QList<QByteArray> rows_ = QList<QByteArray>(height_ / lineHeight_);
};

/// A message service that records every beep and box and answers a chosen button.
class RecordingMessages final : public MessageService {
public:
    struct Box {
        QString text;
        int style = 0;
        QString title;
        int beepsBefore = 0; ///< beeps since the previous box
    };

    void beep() override {
        ++beeps;
        ++beepsSinceBox_;
    }
    int MBox3DShow(const QString &text, int style, const QString &title) override {
        boxes.push_back({text, style, title, beepsSinceBox_});
        beepsSinceBox_ = 0;
        if (onShow)
            onShow();
        return answer;
    }

    int beeps = 0;
    int answer = IdOk;
    std::vector<Box> boxes;
    std::function<void()> onShow;

private:
    int beepsSinceBox_ = 0;
};

/// The main window's side of the file, the scroller and the search, every
/// role it plays for them, as plain values.
class FakeViewerUi final : public ViewerUi, public ScrollUi, public BusyUi {
public:
    void setFileLabels(const QString &name, const QString &size) override {
        label4 = name;
        label5 = size;
    }
    void setSearchLabelVisible(bool visible) override { searchLabelVisible = visible; }
    void setSearchLabelText(const QString &text) override {
        searchLabelText = text;
        searchLabelTexts.push_back(text);
    }
    void setBusyCursor(bool busy) override { busyCursor = busy; }
    void setCaption(const QString &text) override { caption = text; }
    void setScrollRange(int minimum, int maximum, int smallChange, int largeChange) override;
    void setScrollValue(int value) override;
    int scrollValue() const override { return value; }
    int scrollMinimum() const override { return minimum; }
    int scrollMaximum() const override { return maximum; }
    bool chooseOpenFile(QByteArray &path, QString &title) override;
    void processPendingEvents() override {
        ++eventPasses;
        if (onProcessEvents)
            onProcessEvents();
    }
    void startLineTimer(int intervalMs) override {
        timerInterval = intervalMs;
        timerOn = true;
    }
    void stopLineTimer() override { timerOn = false; }
    void setLineTimerInterval(int intervalMs) override { timerInterval = intervalMs; }
    void setArrowPressed(Arrow arrow, bool pressed) override {
        (arrow == Arrow::Up ? upPressed : downPressed) = pressed;
    }
    void setAutoScrollShown(bool on) override {
        autoShown = on;
        autoChecked = on;
    }
    bool directionUpSelected() const override { return upSelected; }
    void selectDirection(bool up) override { upSelected = up; }
    int speedValue() const override { return speed; }
    int speedMaximum() const override { return 2000; }
    void setSpeedValue(int v) override;

    /// Called with the new value whenever the scroll bar's value changes.
    std::function<void(int)> onScrollChange;
    std::function<void(int)> onSpeedChange;
    /// Called on every pass of processPendingEvents, as an event would run.
    std::function<void()> onProcessEvents;

    bool autoChecked = false;
    bool autoShown = false;
    bool searchLabelVisible = false;
    QString searchLabelText;
    QStringList searchLabelTexts; ///< every text given, in order
    bool busyCursor = false;
    QString label4, label5, caption;
    int minimum = 0, maximum = 0, value = 0, smallChange = 0, largeChange = 0;
    // The open dialog: dialogCancelled, or the path and title it returns.
    bool dialogCancelled = false;
    QByteArray dialogPath;
    QString dialogTitle;
    int dialogShown = 0;
    int eventPasses = 0;
    bool timerOn = false;
    int timerInterval = 0;
    bool upPressed = false, downPressed = false;
    bool upSelected = false;
    int speed = 1500;
};

/// A viewed file that forwards to another and fails reads on demand.
class FailingFile final : public ViewedFile {
public:
    explicit FailingFile(std::unique_ptr<ViewedFile> inner)
        : inner_(std::move(inner)) {}
    int64_t length() override;
    int64_t readAt(int64_t pos, char *buf, int64_t n) override;
    std::optional<FileIdentity> identity() override { return inner_->identity(); }
    std::optional<int64_t> nextDataAt(int64_t pos) override { return inner_->nextDataAt(pos); }
    std::optional<int64_t> nextHoleAt(int64_t pos) override { return inner_->nextHoleAt(pos); }

    int failReadsWith = 0;  ///< errno to fail every read with; 0 = reads work
    int failLengthWith = 0; ///< errno to fail the length query with
    int reads = 0;
    int64_t bytesRead = 0; ///< what the reads that worked gave

private:
    std::unique_ptr<ViewedFile> inner_;
};

/// The real file system, except that it can fail opens, and that every file
/// it opens is a FailingFile whose failures the test controls.
class FaultyFileSystem final : public FileSystem {
public:
    PathInfo pathInfo(const QByteArray &path) override { return real_.pathInfo(path); }
    std::unique_ptr<ViewedFile> openReadOnly(const QByteArray &path) override;

    int failOpenWith = 0;
    FailingFile *lastOpened = nullptr;

private:
    PosixFileSystem real_;
};

/// Writes a file of the given bytes in dir and returns its path.
QByteArray writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
/// Bytes 0, 1, 2, ... 255, 0, 1, ... of the given length.
QByteArray countingBytes(int64_t length);
