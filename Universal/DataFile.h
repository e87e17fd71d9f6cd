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
// a reaction time and a response per row. The grating's onset is the frame's
// own (lastFrame(), the display's time of the vblank at which it appeared),
// and the press's time the input listener's stamp of the key going down
// (answer.time, as Keyboard::pushedAt tells it), both on the same Clock, so
// the reaction time depends neither on when flip returned nor on how often
// the program looks at the keyboard:
//
//   AppInfo::expname = "orientation";
//   Canvas canvas(Canvas::FULLSCREEN);                      // first: the file's header describes it
//   TrialList trials({{"orientation", {-45, 45}},
//                     {"contrast", {0.05, 0.1, 0.2, 0.4, 0.8}}}, 2);
//   trials.shuffle();
//   DataFile data("%USER_DOCUMENTS%%EXPNAME_%TIME_.tsv");
//   for (; !trials.finished(); trials.next()) {
//       drawFixation();
//       canvas.flipAfterHold(30, "fixation");               // ends the last answer's screen
//       drawGrating(trials["orientation"].number(), trials["contrast"].number());
//       Input::refresh();                                    // forget the presses before
//       canvas.flip(6, "target");                            // six refreshes
//       const Clock onset = canvas.lastFrame().onset;
//       canvas.clear(Canvas::BACK);
//       canvas.flip(1, "response");                          // blank until the answer
//       Keyboard::Response answer;
//       Keyboard::waitAny({Keyboard::left, Keyboard::right}, INFINITY, answer);
//       data.set(trials.current());                          // orientation, contrast
//       data.set("rt", (answer.time - onset).at_msec());
//       data.set("response", answer.code == Keyboard::left ? "left" : "right");
//       data.writeRow();                                     // on the disk now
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
//   # screen: 1920 x 1080 pixels, 32 bits per pixel
//   # refresh rate: 60.000 Hz (the RandR mode's pixel clock and timings)
//   # calibration: none (colour values go to the display as they are)
//   # fovix version: 0.1.0
//   # frame timing: server stamps (each frame's vblank count and onset from the display server); times on
//   CLOCK_MONOTONIC orientation  contrast  rt                  response      (separated by tabs) 45           0.2
//   412.80551699999996  right
//   ...
//
// Header: lines starting with '#' (R: comment.char = "#"; pandas: comment =
// "#"): the date, the program, the application and experiment names and the
// random seed (randomSeed(), to replay the run); and, when a canvas is set up
// (the default canvas, see Display), what a methods section needs of it: the
// screen's size in pixels (and the physical size of setPhysicalSettings), the
// refresh rate and where it comes from (the display mode's timings, or the
// display server's vblank stamps), the calibration in force (Color's gamma
// values, or a size and five entries of its tables), the Fovix version, and
// the frame-timing path: "server stamps" where the display server reports
// each frame's vblank count and time, "estimates" where they are inferred
// from when swaps returned.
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
// Python's csv read it back as written. Numbers are written as numbers, never
// changed: -1.5 stays -1.5 (and -inf stays -inf, which a spreadsheet shows as
// an error, running nothing).
//
// Texts a spreadsheet would evaluate are written in the safe form that OWASP
// advises against CSV injection, so that a participant's typed answer never
// becomes a formula when the file is opened in Excel or LibreOffice: a text
// that begins, after any apostrophes, with '=', '+', '-', '@', a tab or a
// carriage return gets one more apostrophe in front and double quotes around
// it. "=1+1" is written "'=1+1" (a spreadsheet shows the text '=1+1), "@SUM(1,1)"
// "'@SUM(1,1)", "'=x" "''=x". A text that is a plain number, such as "-1.5" or
// "+3" (a sign, digits with at most one '.', an exponent), is left as it is: a
// spreadsheet reads it as that number. Every other text is written byte for
// byte. To read the guarded texts back exactly, take one apostrophe off each
// text that begins with apostrophes followed by one of those characters:
//
//   R:       x <- sub("^'(?='*[-=+@\\t\\r])", "", x, perl = TRUE)
//   pandas:  x = x.str.replace(r"^'(?='*[-=+@\t\r])", "", regex=True)
//
// Columns: declared up front, or taken from the first row in the order its
// values were set. After that, a value for another column is refused with
// "ARGUMENT ERROR" (unknown column "rt2" (the columns are: orientation,
// contrast, rt, response).), and a row without a value for every column with
// "ARGUMENT ERROR" (missing column "response" in the row.). A refused row is
// kept: set what it lacks and call writeRow() again. Column names are texts
// like any other in the file.
//
// Failures to create or write the file throw "FILE ACCESS ERROR" with the
// path, the step that failed and the system's reason (cannot create the
// folder "/media/usb/run" for the data file "/media/usb/run/p1.tsv": Read-only
// file system.); a row that could not be written is cut from the file again
// and stays in progress.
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
    std::string line(const std::vector<DataValue>& fields) const;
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
