#pragma once

#include "marketplace/unit_TBBasic.h"
#include "marketplace/unit_TBRecordDefine.h"

namespace marketplace {

// What one answer of the item search holds.
struct TItemsAnswer {
    TItemRA Items;
    int32_t TotalResults = 0;
};

// One page of the item search (taobao.items.get).
class TItems : public TTBBasic {
  public:
    using TTBBasic::TTBBasic;

    // Reads an answer text as UTF-8. Never throws but std::bad_alloc: an empty or ill-formed
    // text and an error answer give nothing found, and a record that cannot be read ends the
    // reading with the records read so far, that one included.
    static TItemsAnswer ParseAnswer(std::string_view ResponseText);

    void GetItems(int32_t PageNo, int32_t PageSize, const std::string& OrderBy,
                  const std::string& Nicks, const std::string& StartPrice,
                  const std::string& EndPrice, const std::string& Q, const std::string& Cid);

    TItemRA Items;
    int32_t TotalResults = 0;

  private:
    void ParseItems();
};

}  // namespace marketplace
