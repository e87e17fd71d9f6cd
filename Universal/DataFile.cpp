#include "DataFile.h"

#include "APIFileProperties.h"
#include "Exception.h"
#include "File.h"
#include "Internal/DataColumns.h"
#include "Math/Random.h"
#include "SyncedFile.h"

#include <charconv>
#include <ctime>
#include <typeinfo>

namespace Fovix {

namespace {

template <class Number>
std::string digits(Number value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Header lines stay one line each whatever the names hold.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

std::string timeText(const std::tm* time) {
    char text[64] = "";
    if (time)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", time);
    return text;
}

std::string headerComment() {
    const std::time_t now = std::time(nullptr);
    const std::string local = timeText(std::localtime(&now));
    const std::string utc = timeText(std::gmtime(&now));
    return "# Fovix data file\n"
           "# date: " +
           local + " local, " + utc +
           " UTC\n"
           "# program: " +
           oneLine(APIFileProperties::applicationPath()) +
           "\n"
           "# appname: " +
           oneLine(AppInfo::appname) +
           "\n"
           "# expname: " +
           oneLine(AppInfo::expname) +
           "\n"
           "# random seed: " +
           std::to_string(randomSeed()) + "\n";
}

// `path` with "_<number>" before the extension of its file name.
std::string numbered(const std::string& path, int number) {
    const size_t name = path.find_last_of("/\\") + 1;  // 0 when there is no folder
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name)
        dot = path.size();
    return path.substr(0, dot) + "_" + std::to_string(number) + path.substr(dot);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

[[noreturn]] void refuse(const std::string& message) {
    throw Exception(typeid(DataFile), "ARGUMENT ERROR", message);
}

}  // namespace

namespace DataColumns {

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

DataValue::DataValue(double value) : text_(digits(value)), number_(value), isNumber_(true) {}
DataValue::DataValue(int value) : DataValue(static_cast<long long>(value)) {}
DataValue::DataValue(long value) : DataValue(static_cast<long long>(value)) {}
DataValue::DataValue(long long value)
    : text_(digits(value)), number_(static_cast<double>(value)), isNumber_(true) {}
DataValue::DataValue(unsigned value) : DataValue(static_cast<unsigned long long>(value)) {}
DataValue::DataValue(unsigned long value) : DataValue(static_cast<unsigned long long>(value)) {}
DataValue::DataValue(unsigned long long value)
    : text_(digits(value)), number_(static_cast<double>(value)), isNumber_(true) {}
DataValue::DataValue(char value) : text_(1, value) {}
DataValue::DataValue(const char* value) : text_(value ? value : "") {}
DataValue::DataValue(const std::string& value) : text_(value) {}

double DataValue::number() const {
    if (!isNumber_)
        throw Exception(typeid(DataValue), "ARGUMENT ERROR", "the value " + quoted(text_) + " is not a number.");
    return number_;
}

DataFile::DataFile(const std::string& path, Format format) : format_(format) {
    open(path);
    append(headerComment());
}

DataFile::DataFile(const std::string& path, const std::vector<std::string>& columns, Format format)
    : format_(format) {
    DataColumns::check(columns, typeid(DataFile), "a data file");
    open(path);
    columns_ = columns;
    append(headerComment() + line(columns_));
}

DataFile::~DataFile() = default;
DataFile::DataFile(DataFile&&) noexcept = default;
DataFile& DataFile::operator=(DataFile&&) noexcept = default;

void DataFile::open(const std::string& path) {
    const std::string decoded = File::decodePath(path);
    for (int number = 1; number <= 10000; ++number) {
        const std::string candidate = number == 1 ? decoded : numbered(decoded, number);
        auto file = std::make_unique<SyncedFile>();
        SyncedFile::Creation created = file->create(candidate);
        if (created == SyncedFile::FAILED && number == 1) {
            APIFileProperties::createFoldersTo(candidate);
            created = file->create(candidate);
        }
        if (created == SyncedFile::CREATED) {
            file_ = std::move(file);
            path_ = candidate;
            return;
        }
        if (created == SyncedFile::FAILED)
            throw Exception(typeid(DataFile), "FILE ACCESS ERROR",
                            "cannot create the data file " + quoted(candidate) + ": " + file->error() + ".");
    }
    throw Exception(typeid(DataFile), "FILE ACCESS ERROR",
                    "cannot create the data file " + quoted(decoded) + ": 10000 files of that name exist.");
}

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
    for (auto& entry : row_)
        if (entry.first == column) {
            entry.second = value;
            return *this;
        }
    row_.emplace_back(column, value);
    return *this;
}

DataFile& DataFile::set(const DataRow& values) {
    for (const auto& entry : values)
        checkColumn(entry.first);
    for (const auto& entry : values)
        set(entry.first, entry.second);
    return *this;
}

void DataFile::writeRow() {
    std::vector<std::string> fields;
    if (columns_.empty()) {
        if (row_.empty())
            refuse("a row without values.");
        std::vector<std::string> names;
        for (const auto& entry : row_) {
            names.push_back(entry.first);
            fields.push_back(entry.second.text());
        }
        append(line(names) + line(fields));
        columns_ = names;
    } else {
        for (const std::string& column : columns_) {
            const DataValue* value = nullptr;
            for (const auto& entry : row_)
                if (entry.first == column)
                    value = &entry.second;
            if (!value)
                refuse("missing column " + quoted(column) + " in the row.");
            fields.push_back(value->text());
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

std::string DataFile::line(const std::vector<std::string>& fields) const {
    const char separator = format_ == CSV ? ',' : '\t';
    const char special[] = {separator, '"', '\n', '\r', '#', '\0'};
    std::string text;
    for (const std::string& field : fields) {
        if (&field != &fields.front())
            text += separator;
        if (field.find_first_of(special) == std::string::npos) {
            text += field;
            continue;
        }
        text += '"';
        for (char c : field) {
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
