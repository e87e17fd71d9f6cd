#ifndef FOVIX_TEST_DATA_TABLE_H
#define FOVIX_TEST_DATA_TABLE_H

// Reading data files back as another program would, for the data file tests
// on Linux and on Windows.

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace FovixTest {

inline std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A data file as a reader sees it: the comment lines, then the records, each
// split into fields by the separator with RFC 4180 quotes ("" inside quotes is
// one quote; separators and line breaks inside quotes belong to the field).
// `whole` is false when the text does not end with a complete record.
struct DataTable {
    std::vector<std::string> comments;
    std::vector<std::vector<std::string>> records;
    bool whole = true;
};

inline DataTable readDataTable(const std::string& text, char separator) {
    DataTable table;
    size_t at = 0;
    while (at < text.size() && text[at] == '#') {
        const size_t end = text.find('\n', at);
        table.comments.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    std::vector<std::string> record(1);
    bool quoted = false, inRecord = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        inRecord = true;
        if (quoted) {
            if (c == '"' && at + 1 < text.size() && text[at + 1] == '"')
                record.back() += text[++at];
            else if (c == '"')
                quoted = false;
            else
                record.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            record.emplace_back();
        } else if (c == '\n') {
            table.records.push_back(record);
            record.assign(1, "");
            inRecord = false;
        } else {
            record.back() += c;
        }
    }
    table.whole = !inRecord && !quoted;
    return table;
}

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The number a field holds; `complete` is false when text follows it.
inline double parsedNumber(const std::string& text, bool* complete = nullptr) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (complete)
        *complete = *end == '\0';
    return value;
}

// Numbers and texts that a careless writer would not read back as they were.
inline const std::vector<double> awkwardNumbers = {0.1,
                                                   1.0 / 3,
                                                   -0.0,
                                                   0.0,
                                                   DBL_MIN,
                                                   4.9e-324,
                                                   DBL_MAX,
                                                   -DBL_MAX,
                                                   1e300,
                                                   123456789.12345679,
                                                   std::nextafter(1.0, 2.0),
                                                   3.141592653589793,
                                                   -2.5e-17,
                                                   412.80551699999996,
                                                   1e21,
                                                   1e-7,
                                                   std::numeric_limits<double>::infinity(),
                                                   -std::numeric_limits<double>::infinity()};

inline const std::vector<std::string> awkwardTexts = {"left",
                                                      "",
                                                      "tab\there",
                                                      "comma, here",
                                                      "quote \"here\"",
                                                      "\"",
                                                      "line\nbreak",
                                                      "cr\rand crlf\r\n",
                                                      "# not a comment",
                                                      "ends with #",
                                                      " spaced ",
                                                      "back\\slash \\t",
                                                      "\xc3\xbcnicode",
                                                      "a\t\"b\",\nc"};

}  // namespace FovixTest

#endif
