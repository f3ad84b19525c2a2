/*
 * Checks the search tool's argument parser: its defaults, how the words outside options join into
 * one keyword, both option spellings mixed among the words, and the inputs it refuses with
 * UsageError.
 */
#include "QvSearchArgs.h"

#include <gtest/gtest.h>

namespace qvsearch {
namespace {

TEST(QvSearchArgs, DefaultsAndKeywordWords) {
    const TArgs args = ParseArgs({"手机", "壳"});
    EXPECT_EQ(args.keyword, "手机 壳");
    EXPECT_FALSE(args.gateway.has_value());
    EXPECT_EQ(args.startPrice, "");
    EXPECT_EQ(args.endPrice, "");
    EXPECT_EQ(args.minLevel, 0);
    EXPECT_FALSE(args.force);
    EXPECT_EQ(args.count, 10);
    EXPECT_EQ(args.version, "1.00");
    EXPECT_EQ(args.parallel, 8);
    EXPECT_FALSE(args.noCache);
    EXPECT_FALSE(args.noReuse);
    EXPECT_FALSE(args.help);
}

TEST(QvSearchArgs, OptionsInEitherFormAmongTheWords) {
    // Options may stand before, between or after the words; after "--" every argument, even one
    // looking like an option, is a keyword word, giving "a b --help".
    const TArgs args = ParseArgs({"--count", "5", "a", "--force", "b", "--min-level=20",
                                  "--start-price", "1,000", "--end-price=0", "--version",
                                  "2.0 beta", "--gateway", "http://127.0.0.1:9/sip/rest",
                                  "--parallel", "1", "--no-cache", "--no-reuse", "--", "--help"});
    EXPECT_EQ(args.keyword, "a b --help");
    EXPECT_EQ(args.count, 5);
    EXPECT_TRUE(args.force);
    EXPECT_EQ(args.minLevel, 20);
    EXPECT_EQ(args.startPrice, "1,000");
    EXPECT_EQ(args.endPrice, "0");
    EXPECT_EQ(args.version, "2.0 beta");
    EXPECT_EQ(args.gateway, "http://127.0.0.1:9/sip/rest");
    EXPECT_EQ(args.parallel, 1);
    EXPECT_TRUE(args.noCache);
    EXPECT_TRUE(args.noReuse);
    EXPECT_EQ(ParseArgs({"--parallel=16", "a"}).parallel, 16);
    EXPECT_FALSE(args.help);
    EXPECT_TRUE(ParseArgs({"--help"}).help);
    EXPECT_EQ(ParseArgs({"-5", "x"}).keyword, "-5 x");  // one dash makes no option
}

TEST(QvSearchArgs, RefusesWhatCannotBeRun) {
    // Refused here: counts of 0, 101 or a non-number, levels of -1 and 21, parallel of 0 and 17,
    // an unknown option, an option missing its value at the end, and a value given to a flag.
    const std::vector<std::vector<std::string>> cases = {
        {"--count", "0", "a"}, {"--count=101", "a"}, {"--count", "x", "a"}, {"--min-level", "21"},
        {"--min-level", "-1"}, {"--bogus", "a"},     {"a", "--count"},      {"--force=yes", "a"},
        {"--parallel", "0"},   {"--parallel=17"},    {"--no-cache=1", "a"}, {"--no-reuse=0", "a"},
    };
    for (const auto& args : cases) {
        // Joins the arguments into one line so a failing case names itself in the message.
        std::string line;
        for (const auto& arg : args) {
            line += arg + " ";
        }
        EXPECT_THROW(ParseArgs(args), UsageError) << line;
    }
}

}  // namespace
}  // namespace qvsearch
