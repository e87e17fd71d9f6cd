/*
 * Writes result tables: constructors create a new file through NewFiles and append the run header,
 * plus the column line when columns are given. set() gathers the row in progress in row_, and
 * writeRow() orders it by columns_, or fixes columns_ from the first row, then appends one line.
 * line() joins fields by tab or comma, quoting fields with special characters and guarding texts a
 * spreadsheet would evaluate. Every write goes through append, which throws on failure.
 */
#include "DataFile.h"

#include "Display.h"
#include "Exception.h"
#include "File.h"
#include "Internal/DataColumns.h"
#include "Internal/NewFiles.h"
#include "Internal/RunHeader.h"
#include "SyncedFile.h"

#include <charconv>
#include <typeinfo>

namespace Fovix {

namespace {

// to_chars without a format writes the shortest text that reads back to the same value; 64
// characters hold any double or 64-bit integer.
template <class Number>
std::string digits(Number value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A number as a spreadsheet reads one: an optional sign, digits with at most
// one decimal point, an optional exponent ("-1.5", "+3", ".5e-3").
bool plainNumber(const std::string& text) {
    // Traces: "-1.5" passes the sign, digit 1, '.', fraction 5 and ends at the text's end, so
    // true; "." has no digits, false; "1e" has no exponent digits, false.
    size_t i = 0;
    const auto digitsFrom = [&](size_t at) {
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        return end;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t end = digitsFrom(i);
    bool hasDigits = end > i;
    if (end < text.size() && text[end] == '.') {
        const size_t fraction = digitsFrom(end + 1);
        hasDigits = hasDigits || fraction > end + 1;
        end = fraction;
    }
    if (!hasDigits)
        return false;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        end = digitsFrom(exponent);
        if (end == exponent)
            return false;
    }
    return end == text.size();
}

// A text that a spreadsheet would evaluate: one that begins, after any
// apostrophes, with =, +, -, @, a tab or a carriage return, unless it is a
// plain number without apostrophes.
bool spreadsheetFormula(const std::string& text) {
    // An empty text or one of apostrophes only is never a formula.
    const size_t first = text.find_first_not_of('\'');
    if (first == std::string::npos)
        return false;
    const char c = text[first];
    if (c != '=' && c != '+' && c != '-' && c != '@' && c != '\t' && c != '\r')
        return false;
    // "-1.5" (first 0, plain) is left alone; "'-1.5" (first 1) and "-x" are guarded.
    return first > 0 || !plainNumber(text);
}

// Column names, as the texts of a line.
std::vector<DataValue> texts(const std::vector<std::string>& names) {
    return std::vector<DataValue>(names.begin(), names.end());
}

[[noreturn]] void refuse(const std::string& message) {
    throw Exception(typeid(DataFile), "ARGUMENT ERROR", message);
}

}  // namespace

namespace DataColumns {

// Each name is compared with all earlier ones, so the first duplicate found is the one reported.
void check(const std::vector<std::string>& columns, const std::type_info& owner, const std::string& owner_name) {
    if (columns.empty())
        throw Exception(owner, "ARGUMENT ERROR", owner_name + " needs at least one column.");
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].empty())
            throw Exception(owner, "ARGUMENT ERROR", "a column needs a name.");
        for (size_t j = 0; j < i; ++j)
            if (columns[j] == columns[i])
                throw Exception(owner, "ARGUMENT ERROR", "column " + quoted(columns[i]) + " named twice.");
    }
}

void refuseUnknown(const std::string& column, const std::vector<std::string>& columns,
                   const std::type_info& owner) {
    std::string list;
    for (const std::string& name : columns)
        list += (list.empty() ? "" : ", ") + name;
    throw Exception(owner, "ARGUMENT ERROR",
                    "unknown column " + quoted(column) + " (the columns are: " + list + ").");
}

}  // namespace DataColumns

// The double keeps its exact value; only the text goes through digits.
DataValue::DataValue(double value) : text_(digits(value)), number_(value), isNumber_(true) {}
DataValue::DataValue(int value) : DataValue(static_cast<long long>(value)) {}
DataValue::DataValue(long value) : DataValue(static_cast<long long>(value)) {}
DataValue::DataValue(long long value)
    : text_(digits(value)), number_(static_cast<double>(value)), isNumber_(true) {}
DataValue::DataValue(unsigned value) : DataValue(static_cast<unsigned long long>(value)) {}
DataValue::DataValue(unsigned long value) : DataValue(static_cast<unsigned long long>(value)) {}
DataValue::DataValue(unsigned long long value)
    : text_(digits(value)), number_(static_cast<double>(value)), isNumber_(true) {}
