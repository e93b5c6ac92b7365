/*
 * Decodes the GPMF metadata track of MP4 files into SensorStream tables, one per data key. read()
 * walks the samples of the first "gpmd" track and hands each payload to decode(), which looks for
 * streams inside its device records. decodeStream() groups a stream's records by key, sets up a
 * table when a key is new and lets appendRows() fill in the cells. The tables gather in `streams`,
 * while `order` keeps the order of first appearance, so several files can be read in turn before
 * finish() hands over the tables and empties both.
 */
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/InputFile.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Utf8.h"
#include "QuarrowKit/Telemetry/GPMF.h"
#include "QuarrowKit/Telemetry/MP4Reader.h"
#include "QuarrowKit/Telemetry/SensorData.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quarrow {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Records that describe a stream rather than carry its data.
constexpr std::array<std::string_view, 26> kMetadataKeys = {
    "STMP", "TSMP", "STNM", "SIUN", "UNIT", "SCAL", "TYPE", "ORIN", "ORIO", "MTRX", "TMPC", "EMPT", "TICK",
    "TOCK", "DVID", "DVNM", "RMRK", "QUAN", "PRJT", "GPSA", "GPSF", "GPSU", "GPSP", "TIMO", "VERS", "FMWR"};
constexpr std::array<std::string_view, 1> kSkippedKeys = {"LOGS"};

bool isDataKey(std::string_view key) {
    return std::find(kMetadataKeys.begin(), kMetadataKeys.end(), key) == kMetadataKeys.end() &&
           std::find(kSkippedKeys.begin(), kSkippedKeys.end(), key) == kSkippedKeys.end();
}

// Cells of these types are stored as indexes into the stream's labels, never scaled as numbers.
bool isTextType(char type) { return type == 'c' || type == 'F'; }

std::string trimmed(std::string_view text) { return std::string(base::trimmed(text, base::Blanks::spacesAndTabs)); }

// Cameras write units in UTF-8, older ones in Latin-1 ("m/s" and a lone 0xB2).
std::string unitText(Bytes bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // Zero bytes are dropped wherever they stand, so padding does not become part of the unit.
        if (byte != 0) text += static_cast<char>(byte);
    }
    // A lone 0xB2 is not valid UTF-8, so "m/s" followed by it is converted here and comes out as
    // "m/s²".
    if (!base::isValidUtf8(text)) text = base::utf8FromLatin1(text);
    return trimmed(text);
}

std::optional<std::string> textOf(const GPMFNode* node) {
    if (!node) return std::nullopt;
    return node->string();
}

// The scale of one column: the only number when there is one, else the column's own, else none.
std::optional<double> columnScale(std::span<const double> scale, std::size_t column) {
    if (scale.size() == 1) return scale[0];
    if (column < scale.size()) return scale[column];
    return std::nullopt;
}

// The decimals follow from the scale's size: 100 gives 2, 1000 gives 3, and 16384 gives 5, as its
// logarithm 4.21 is rounded up. A missing scale or one up to 1 gives 0. Floating-point columns get
// no fixed number, which lets the display pick as many as the value needs.
std::vector<std::optional<int>> decimalsOf(std::string_view types, std::span<const double> scale) {
    std::vector<std::optional<int>> decimals;
    for (std::size_t m = 0; m < types.size(); ++m) {
        if (types[m] == 'f' || types[m] == 'd') {
            decimals.emplace_back();
            continue;
        }
        const double s = columnScale(scale, m).value_or(0);
        decimals.emplace_back(s > 1 ? base::clampedCast<int>(std::ceil(std::log10(s))) : 0);
    }
    return decimals;
}

// Column names the camera does not spell out in its stream name.
std::vector<std::string> defaultColumns(std::string_view key, std::size_t width, std::optional<std::string_view> orin) {
    if (key == "ACCL" || key == "GYRO" || key == "MAGN") {
        // Each letter of ORIN names one column, so "ZXY" with three columns gives z, x, y. Letter
        // case is lost, and the values themselves are not reordered or negated to match. Text
        // outside ASCII is passed over because its bytes are not single letters.
        const bool ascii = orin && std::all_of(orin->begin(), orin->end(),
                                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii && orin->size() == width) {
            std::vector<std::string> columns;
            for (const char c : *orin) columns.emplace_back(1, base::asciiLowercase(c));
            return columns;
        }
        return {"x", "y", "z"};
    }
    if (key == "GRAV") return {"x", "y", "z"};
    if (key == "CORI" || key == "IORI") return {"w", "x", "y", "z"};
    if (key == "GPS5") return {"lat", "lon", "alt", "speed 2D", "speed 3D"};
    return {};
}

}  // namespace

