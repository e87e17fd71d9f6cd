/*
 * Holds an experiment's trials as a table of conditions, each a row of values under named columns,
 * plus order_, which names one condition per trial. Both constructors fill the table, either by
 * crossing factor levels or from given rows, and then hand over to build. build validates the
 * table and lists every condition once per repetition. shuffle reorders that list from the
 * framework's generator and rewinds, and next() moves position_ along it. Every accessor of the
 * current trial reads the condition order_ names at position_, and throws once the walk is past
 * the end.
 */
#include "TrialList.h"

#include "Exception.h"
#include "Internal/DataColumns.h"
#include "Math/Random.h"

#include <climits>
#include <typeinfo>

namespace Fovix {

namespace {

[[noreturn]] void refuse(const std::string& message) {
    throw Exception(typeid(TrialList), "ARGUMENT ERROR", message);
}

}  // namespace

// The product of the level counts is checked before any crossing, and INT_MAX / count is tested
// instead of the product itself so the check cannot overflow.
TrialList::TrialList(const std::vector<Factor>& factors, int repetitions) {
    size_t count = 1;
    for (const Factor& factor : factors) {
        if (factor.levels.empty())
            refuse("factor \"" + factor.name + "\" has no levels.");
        if (factor.levels.size() > INT_MAX / count)
            refuse("more than " + std::to_string(INT_MAX) + " conditions.");
        count *= factor.levels.size();
    }
    // Crossing starts from one empty row and appends each factor's levels to every row so far, so
    // earlier factors vary slowest: factors of 2 and 5 levels give 10 rows. With no factors, the
    // single empty row is the only condition.
    conditions_.emplace_back();
    for (const Factor& factor : factors) {
        columns_.push_back(factor.name);
        std::vector<std::vector<DataValue>> crossed;
        for (const auto& condition : conditions_)
            for (const DataValue& level : factor.levels) {
                crossed.push_back(condition);
                crossed.back().push_back(level);
            }
        conditions_ = std::move(crossed);
    }
    build(repetitions);
}

TrialList::TrialList(const std::vector<std::string>& columns,
                     const std::vector<std::vector<DataValue>>& conditions, int repetitions)
    : columns_(columns), conditions_(conditions) {
    for (size_t i = 0; i < conditions_.size(); ++i)
        if (conditions_[i].size() != columns_.size())
            refuse("condition " + std::to_string(i) + " has " + std::to_string(conditions_[i].size()) +
                   " values for " + std::to_string(columns_.size()) + " columns.");
    build(repetitions);
}

void TrialList::build(int repetitions) {
    DataColumns::check(columns_, typeid(TrialList), "a trial list");
    if (conditions_.empty())
        refuse("a trial list needs at least one condition.");
    // Checked before the division below, which would otherwise divide by zero or by a negative
    // count.
    if (repetitions < 1)
        refuse("repetitions must be at least 1 (not " + std::to_string(repetitions) + ").");
    // Keeps conditions times repetitions within INT_MAX, so size(), position() and remaining() fit
    // in an int.
    if (conditions_.size() > static_cast<size_t>(INT_MAX / repetitions))
        refuse("more than " + std::to_string(INT_MAX) + " trials.");
    order_.resize(conditions_.size() * static_cast<size_t>(repetitions));
    listInOrder();
}

// Trial i gets condition i modulo the count: 3 conditions listed twice give 0 1 2 0 1 2.
void TrialList::listInOrder() {
    for (size_t i = 0; i < order_.size(); ++i)
        order_[i] = i % conditions_.size();
}

void TrialList::shuffle() {
    listInOrder();  // so that the order depends on the generator alone
    // The seed in force is recorded before Math::shuffle draws from the generator.
    seed_ = randomSeed();
    Math::shuffle(order_);
    position_ = 0;
}

void TrialList::shuffle(unsigned long seed) {
    randomize(seed);
    shuffle();
}

size_t TrialList::currentCondition() const {
    if (finished())
        refuse("no current trial: all " + std::to_string(order_.size()) + " trials are done.");
    return order_[position_];
}

// Columns are matched by exact name in a linear search. The returned reference points into the
// table and lasts as long as the list.
const DataValue& TrialList::operator[](const std::string& column) const {
    const size_t condition = currentCondition();
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == column)
            return conditions_[condition][i];
    DataColumns::refuseUnknown(column, columns_, typeid(TrialList));
}

DataRow TrialList::current() const {
    const size_t condition = currentCondition();
    DataRow row;
    for (size_t i = 0; i < columns_.size(); ++i)
        row.emplace_back(columns_[i], conditions_[condition][i]);
    return row;
}

int TrialList::condition() const { return static_cast<int>(currentCondition()); }

// Stops at size(), so calls after the last trial leave the position there.
void TrialList::next() {
    if (!finished())
        ++position_;
}

}  // namespace Fovix
