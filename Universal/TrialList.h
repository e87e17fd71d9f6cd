#ifndef FOVIX_TRIAL_LIST_H
#define FOVIX_TRIAL_LIST_H

#include "DataFile.h"

#include <string>
#include <vector>

namespace Fovix {

// The trials of an experiment: a table of conditions (given as rows, or
// crossed from factors), each repeated n times, in listing order or shuffled,
// walked one trial at a time. The orientation task, 20 trials:
//
//   TrialList trials({{"orientation", {-45, 45}},
//                     {"contrast", {0.05, 0.1, 0.2, 0.4, 0.8}}}, 2);
//   trials.shuffle();
//   for (; !trials.finished(); trials.next()) {
//       showGrating(trials["orientation"].number(), trials["contrast"].number());
//       ...
//       data.set(trials.current());   // the trial's values into a DataFile row
//   }
//
// The same conditions as a table (any rows, for example from a design file):
//
//   TrialList trials({"orientation", "contrast"},
//                    {{-45, 0.05}, {-45, 0.1}, ..., {45, 0.8}}, 2);
//
// Crossed factors give one condition per combination, the first factor
// varying slowest: (-45, 0.05), (-45, 0.1), ..., (45, 0.8). Before a shuffle
// the trials come in listing order, all conditions once, then all again.
//
// shuffle() puts all trials, taken in listing order, in a uniformly random
// order (Math::shuffle) drawn from the framework's generator, so the order
// follows the seed of randomize(): shuffle(seed) seeds the generator first and
// gives the same order for the same seed; seed() records the seed in force at
// the last shuffle (log it, or open the DataFile after shuffling: its header
// records it too).
//
// Bad input throws "ARGUMENT ERROR": a factor without levels, a table row of
// the wrong length, a column named twice, fewer than 1 repetition; reading an
// unknown column ("unknown column "size" (the columns are: orientation,
// contrast).") or reading after the last trial ("no current trial: all 20
// trials are done.").
class TrialList {
public:
    // One factor: its name and its levels.
    struct Factor {
        std::string name;
        std::vector<DataValue> levels;
    };

    // All combinations of the factors' levels, each `repetitions` times.
    TrialList(const std::vector<Factor>& factors, int repetitions = 1);
    // The rows of `conditions` (one value per column each), each `repetitions` times.
    TrialList(const std::vector<std::string>& columns, const std::vector<std::vector<DataValue>>& conditions,
              int repetitions = 1);

    // Shuffles all trials uniformly and goes back to the first.
    void shuffle();
    // randomize(seed), then shuffle(): the same seed gives the same order.
    void shuffle(unsigned long seed);
    // randomSeed() at the last shuffle; 0 before any.
    unsigned long seed() const { return seed_; }

    // The current trial's value in `column`.
    const DataValue& operator[](const std::string& column) const;
    // The current trial's columns and values, ready for DataFile::set.
    DataRow current() const;
    // The row of the current trial's condition in the table (0-based).
    int condition() const;

    // Moves to the next trial; after the last one, finished() is true.
    void next();
    bool finished() const { return position_ >= order_.size(); }

    // The current trial's index, 0 .. size() - 1 (size() once finished).
    int position() const { return static_cast<int>(position_); }
    // The trials not yet done, the current one included: size() - position().
    int remaining() const { return static_cast<int>(order_.size() - position_); }
    // All trials: conditions x repetitions.
    int size() const { return static_cast<int>(order_.size()); }

    const std::vector<std::string>& columns() const { return columns_; }

private:
    void build(int repetitions);
    void listInOrder();
    size_t currentCondition() const;

    std::vector<std::string> columns_;
    std::vector<std::vector<DataValue>> conditions_;
    std::vector<size_t> order_;  // the condition of each trial
    size_t position_ = 0;
    unsigned long seed_ = 0;
};

}  // namespace Fovix

#endif
