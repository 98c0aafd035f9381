// Operations by name: argument conversion and results.
#include <gtest/gtest.h>

#include "platform/Operations.h"

namespace lanehop {
namespace {

int Twice(int x) { return 2 * x; }
std::string Greet(std::string name, bool loud) { return loud ? "HI " + name : "hi " + name; }
double Half(float x) { return x / 2; }
void Nothing() {}

TEST(OperationsTest, ConvertsArgumentsAndResults) {
    Operations ops;
    ops.Add("Twice", &Twice);
    ops.Add("Greet", &Greet);
    ops.Add("Half", &Half);
    ops.Add("Nothing", &Nothing);
    struct Case {
        const char* op;
        Json args;
        bool ok;
        Json result;
    };
    // An int parameter takes whole numbers in range only: 1.5, text and 5000000000, which is
    // beyond the 32-bit limit of 2147483647, are refused and not cut down. Too few arguments fail
    // too. A float parameter accepts a whole number, so Half of 3 gives 1.5.
    const Case cases[] = {
        {"Twice", Json::array({21}), true, 42},
        {"Twice", Json::array({1.5}), false, nullptr},
        {"Twice", Json::array({"x"}), false, nullptr},
        {"Twice", Json::array({5000000000LL}), false, nullptr},
        {"Twice", Json::array(), false, nullptr},
        {"Greet", Json::array({"you", true}), true, "HI you"},
        {"Half", Json::array({3}), true, 1.5},
        {"Nothing", Json::array(), true, nullptr},
    };
    for (const auto& c : cases) {
        Json result;
        std::string error;
        // The call writes its outcome into these two locals, which are fresh for each case.
        OpCall call{c.args, result, error};
        // Free functions need no target object, hence the null.
        bool ok = (*ops.Find(c.op))(nullptr, call);
        EXPECT_EQ(ok, c.ok) << c.op << " " << c.args.dump() << " " << error;
        if (ok) {
            EXPECT_EQ(result, c.result) << c.op;
        } else {
            EXPECT_FALSE(error.empty()) << c.op;
        }
    }
    // An unknown name gives null, so the result must be checked before it is called.
    EXPECT_EQ(ops.Find("Missing"), nullptr);
}

}  // namespace
}  // namespace lanehop
