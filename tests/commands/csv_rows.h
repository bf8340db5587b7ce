// Turns a CSV fixture into the rows the page sends to the import: the first record is the
// header, every later record with at least one non-empty cell becomes an object keyed by the
// header, empty cells are left out, every cell is text (the page reads CSV cells raw) and a
// leading byte-order mark is dropped.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korvane::testing {

// Records of RFC 4180 CSV: fields separated by ",", records by LF or CRLF, quoted fields may
// hold separators, line breaks and doubled quotes.
inline std::vector<std::vector<std::string>> csv_records(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !record.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

inline nlohmann::json page_rows_from_csv(const std::string& text) {
    std::vector<std::vector<std::string>> records = csv_records(text);
    nlohmann::json rows = nlohmann::json::array();
    if (records.empty()) return rows;
    const std::vector<std::string>& header = records.front();
    for (std::size_t r = 1; r < records.size(); ++r) {
        nlohmann::json row = nlohmann::json::object();
        for (std::size_t c = 0; c < header.size() && c < records[r].size(); ++c) {
            if (!records[r][c].empty()) row[header[c]] = records[r][c];
        }
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace korvane::testing
