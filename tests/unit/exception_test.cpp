/*
 * Tests Exception's constructors, to_s() and value behaviour. A lone string sets the message when
 * no type is given, but the title when a type comes first. to_s() joins the demangled type name,
 * the title in brackets and the message, leaving the brackets empty when there is no title. The
 * type is held as a std::type_info value, which compares, copies and assigns along with the
 * exception.
 */
#include "Exception.h"

#include <gtest/gtest.h>

#include <sstream>

using Fovix::Exception;

namespace {
// An empty type used only for its type_info. Inside the anonymous namespace it prints as
// (anonymous namespace)::Sample.
struct Sample {};
}  // namespace

TEST(Exception, FiveConstructorsFillTypeTitleAndMessage) {
    const Exception plain;
    EXPECT_EQ(plain.type, typeid(Exception));
    EXPECT_EQ(plain.title, "");
    EXPECT_EQ(plain.message, "");

    const Exception typed(typeid(Sample));
    EXPECT_EQ(typed.type, typeid(Sample));
    EXPECT_EQ(typed.title, "");
    EXPECT_EQ(typed.message, "");

    // Without a type the single string is the message ...
    const Exception message("min exceeds max in random(min, max)");
    EXPECT_EQ(message.type, typeid(Exception));
    EXPECT_EQ(message.title, "");
    EXPECT_EQ(message.message, "min exceeds max in random(min, max)");
    EXPECT_EQ(Exception(std::string("text")).message, "text");

    // ... with a type it is the title.
    const Exception titled(typeid(Sample), "API ERROR");
    EXPECT_EQ(titled.title, "API ERROR");
    EXPECT_EQ(titled.message, "");

    const Exception full(typeid(Sample), std::string("ARGUMENT ERROR"), std::string("bad."));
    EXPECT_EQ(full.type, typeid(Sample));
    EXPECT_EQ(full.title, "ARGUMENT ERROR");
    EXPECT_EQ(full.message, "bad.");
}

TEST(Exception, ToStringNamesTypeTitleAndMessage) {
    EXPECT_EQ(Exception(typeid(Sample), "ARGUMENT ERROR", "frame duration must be more than zero.").to_s(),
              "(anonymous namespace)::Sample [ARGUMENT ERROR] frame duration must be more than zero.");
    EXPECT_EQ(Exception("a message").to_s(), "Fovix::Exception [] a message");
    EXPECT_EQ(Exception().to_s(), "Fovix::Exception [] ");
    // Even with no message, a space follows the closing bracket.
    EXPECT_EQ(Exception(typeid(int), "T").to_s(), "int [T] ");
}

TEST(Exception, IsCopiedAndThrownByValue) {
    try {
        throw Exception(typeid(Sample), "T", "M");
    } catch (Exception e) {
        const Exception copy = e;
        EXPECT_EQ(copy.to_s(), e.to_s());
        EXPECT_EQ(copy.type, typeid(Sample));
    }
}

// The fields read as plain values, as a program written against them uses them.
TEST(Exception, FieldsAreReadAndAssignedAsValues) {
    std::ostringstream out;
    try {
        throw Exception(typeid(Sample), "SIZE ERROR", "too wide.");
    } catch (Exception e) {
        out << e.title << ": " << e.message;
        EXPECT_TRUE(e.type == typeid(Sample));
        EXPECT_TRUE(typeid(Sample) == e.type);
        EXPECT_TRUE(e.type != typeid(Exception));
        EXPECT_STREQ(e.type.name(), typeid(Sample).name());
        const std::type_info& record = e.type;
        // The held type refers to the very type_info object of Sample, not to a copy of its name.
        EXPECT_EQ(&record, &typeid(Sample));

        Exception later;
        later = e;  // assignable: the type record is held as a value
        EXPECT_TRUE(later.type == typeid(Sample));
        EXPECT_EQ(later.to_s(), e.to_s());
        // Changing the caught exception's message leaves the assigned copy as it was.
        e.message = "changed.";
        EXPECT_EQ(later.message, "too wide.");
    }
    EXPECT_EQ(out.str(), "SIZE ERROR: too wide.");
}