// Rows are placed at `offset` plus the sample's time, but the returned end is on the file's own
// clock: with an offset of 600, a last sample at 12 lasting 1 second adds rows from 612 on and
// returns 13. A file without such a track returns 0.
double SensorData::Builder::read(const std::filesystem::path& url, double offset) {
    const auto tracks = MP4Reader::tracks(url, "gpmd");
    if (tracks.empty()) return 0;
    const base::InputFile input(url);
    double end = 0;
    for (const MP4Sample& sample : tracks.front().samples) {
        // An empty sample does not extend the returned end either.
        if (sample.size == 0) continue;
        const auto payload = MP4Reader::read(sample, input);
        decode(payload, offset + sample.time, sample.duration);
        end = std::max(end, sample.time + sample.duration);
    }
    return end;
}

void SensorData::Builder::decode(std::span<const std::uint8_t> payload, double start, double duration) {
    for (const GPMFNode& record : GPMF::parse(payload)) {
        if (record.key != "DEVC") continue;
        // The first name that is not empty stays for all later payloads and files; an empty one
        // leaves the place open.
        if (!device) {
            if (auto name = textOf(record.first("DVNM")); name && !name->empty()) device = std::move(*name);
        }
        for (const GPMFNode& stream : record.children) {
            if (stream.key == "STRM") decodeStream(stream, start, duration);
        }
    }
}

// The scale is taken afresh from each payload's stream, whereas a table's name, columns, units and
// decimals stay as its first payload set them.
void SensorData::Builder::decodeStream(const GPMFNode& stream, double start, double duration) {
    const std::string stnm = textOf(stream.first("STNM")).value_or("");
    const GPMFNode* scaleRecord = stream.first("SCAL");
    const std::vector<double> scale = scaleRecord ? scaleRecord->numbers() : std::vector<double>{};
    const auto type = textOf(stream.first("TYPE"));
    const auto orin = textOf(stream.first("ORIN"));
    const GPMFNode* unitRecord = stream.first("SIUN");
    if (!unitRecord) unitRecord = stream.first("UNIT");

    // Several streams of one payload carry the temperature; only the first adds a row.
    if (const GPMFNode* temperature = stream.first("TMPC")) {
        if (const auto numbers = temperature->numbers(); !numbers.empty()) {
            auto [found, created] = streams.try_emplace("TMPC");
            SensorStream& tmpc = found->second;
            if (created) {
                tmpc.key = "TMPC";
                tmpc.name = "Camera temperature";
                tmpc.columns = {"temperature"};
                tmpc.units = {"°C"};
                tmpc.decimals = {std::nullopt};
                order.push_back("TMPC");
            }
            // All streams of one payload share the same `start`, so a second temperature finds a
            // last row at that very time and is left out. The microsecond of slack absorbs
            // rounding in the times.
            if (tmpc.times.empty() || tmpc.times.back() < start - 0.000001) {
                // The table has a single column, so further numbers in the record are not kept.
                tmpc.append(start, std::span(numbers).first(1));
            }
        }
    }

    // A list rather than a map, so that new tables are created in the order of the records. The
    // keys and pointers refer into `stream` and must not outlive it.
    std::vector<std::pair<std::string_view, std::vector<const GPMFNode*>>> groups;
    for (const GPMFNode& record : stream.children) {
        if (record.isNested() || !isDataKey(record.key)) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == record.key; });
        if (group == groups.end()) group = groups.insert(groups.end(), {record.key, {}});
        group->second.push_back(&record);
    }

    const auto descriptor = type ? std::optional<std::string_view>(*type) : std::nullopt;
    for (const auto& [key, records] : groups) {
        // The layout of the first record is applied to all records of the group.
        const std::string types = elementTypes(*records.front(), descriptor);
        if (types.empty()) continue;
        auto [found, created] = streams.try_emplace(std::string(key));
        SensorStream& target = found->second;
        // This block runs once per key. Later payloads only add rows, so the choice between list
        // and plain table also rests on the first one.
        if (created) {
            target.key = key;
            auto [name, columns] =
                parseName(stnm, key, types.size(), orin ? std::optional<std::string_view>(*orin) : std::nullopt);
            target.name = std::move(name);
            target.columns = std::move(columns);
            target.units = units(unitRecord, types.size());
            for (std::size_t m = 0; m < types.size(); ++m) {
                if (isTextType(types[m])) target.textColumns.insert(m);
            }
            // All groups of a stream share one STNM, so the key is added to tell their tables
            // apart.
            if (groups.size() > 1) target.name += " · " + std::string(key);
            // A key repeated within a payload makes a list, and so does a structure mixing text
            // with other columns: types "Ff" give width 2 with a text column, hence entries of a
            // class and its number.
            target.isList = records.size() >= 2 || (types.size() >= 2 && !target.textColumns.empty());
            target.decimals = decimalsOf(types, scale);
            order.push_back(target.key);
        }
        // The samples of a single record are spread evenly over the payload: sample 50 of 200 in a
        // payload of 1 second starts at 0.25.
        if (records.size() == 1 && !target.isList) {
            appendRows(*records.front(), types, scale, target, [&](std::size_t j, std::size_t n) {
                return start + duration * static_cast<double>(j) / static_cast<double>(n);
            });
            continue;
        }
        // From here on a record is one row, however many samples it holds. Three records over 1.5
        // seconds start at 0, 0.5 and 1.
        const auto n = static_cast<double>(records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            appendRows(*records[k], types, scale, target, nullptr);
            // Without a row time appendRows() only adds cells, so the row is ended here. A record
            // that yields no cells still ends a row, which is then empty.
            target.endRow(start + duration * static_cast<double>(k) / n);
        }
    }
}

