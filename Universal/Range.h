#ifndef FOVIX_RANGE_H
#define FOVIX_RANGE_H

namespace Fovix {

// An interval of real numbers whose ends are each included, excluded or absent,
// written as a comparison chain around a Range variable:
//
//   Range r;
//   1 <= r <= 3;      // [1, 3]
//   0 < r;            // (0, +inf)
//   r < 5;            // (-inf, 5)
//   3 >= r > 1;       // (1, 3]
//
// Every comparison writes into the variable. The first comparison of a chain
// with the range on the right returns a Range_acc that remembers the variable;
// the second comparison sets the other end and returns the variable itself.
class Range {
public:
    // What one end is: a number, or no bound on the lower or upper side.
    enum _MINMAX { VALUE = 1, MIN = 2, MAX = 3 };
    // Whether the number of an end belongs to the range.
    enum _CLOSEDNESS { INCLUSIVE = 2, EXCLUSIVE = 3 };

    // One end. An absent end is stored with kind MIN (lower) or MAX (upper),
    // INCLUSIVE and value 0.
    struct _RANGE {
        _MINMAX kind;
        _CLOSEDNESS closedness;
        double value;

        // The end's number. An absent end throws its kind (a bare _MINMAX value).
        operator double() const;
    };

    _RANGE lower;
    _RANGE upper;

    // The ends are meant to be set by the first comparison; until then the range
    // is the open interval (2, 3).
    Range();
    virtual ~Range();

    // Range on the left: sets both ends (the other end becomes absent) and
    // returns the range itself.
    Range& operator<(double x);
    Range& operator<=(double x);
    Range& operator>(double x);
    Range& operator>=(double x);
    Range& operator<(_MINMAX m);
    Range& operator<=(_MINMAX m);
    Range& operator>(_MINMAX m);
    Range& operator>=(_MINMAX m);

    // True unless an end excludes x. An absent end excludes nothing.
    bool includes(double x) const;

    // The smallest whole number that the lower end admits (an absent end counts
    // as its stored 0). With n: the larger of n and that number, n when the
    // lower end is absent.
    int int_floor() const;
    int int_floor(int n) const;

    // The largest whole number that the upper end admits (an absent end counts
    // as its stored 0). With n: the smaller of n and that number, n when the
    // upper end is absent.
    int int_ceil() const;
    int int_ceil(int n) const;
};

// The middle of a comparison chain: a copy of the one-sided range made so far,
// plus the variable that the chain is building. Comparing it sets the other end
// of that variable and returns the variable.
class Range_acc : public Range {
public:
    Range* target;

    explicit Range_acc(Range& r);
    ~Range_acc() override;

    Range& operator<(double x);
    Range& operator<=(double x);
    Range& operator>(double x);
    Range& operator>=(double x);
    Range& operator<(_MINMAX m);
    Range& operator<=(_MINMAX m);
    Range& operator>(_MINMAX m);
    Range& operator>=(_MINMAX m);
};

// Range on the right: set both ends of r (the other end becomes absent) and
// return an accumulator for the rest of the chain.
Range_acc operator<(double x, Range& r);
Range_acc operator<=(double x, Range& r);
Range_acc operator>(double x, Range& r);
Range_acc operator>=(double x, Range& r);
Range_acc operator<(Range::_MINMAX m, Range& r);
Range_acc operator<=(Range::_MINMAX m, Range& r);
Range_acc operator>(Range::_MINMAX m, Range& r);
Range_acc operator>=(Range::_MINMAX m, Range& r);

}  // namespace Fovix

#endif
