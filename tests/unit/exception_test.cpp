#include "Exception.h"

#include <gtest/gtest.h>

using Fovix::Exception;

namespace {
struct Sample {};
}

TEST(Exception, FiveConstructorsFillTypeTitleAndMessage) {
    const Exception plain;
    EXPECT_EQ(plain.type(), typeid(Exception));
    EXPECT_EQ(plain.title(), "");
    EXPECT_EQ(plain.message(), "");

    const Exception typed(typeid(Sample));
    EXPECT_EQ(typed.type(), typeid(Sample));
    EXPECT_EQ(typed.title(), "");
    EXPECT_EQ(typed.message(), "");

    // Without a type the single string is the message ...
    const Exception message("min exceeds max in random(min, max)");
    EXPECT_EQ(message.type(), typeid(Exception));
    EXPECT_EQ(message.title(), "");
    EXPECT_EQ(message.message(), "min exceeds max in random(min, max)");
    EXPECT_EQ(Exception(std::string("text")).message(), "text");

    // ... with a type it is the title.
    const Exception titled(typeid(Sample), "API ERROR");
    EXPECT_EQ(titled.title(), "API ERROR");
    EXPECT_EQ(titled.message(), "");

    const Exception full(typeid(Sample), std::string("ARGUMENT ERROR"), std::string("bad."));
    EXPECT_EQ(full.type(), typeid(Sample));
    EXPECT_EQ(full.title(), "ARGUMENT ERROR");
    EXPECT_EQ(full.message(), "bad.");
}

TEST(Exception, ToStringNamesTypeTitleAndMessage) {
    EXPECT_EQ(Exception(typeid(Sample), "ARGUMENT ERROR", "frame duration must be more than zero.").to_s(),
              "(anonymous namespace)::Sample [ARGUMENT ERROR] frame duration must be more than zero.");
    EXPECT_EQ(Exception("a message").to_s(), "Fovix::Exception [] a message");
    EXPECT_EQ(Exception().to_s(), "Fovix::Exception [] ");
    EXPECT_EQ(Exception(typeid(int), "T").to_s(), "int [T] ");
}

TEST(Exception, IsCopiedAndThrownByValue) {
    try {
        throw Exception(typeid(Sample), "T", "M");
    } catch (Exception e) {
        const Exception copy = e;
        EXPECT_EQ(copy.to_s(), e.to_s());
        EXPECT_EQ(copy.type(), typeid(Sample));
    }
}
