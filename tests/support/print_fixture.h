#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// The file printed by the PDF and the printer tests: 48 lines that differ
/// (page 1), a run of 21 lines of "f" (one printed, 20 folded; the ligature
/// test) and 60 lines that differ again, so that page 2 holds 56 body lines and
/// page 3 the rest. 2064 bytes.
QByteArray printFixtureBytes();

/// Sets the file's modification time to 03-05-2024 14:07 local time.
bool stampPrintFixture(const QByteArray &path);

/// What the fixture must look like on paper, page by page, from the header on
/// (text extractors drop the blank lines above it). headerColumns is the width
/// of the header line in characters: printable width less half an inch.
QList<QStringList> expectedFixturePages(const QByteArray &path, int headerColumns);

/// True when a header line read back from paper names the path and page n and
/// ends within one column of headerColumns (text extractors round positions).
bool headerFits(const QString &line, const QByteArray &path, int page, int headerColumns);

/// The text of a PDF per page, laid out in character columns of pitch points
/// from the words and positions `pdftotext -bbox` reads, the page margin's
/// common indent taken off. Empty when the tool fails.
QList<QStringList> pdfTextPages(const QString &pdf, double pitch);
