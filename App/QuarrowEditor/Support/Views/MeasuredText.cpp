#include "Support/Views/MeasuredText.h"

#include <QFontMetrics>

#include <algorithm>

namespace quarrow::app {

namespace {

constexpr QChar kEllipsis(u'\u2026');

// `at`, or one before it when it would split a surrogate pair.
qsizetype between(const QString& text, qsizetype at) {
    if (at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate()) return at - 1;
    return at;
}

QString head(const QString& text, qsizetype count) { return text.left(between(text, count)); }

QString tail(const QString& text, qsizetype count) {
    qsizetype from = text.size() - count;
    if (from > 0 && text[from].isLowSurrogate()) ++from;
    return text.mid(from);
}

// The start of the UTF-8 character that holds byte `at`.
std::size_t characterStart(std::string_view utf8, std::size_t at) {
    while (at > 0 && at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) --at;
    return at;
}

}  // namespace

QString measurableText(const QString& text, Qt::TextElideMode mode, qsizetype limit) {
    if (text.size() <= limit) return text;
    const qsizetype kept = std::max<qsizetype>(limit - 1, 0);
    switch (mode) {
    case Qt::ElideLeft:
        return kEllipsis + tail(text, kept);
    case Qt::ElideMiddle:
        return head(text, kept / 2) + kEllipsis + tail(text, kept - kept / 2);
    case Qt::ElideRight:
    case Qt::ElideNone:
        break;
    }
    return head(text, kept) + kEllipsis;
}

QString measurableText(std::string_view utf8, Qt::TextElideMode mode, qsizetype limit) {
    // A character takes at most four bytes, so this many bytes at each end hold more than `limit` of them.
    const std::size_t window = static_cast<std::size_t>(std::max<qsizetype>(limit, 1)) * 4;
    if (utf8.size() <= 2 * window) {
        return measurableText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), mode, limit);
    }
    const std::string_view start = utf8.substr(0, characterStart(utf8, window));
    const std::string_view end = utf8.substr(characterStart(utf8, utf8.size() - window));
    const QString ends = QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size())) + kEllipsis +
                         QString::fromUtf8(end.data(), static_cast<qsizetype>(end.size()));
    return measurableText(ends, mode, limit);
}

QString elidedText(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode, int width) {
    return metrics.elidedText(measurableText(text, mode), mode, width);
}

}  // namespace quarrow::app
