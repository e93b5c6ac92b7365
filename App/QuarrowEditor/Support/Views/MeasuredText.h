#pragma once

#include <QString>

#include <string_view>

class QFontMetrics;

namespace quarrow::app {

/// The most characters of one text that a line measures, elides or draws. Laying a text out costs time in
/// its whole length, however little of it shows: a name of millions of characters (a damaged or hostile
/// project file) would hold the window for seconds at every paint. No screen shows a line this long.
inline constexpr qsizetype kMeasuredTextLimit = 3000;

/// `text` cut to at most `limit` characters, with "…" where it was cut, before it is measured, elided or
/// drawn: its start is kept for `Qt::ElideRight` and `Qt::ElideNone`, its end for `Qt::ElideLeft`, both
/// ends for `Qt::ElideMiddle`. Cuts fall between characters, never inside a surrogate pair. A text within
/// the limit comes back as it is.
QString measurableText(const QString& text, Qt::TextElideMode mode = Qt::ElideRight,
                       qsizetype limit = kMeasuredTextLimit);

/// The same from UTF-8 text, converting no more of it than can be kept.
QString measurableText(std::string_view utf8, Qt::TextElideMode mode = Qt::ElideRight,
                       qsizetype limit = kMeasuredTextLimit);

/// `metrics.elidedText` of the measurable part of `text`.
QString elidedText(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode, int width);

}  // namespace quarrow::app
