/*
 * Records print calls in two forms: settings and document steps as a list of events, and text as
 * pages of character lines. print() writes into current_ at column_, and a line end moves the
 * finished line to the last page.
 */
#include "support/print_recorders.h"

void RecordingPrintSink::setFontName(const QString &name) {
    events << QStringLiteral("font ") + name;
}

void RecordingPrintSink::setFontSize(double points) {
    events << QStringLiteral("size ") + QString::number(points);
}

void RecordingPrintSink::setFontBold(bool bold) {
    bold_ = bold;
    events << (bold ? QStringLiteral("bold on") : QStringLiteral("bold off"));
}

void RecordingPrintSink::print(const QString &text, LineEnd end) {
    if (bold_ && !text.isEmpty())
        boldTexts << text;
    if (current_.size() < column_)
        current_ += QString(column_ - current_.size(), QLatin1Char(' '));
    // Text overwrites what already stands at its column instead of pushing it right.
    current_.replace(column_, text.size(), text);
    column_ += static_cast<int>(text.size());
    if (end == LineEnd::No)
        return;
    ++lineEnds_;
    // The count runs across pages, and the failing line is not stored.
    if (failAtLineEnd != 0 && lineEnds_ == failAtLineEnd)
        throw PrintError(failureText);
    while (current_.endsWith(QLatin1Char(' ')))
        current_.chop(1);
    pages_.last() << current_;
    current_.clear();
    column_ = 0;
    if (onLineEnd)
        onLineEnd();
}

void RecordingPrintSink::setCurrentX(int twips) {
    // Twips become whole columns: 1440 / 144 = 10, and a remainder is dropped.
    column_ = twips / CharWidth;
}

int RecordingPrintSink::textWidth(const QString &text) {
    return static_cast<int>(text.size()) * CharWidth;
}

void RecordingPrintSink::newPage() {
    events << QStringLiteral("new page");
    pages_ << QStringList{};
    current_.clear();
    column_ = 0;
}

void RecordingPrintSink::endDoc() {
    events << QStringLiteral("end");
}

void RecordingPrintSink::abortDoc() {
    events << QStringLiteral("abort");
}

QList<QStringList> RecordingPrintSink::pages() const {
    return pages_;
}

QStringList RecordingPrintSink::bodyLines() const {
    QStringList body;
    // Page 1 has eight more lines to skip: seven of information and a blank.
    for (qsizetype i = 0; i < pages_.size(); ++i)
        body << pages_[i].mid(i == 0 ? 12 : 4);
    return body;
}
