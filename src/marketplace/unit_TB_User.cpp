/*
 * Fetches one seller's credit record. GetUser signs and sends a request in which the nick is the
 * only free-text parameter, then ParseUser copies the four numbers ParseAnswer reads into the
 * object's fields.
 */
#include "marketplace/unit_TB_User.h"

#include "base/Errors.h"
#include "base/Xml.h"

namespace marketplace {

void TUser::GetUser(const std::string& Nick) {
    SetTimestamp();
    ApiName = "taobao.user.get";
    SendRequest(SignedBody({
        {"fields", "seller_credit"},
        {"format", Format},
        {"nick", Nick, true},
        {"sip_apiname", ApiName},
        {"sip_appkey", AppKey},
        {"sip_sessionid", SessionId},
        {"sip_timestamp", Timestamp},
        {"v", "1.0"},
    }));
    ParseUser();
}

void TUser::ParseUser() {
    // Zeroed first, so if ParseAnswer throws on text that is not XML, the fields read 0 rather
    // than older values.
    Level = Score = TotalNum = GoodNum = 0;
    const TUserCredit credit = ParseAnswer(ResponseText);
    Level = credit.Level;
    Score = credit.Score;
    TotalNum = credit.TotalNum;
    GoodNum = credit.GoodNum;
}

TUserCredit TUser::ParseAnswer(std::string_view ResponseText) {
    if (ResponseText.empty()) {
        return {};
    }
    // Not guarded: an answer that is not XML reaches the caller.
    const base::XmlDocument doc =
        base::XmlDocument::Parse(ResponseText, {.forcedEncoding = "UTF-8"});
    try {
        const xmlNode* root = doc.Root();
        // An error answer gives all four numbers as 0. A missing code reads as 0 and is accepted.
        if (NodeToInt(base::FindChild(root, "code")) != 0) {
            return {};
        }
        const xmlNode* credit = base::FindChild(base::FindChild(root, "user"), "seller_credit");
        TUserCredit result;
        // Unlike the item search, one unreadable value returns all four as 0 instead of a partly
        // filled record.
        result.Level = NodeToInt(base::FindChild(credit, "level"));
        result.Score = NodeToInt(base::FindChild(credit, "score"));
        result.TotalNum = NodeToInt(base::FindChild(credit, "total_num"));
        result.GoodNum = NodeToInt(base::FindChild(credit, "good_num"));
        return result;
    } catch (const base::ConvertError&) {
        return {};
    } catch (const base::XmlValueError&) {
        return {};
    }
}

}  // namespace marketplace
