/*
 * Turns the program's argument list into a TArgs and holds the usage text that goes with it.
 * ParseArgs walks the arguments once and sorts each one into a flag, an option with a value, or a
 * word of the keyword. Numeric options go through ReadNumber, which checks the range and reports
 * any bad value as a UsageError. The words are collected as they come and joined only after the
 * walk, so options may stand between them.
 */
#include "QvSearchArgs.h"

#include "base/Errors.h"
#include "base/Numbers.h"
#include "search/unit_SearchEngine.h"

#include <map>

namespace qvsearch {

// Printed in full after any usage error and printed alone for --help. Its option names and ranges
// are plain text, so they must be kept in step with ParseArgs by hand.
const char* const kUsage =
    "Usage: qvsearch [--gateway URL] [--start-price P] [--end-price P] [--min-level N]\n"
    "                [--force] [--count N] [--version TEXT] [--parallel N] [--no-cache]\n"
    "                [--no-reuse] KEYWORD...\n"
    "\n"
    "Runs one search in the current directory: reads Config.ini there for the usage report's\n"
    "server and writes the recommendation page Commend.html there. The words of KEYWORD are\n"
    "joined with one blank.\n"
    "\n"
    "  --gateway URL      the marketplace gateway (default: the built-in one)\n"
    "  --start-price P    lowest price; 0 or empty for none\n"
    "  --end-price P      highest price; 0 or empty for none\n"
    "  --min-level N      lowest seller credit level on the page, 0 to 20 (default 0)\n"
    "  --force            search on even when there are more than 500 hits\n"
    "  --count N          items wanted on the page, 1 to 100 (default 10)\n"
    "  --version TEXT     program version sent with the usage report (default 1.00)\n"
    "  --parallel N       requests to the gateway at a time, 1 to 16 (default 8)\n"
    "  --no-cache         ask every item's seller again instead of once per seller\n"
    "  --no-reuse         a new connection for every request, instead of the ones the gateway\n"
    "                     keeps open (for gateways that mishandle kept connections)\n"
    "  --help             this text\n"
    "\n"
    "--parallel 1 --no-cache sends the requests one after another, each seller once per item.\n"
    "The events, the page and the report are the same in every mode.\n"
    "\n"
    "Every event is printed as one line, in the order raised: OnStep, OnItemCount, OnProgress,\n"
    "OnStatus, OnAveragePrice, OnTooManyHits, OnNothingFound, OnFinished, OnFailed.\n"
    "Ctrl-C (SIGINT) stops the search: nothing more is printed and the page is left as it was.\n"
    "Exit status: 0 finished, 3 nothing found, 4 too many hits, 1 failed, 2 usage error,\n"
    "130 stopped.\n";

namespace {

// Returns a value only when base::StrToInt converts the text and the result lies within
// lowest..highest inclusive. A ConvertError and an out-of-range number both reach the same
// UsageError, which names the option and the range: "--count 0" gives "--count takes a whole
// number from 1 to 100, not '0'".
int32_t ReadNumber(const std::string& option, const std::string& text, int32_t lowest,
                   int32_t highest) {
    try {
        const int32_t value = base::StrToInt(text);
        if (value >= lowest && value <= highest) {
            return value;
        }
    } catch (const base::ConvertError&) {
    }
    throw UsageError(option + " takes a whole number from " + std::to_string(lowest) + " to " +
                     std::to_string(highest) + ", not '" + text + "'");
}

}  // namespace

TArgs ParseArgs(const std::vector<std::string>& args) {
    TArgs parsed;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything without two leading dashes is a keyword word, and so is a lone "-". After "--",
        // text that looks like an option is a word too, so "a -- --b" gives the keyword "a --b".
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only the first '=' splits, so "--version=a=b" sets the version to "a=b". "--count="
        // gives an empty value, which is used as given instead of taking the next argument.
        if (const size_t equals = arg.find('='); equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        // Flags take no value, and a repeated flag simply sets its bool again. The conditional
        // below picks which bool to set by reference.
        if (name == "--help" || name == "--force" || name == "--no-cache" || name == "--no-reuse") {
            if (value) {
                throw UsageError(name + " takes no value");
            }
            (name == "--help"       ? parsed.help
             : name == "--force"    ? parsed.force
             : name == "--no-cache" ? parsed.noCache
                                    : parsed.noReuse) = true;
            continue;
        }
        const bool known = name == "--gateway" || name == "--start-price" ||
                           name == "--end-price" || name == "--min-level" || name == "--count" ||
                           name == "--version" || name == "--parallel";
        if (!known) {
            throw UsageError("unknown option " + name);
        }
        // A missing value is taken from the next argument even when it starts with dashes, so
        // "--gateway --force" sets the gateway to "--force" and does not set force.
        if (!value) {
            if (i + 1 == args.size()) {
                throw UsageError(name + " needs a value");
            }
            value = args[++i];
        }
        // A repeated option keeps its last value. Prices and version are stored unchecked; only
        // the three numeric options are validated here.
        if (name == "--gateway") {
            parsed.gateway = *value;
        } else if (name == "--start-price") {
            parsed.startPrice = *value;
        } else if (name == "--end-price") {
            parsed.endPrice = *value;
        } else if (name == "--min-level") {
            parsed.minLevel = ReadNumber(name, *value, 0, 20);
        } else if (name == "--count") {
            parsed.count = ReadNumber(name, *value, 1, 100);
        } else if (name == "--parallel") {
            parsed.parallel = ReadNumber(name, *value, 1, search::kMostParallel);
        } else {
            parsed.version = *value;
        }
    }
    // Joins with a single blank and no trimming, so no words give an empty keyword.
    for (size_t i = 0; i < words.size(); ++i) {
        parsed.keyword += (i == 0 ? "" : " ") + words[i];
    }
    return parsed;
}

}  // namespace qvsearch