// A char is a one-letter text, never a number.
DataValue::DataValue(char value) : text_(1, value) {}
// A null pointer becomes the empty text.
DataValue::DataValue(const char* value) : text_(value ? value : "") {}
DataValue::DataValue(const std::string& value) : text_(value) {}

double DataValue::number() const {
    if (!isNumber_)
        throw Exception(typeid(DataValue), "ARGUMENT ERROR", "the value " + quoted(text_) + " is not a number.");
    return number_;
}

DataFile::DataFile(const std::string& path, Format format) : format_(format) {
    open(path);
    append(RunHeader::text("Fovix data file", RunHeader::lines(Display::the_canvas)));
}

DataFile::DataFile(const std::string& path, const std::vector<std::string>& columns, Format format)
    : format_(format) {
    // Checked before open, so bad columns create no file.
    DataColumns::check(columns, typeid(DataFile), "a data file");
    open(path);
    columns_ = columns;
    append(RunHeader::text("Fovix data file", RunHeader::lines(Display::the_canvas)) + line(texts(columns_)));
}

DataFile::~DataFile() = default;
DataFile::DataFile(DataFile&&) noexcept = default;
DataFile& DataFile::operator=(DataFile&&) noexcept = default;

void DataFile::open(const std::string& path) {
    file_ = NewFiles::create(File::decodePath(path), typeid(DataFile), "data file", path_);
}

// Before columns are fixed, any non-empty name is accepted.
void DataFile::checkColumn(const std::string& column) const {
    if (column.empty())
        refuse("a column needs a name.");
    if (columns_.empty())
        return;
    for (const std::string& known : columns_)
        if (known == column)
            return;
    DataColumns::refuseUnknown(column, columns_, typeid(DataFile));
}

DataFile& DataFile::set(const std::string& column, const DataValue& value) {
    checkColumn(column);
    // Names stay unique in row_: a repeated set replaces the earlier value in its place.
    for (auto& entry : row_)
        if (entry.first == column) {
            entry.second = value;
            return *this;
        }
    row_.emplace_back(column, value);
    return *this;
}

// All names are checked before any is set, so one unknown name leaves the row unchanged.
DataFile& DataFile::set(const DataRow& values) {
    for (const auto& entry : values)
        checkColumn(entry.first);
    for (const auto& entry : values)
        set(entry.first, entry.second);
    return *this;
}

void DataFile::writeRow() {
    std::vector<DataValue> fields;
    if (columns_.empty()) {
        if (row_.empty())
            refuse("a row without values.");
        std::vector<std::string> names;
        for (const auto& entry : row_) {
            names.push_back(entry.first);
            fields.push_back(entry.second);
        }
        append(line(texts(names)) + line(fields));
        // Fixed only after the append succeeded; a failed first row leaves the columns open.
        columns_ = names;
    } else {
        for (const std::string& column : columns_) {
            const DataValue* value = nullptr;
            for (const auto& entry : row_)
                if (entry.first == column)
                    value = &entry.second;
            // Throws before row_.clear(), so the row in progress survives for another try.
            if (!value)
                refuse("missing column " + quoted(column) + " in the row.");
            fields.push_back(*value);
        }
        append(line(fields));
    }
    row_.clear();
    ++rows_;
}

void DataFile::writeRow(const DataRow& values) {
    set(values);
    writeRow();
}

std::string DataFile::line(const std::vector<DataValue>& fields) const {
    const char separator = format_ == CSV ? ',' : '\t';
    // '#' is quoted so a field never looks like a header line; the '\0' ends the set for
    // find_first_of.
    const char special[] = {separator, '"', '\n', '\r', '#', '\0'};
    std::string text;
    for (const DataValue& value : fields) {
        if (&value != &fields.front())
            text += separator;
        // Numbers are never guarded, so -1.5 as a number stays unquoted.
        const bool guarded = !value.isNumber() && spreadsheetFormula(value.text());
        const std::string& field = value.text();
        if (!guarded && field.find_first_of(special) == std::string::npos) {
            text += field;
            continue;
        }
        // A guarded field gets an extra leading apostrophe: =1+1 becomes "'=1+1".
        text += guarded ? "\"'" : "\"";
        for (char c : field) {
            // Each double quote is doubled: a"b becomes "a""b".
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text + "\n";
}

void DataFile::append(const std::string& text) {
    if (!file_->append(text))
        throw Exception(typeid(DataFile), "FILE ACCESS ERROR",
                        "cannot write to the data file " + quoted(path_) + ": " + file_->error() + ".");
}

}  // namespace Fovix