// Tables that never got a row are dropped. The others are moved out, so the builder starts with no
// tables afterwards, though `device` keeps its value.
std::vector<SensorStream> SensorData::Builder::finish() {
    std::vector<SensorStream> finished;
    for (const std::string& key : order) {
        auto found = streams.find(key);
        if (found != streams.end() && found->second.count() > 0) finished.push_back(std::move(found->second));
    }
    streams.clear();
    order.clear();
    return finished;
}

std::vector<std::string> SensorData::Builder::units(const GPMFNode* record, std::size_t width) {
    if (!record) return std::vector<std::string>(width);
    const Bytes payload = record->payload;
    // Single-byte structures or a lone entry form one text, which then serves every column.
    if (record->structSize < 2 || record->repeatCount < 2) return std::vector<std::string>(width, unitText(payload));
    const auto size = static_cast<std::size_t>(record->structSize);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < static_cast<std::size_t>(record->repeatCount); ++i) {
        // Both bounds are clamped to the payload, so entries past its end become empty units
        // instead of reading outside it.
        const std::size_t begin = std::min(size * i, payload.size());
        texts.push_back(unitText(payload.subspan(begin, std::min(size, payload.size() - begin))));
    }
    // Columns without a text of their own get an empty unit, and surplus texts are cut.
    texts.resize(width);
    return texts;
}

// Commas inside brackets do not split: "a, b (c, d), e" gives three parts.
std::vector<std::string> SensorData::Builder::splitTopLevel(std::string_view text) {
    std::vector<std::string> parts;
    int depth = 0;
    std::size_t partStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(trimmed(text.substr(partStart, i - partStart)));
            partStart = i + 1;
        }
    }
    // An empty last part is dropped, so a trailing comma adds no column, while an empty part in
    // the middle is kept and counts as one.
    if (std::string last = trimmed(text.substr(std::min(partStart, text.size()))); !last.empty() && last != "...") {
        parts.push_back(std::move(last));
    }
    std::erase(parts, "...");
    return parts;
}

// "Speed (ground, air)" with width 2 gives the name "Speed" and the columns "ground" and "air".
// Columns found in the name win over those from ORIN or the key, provided their number equals the
// width.
std::pair<std::string, std::vector<std::string>> SensorData::Builder::parseName(std::string_view stnm,
                                                                                std::string_view key, std::size_t width,
                                                                                std::optional<std::string_view> orin) {
    const std::string_view t = base::trimmed(stnm, base::Blanks::spacesAndTabs);
    std::string name(t);
    std::vector<std::string> columns;
    for (const auto& [open, close] : {std::pair('[', ']'), std::pair('(', ')')}) {
        const auto opening = t.find(open);
        if (opening == std::string_view::npos || !t.ends_with(close)) continue;
        std::string_view inner = t.substr(opening + 1, t.size() - 1 - (opening + 1));
        // In "Name ([a, b], c)" only the inner list "a, b" names the columns.
        if (inner.starts_with('[')) {
            if (const auto end = inner.find(']'); end != std::string_view::npos) inner = inner.substr(1, end - 1);
        }
        auto parts = splitTopLevel(inner);
        // With several columns, a list of the wrong length is still cut from the name, though its
        // parts are replaced below. Otherwise the bracket is taken as part of the name and stays.
        if ((width > 1 && parts.size() > 1) || parts.size() == width) {
            name = trimmed(t.substr(0, opening));
            columns = std::move(parts);
            break;
        }
    }
    if (columns.size() != width) columns = defaultColumns(key, width, orin);
    // The last resort is numbers from "1" up, or one empty title for a single column, so the
    // result always has `width` entries.
    if (columns.size() != width) {
        columns.clear();
        if (width == 1) columns.emplace_back();
        for (std::size_t i = 1; width > 1 && i <= width; ++i) columns.push_back(std::to_string(i));
    }
    if (name.empty()) name = key;
    return {std::move(name), std::move(columns)};
}

