#pragma once

#include "marketplace/unit_TBBasic.h"

namespace marketplace {

// The four numbers of a seller's credit record.
struct TUserCredit {
    int32_t Level = 0;
    int32_t Score = 0;
    int32_t TotalNum = 0;
    int32_t GoodNum = 0;
};

// The credit record of one seller (taobao.user.get, fields "seller_credit").
class TUser : public TTBBasic {
  public:
    using TTBBasic::TTBBasic;

    // An answer that is not well-formed XML throws base::XmlParseError to the caller.
    void GetUser(const std::string& Nick);

    // Reads an answer text as UTF-8: all four 0 for an empty text, an error answer or a value
    // that cannot be read. Throws base::XmlParseError for a text that is not well-formed XML.
    static TUserCredit ParseAnswer(std::string_view ResponseText);

    int32_t Level = 0;
    int32_t Score = 0;
    int32_t TotalNum = 0;
    int32_t GoodNum = 0;

  private:
    void ParseUser();
};

}  // namespace marketplace
