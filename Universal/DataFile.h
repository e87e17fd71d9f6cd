#ifndef FOVIX_DATA_FILE_H
#define FOVIX_DATA_FILE_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Fovix {

class SyncedFile;

// One value of a data file or a trial list: a number or a text, kept as the
// text a file shows. Numbers are written in the shortest form that reads back
// to the same double (0.1 as "0.1", 1.0 / 3 as "0.3333333333333333", 1e300
// as "1e+300"), so that strtod or any careful reader recovers every bit;
// integers as their digits (bool as 1 or 0); a char as a one-letter text.
//
//   DataValue rt = 512.25;            // a number
//   DataValue key = "left";           // a text
//   rt.number();                      // 512.25
//   key.text();                       // "left"
class DataValue {
public:
    DataValue(double value);
    DataValue(int value);
    DataValue(long value);
    DataValue(long long value);
    DataValue(unsigned value);
    DataValue(unsigned long value);
    DataValue(unsigned long long value);
    DataValue(char value);
    DataValue(const char* value);
    DataValue(const std::string& value);

    bool isNumber() const { return isNumber_; }
    // The number; a text throws "ARGUMENT ERROR" ("the value "left" is not a number.").
    double number() const;
    // The value as a file shows it (for a text, the text itself).
    const std::string& text() const { return text_; }

private:
    std::string text_;
    double number_ = 0;
    bool isNumber_ = false;
};

// Column names with their values, in order: one row of a data file, one trial.
using DataRow = std::vector<std::pair<std::string, DataValue>>;

// A table of results, one row per trial, that loses nothing: every row is on
// the disk when writeRow() returns, so that a crash, a power cut or a killed
// program loses at most the row in progress; and no file is ever overwritten.
//
// The orientation task, 20 trials (2 orientations x 5 contrasts, twice), with
// a reaction time and a response per row:
//
//   AppInfo::expname = "orientation";
//   TrialList trials({{"orientation", {-45, 45}},
//                     {"contrast", {0.05, 0.1, 0.2, 0.4, 0.8}}}, 2);
//   trials.shuffle();
//   DataFile data("%USER_DOCUMENTS%%EXPNAME_%TIME_.tsv");
//   for (; !trials.finished(); trials.next()) {
//       showGrating(trials["orientation"].number(), trials["contrast"].number());
//       const Clock shown;
//       std::string response;
//       while (response.empty()) {
//           if (Input::get(Keyboard::left, Keyboard::pushed)) response = "left";
//           if (Input::get(Keyboard::right, Keyboard::pushed)) response = "right";
//       }
//       const double rt = (Clock() - shown).at_msec();
//       data.set(trials.current());                        // orientation, contrast
//       data.set("rt", rt).set("response", response);
//       data.writeRow();                                   // on the disk now
//   }
//
// gives, in ~/Documents/Fovix/orientation20240315_140502.tsv:
//
//   # Fovix data file
//   # date: 2024-03-15 14:05:02 local, 2024-03-15 13:05:02 UTC
//   # program: /home/lab/orientation/build/orientation
//   # appname: Fovix
//   # expname: orientation
//   # random seed: 1710507902
//   orientation  contrast  rt                  response      (separated by tabs)
//   45           0.2       412.80551699999996  right
//   ...
//
// The file: the path goes through File::decodePath, so its tags work; missing
// folders on the way are created (on Linux for their owner only). The file is
// always created new; when the name is taken, "_2", "_3", ... is put before the
// extension (data.tsv, data_2.tsv, ...). path() tells the name used. As for
// images, decodePath drops a ':' typed in the path except a Windows drive
// letter's at its start ("C:\\data\\rt.tsv" works).
//
// Format: TSV (tab-separated) by default, CSV on request. A value holding the
// separator, a double quote, a line break or '#' is put in double quotes, its
// quotes doubled (RFC 4180), so that R (read.delim, read.csv), pandas and
// spreadsheets read every text back as written. The six header lines start
// with '#' (R: comment.char = "#"; pandas: comment = "#"). Lines end with "\n".
//
// Columns: declared up front, or taken from the first row in the order its
// values were set. After that, a value for another column is refused with
// "ARGUMENT ERROR" (unknown column "rt2" (the columns are: orientation,
// contrast, rt, response).), and a row without a value for every column with
// "ARGUMENT ERROR" (missing column "response" in the row.). A refused row is
// kept: set what it lacks and call writeRow() again.
//
// Failures to create or write the file throw "FILE ACCESS ERROR" with the
// path and the system's reason; a row that could not be written is cut from
// the file again and stays in progress.
class DataFile {
public:
    enum Format { TSV, CSV };

    // Creates the file; its columns come from the first row.
    explicit DataFile(const std::string& path, Format format = TSV);
    // Creates the file with these columns; the column line is written at once.
    DataFile(const std::string& path, const std::vector<std::string>& columns, Format format = TSV);
    ~DataFile();
    DataFile(DataFile&&) noexcept;
    DataFile& operator=(DataFile&&) noexcept;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Sets a value of the row in progress (again: the later value counts).
    DataFile& set(const std::string& column, const DataValue& value);
    // Sets several; with an unknown column among them none is set.
    DataFile& set(const DataRow& values);

    // Writes the row in progress as one line, syncs it to the disk and starts
    // an empty row.
    void writeRow();
    // set(values), then writeRow().
    void writeRow(const DataRow& values);

    // The file's path as created (tags resolved, suffix added).
    const std::string& path() const { return path_; }
    // The columns; empty until declared or fixed by the first row.
    const std::vector<std::string>& columns() const { return columns_; }
    // The number of rows written.
    int rows() const { return rows_; }
    Format format() const { return format_; }

private:
    void open(const std::string& path);
    void checkColumn(const std::string& column) const;
    std::string line(const std::vector<std::string>& fields) const;
    void append(const std::string& text);

    std::unique_ptr<SyncedFile> file_;
    std::string path_;
    Format format_;
    std::vector<std::string> columns_;
    DataRow row_;
    int rows_ = 0;
};

}  // namespace Fovix

#endif
