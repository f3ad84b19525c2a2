// The item list reader, fed an answer of the item search as the gateway's bytes.

#include "base/Encoding.h"
#include "common/FuzzCheck.h"
#include "marketplace/unit_TB_Item.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool EndsName(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// How many elements named item the answer can hold at most, counted on its bytes: every one has
// a tag "<item" or "<prefix:item" followed by a blank, "/" or ">". The answer is read as UTF-8,
// and no reference can write a name.
size_t ItemTagsWritten(std::string_view answer) {
    constexpr std::string_view kName = "item";
    size_t count = 0;
    for (size_t at = answer.find(kName); at != std::string_view::npos;
         at = answer.find(kName, at + 1)) {
        const size_t end = at + kName.size();
        if (at > 0 && (answer[at - 1] == '<' || answer[at - 1] == ':') && end < answer.size() &&
            EndsName(answer[end])) {
            ++count;
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const marketplace::TItemsAnswer read = marketplace::TItems::ParseAnswer(answer);

    fuzz::Check(read.Items.size() <= ItemTagsWritten(answer), "no more records than item elements");
    for (const marketplace::TItemR& item : read.Items) {
        for (const std::string* text : {&item.iid, &item.title, &item.nick, &item.type, &item.cid,
                                        &item.pic_path, &item.price, &item.post_fee}) {
            fuzz::Check(base::IsValidUtf8(*text), "every text field is valid UTF-8", *text);
        }
        fuzz::Check(std::isfinite(item.delist_time), "every delist time is a date-time");
    }
    return 0;
}
