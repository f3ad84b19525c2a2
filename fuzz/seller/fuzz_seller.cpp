// The seller credit reader, fed an answer of the credit lookup as the gateway's bytes.

#include "base/Xml.h"
#include "common/FuzzCheck.h"
#include "marketplace/unit_TB_User.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    marketplace::TUserCredit credit;
    try {
        credit = marketplace::TUser::ParseAnswer(answer);
    } catch (const base::XmlParseError&) {
        fuzz::Check(!answer.empty(), "an empty answer is no load failure");
        return 0;
    }
    // The numbers sit in an element seller_credit, whose name no reference can write.
    const bool named = answer.find("seller_credit") != std::string_view::npos;
    fuzz::Check(named || (credit.Level == 0 && credit.Score == 0 && credit.TotalNum == 0 &&
                          credit.GoodNum == 0),
                "numbers only from a seller_credit element");
    return 0;
}