// Returns one type character per column, or nothing when the layout is unknown, which makes the
// caller skip the group. A 6-byte structure of 2-byte elements 's' gives "sss"; leftover bytes at
// its end are ignored.
std::string SensorData::Builder::elementTypes(const GPMFNode& record, std::optional<std::string_view> typeDescriptor) {
    const auto type = static_cast<char>(record.type);
    if (type == 'c') return "c";
    if (type == '?') return typeDescriptor ? GPMF::expandTypeDescriptor(*typeDescriptor) : std::string();
    const auto size = GPMF::elementSize(type);
    if (!size || *size <= 0 || *size > record.structSize) return {};
    return std::string(static_cast<std::size_t>(record.structSize / *size), type);
}

// With `rowTime` every sample ends its own row; with null the cells pile up in `values`, and the
// caller must call endRow().
void SensorData::Builder::appendRows(const GPMFNode& record, std::string_view types, std::span<const double> scale,
                                     SensorStream& stream, const RowTime& rowTime) {
    const Bytes payload = record.payload;
    // Each structure is one text and one cell; with single-byte structures the whole payload is
    // one text.
    if (types == "c") {
        const auto texts = record.structSize > 1 ? record.strings() : std::vector<std::string>{record.string()};
        for (std::size_t j = 0; j < texts.size(); ++j) {
            stream.values.push_back(static_cast<double>(stream.labelIndex(texts[j])));
            if (rowTime) stream.endRow(rowTime(j, texts.size()));
        }
        return;
    }

    std::vector<std::size_t> positions;
    std::size_t rowBytes = 0;
    for (const char type : types) {
        positions.push_back(rowBytes);
        rowBytes += static_cast<std::size_t>(GPMF::elementSize(type).value_or(0));
    }
    const auto structSize = static_cast<std::size_t>(std::max(record.structSize, 0));
    // These checks also protect the next calculation, which subtracts `rowBytes` from the
    // payload's size and divides by `structSize`.
    if (rowBytes == 0 || structSize < rowBytes || payload.size() < rowBytes) return;
    // A record claiming more samples than its payload holds is cut at the payload's end. Each value takes
    // at least one byte in any real record, so that bound also keeps a descriptor of size-less elements
    // from turning a small payload into a vast table.
    const std::size_t samples = std::min({static_cast<std::size_t>(std::max(record.repeatCount, 0)),
                                          (payload.size() - rowBytes) / structSize + 1, payload.size() / types.size()});

    std::vector<double> factors(types.size());
    for (std::size_t k = 0; k < types.size(); ++k) {
        const double factor = columnScale(scale, k).value_or(1);
        // A scale of 0 counts as no scale, which avoids a division by zero.
        factors[k] = factor == 0 ? 1 : factor;
    }
    for (std::size_t i = 0; i < samples; ++i) {
        // The step is the record's structure size, which may exceed `rowBytes`; the extra bytes
        // are skipped.
        const std::size_t base = structSize * i;
        for (std::size_t k = 0; k < types.size(); ++k) {
            const std::size_t at = base + positions[k];
            if (isTextType(types[k])) {
                const auto size = static_cast<std::size_t>(*GPMF::elementSize(types[k]));
                const std::string text = GPMF::text(payload.subspan(at, size));
                stream.values.push_back(static_cast<double>(stream.labelIndex(text)));
            } else {
                const double number = GPMF::readNumber(types[k], payload, at);
                // The scale divides: a raw 981 with scale 100 becomes 9.81.
                stream.values.push_back(factors[k] == 1 ? number : number / factors[k]);
            }
        }
        // Times are spread over the samples actually present, not over the number the record
        // claims.
        if (rowTime) stream.endRow(rowTime(i, samples));
    }
}

}  // namespace quarrow
