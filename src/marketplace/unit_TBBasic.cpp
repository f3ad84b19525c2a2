/*
 * Holds the credentials and transport of one gateway call and turns its parameters into a signed
 * form body. A derived call sets the time stamp, builds its parameters, passes them to SignedBody
 * and sends the result through SendRequest. SendRequest stores the reply in ResponseText for the
 * call's parser, which reads values through the Node readers. The client is either owned by the
 * call or borrowed from outside.
 */
#include "marketplace/unit_TBBasic.h"

#include "base/Numbers.h"
#include "base/Xml.h"
#include "marketplace/MD5.h"

#include <algorithm>

namespace marketplace {

TTBBasic::TTBBasic(std::string AppKey, std::string AppSecret, std::string SessionId,
                   std::string Format, std::string GatewayUrl, base::Clock clock)
    : ownClient_(std::make_unique<THTTPClient>(std::move(GatewayUrl))),
      HTTPClient(*ownClient_),
      AppSecret(std::move(AppSecret)),
      AppKey(std::move(AppKey)),
      SessionId(std::move(SessionId)),
      Format(std::move(Format)),
      clock_(std::move(clock)) {}

// ownClient_ stays null here; the call only refers to the borrowed client.
TTBBasic::TTBBasic(THTTPClient& Client, std::string AppKey, std::string AppSecret,
                   std::string SessionId, std::string Format, base::Clock clock)
    : HTTPClient(Client),
      AppSecret(std::move(AppSecret)),
      AppKey(std::move(AppKey)),
      SessionId(std::move(SessionId)),
      Format(std::move(Format)),
      clock_(std::move(clock)) {}

TTBBasic::~TTBBasic() = default;

std::string TTBBasic::UrlEncode(std::string_view Value) const {
    return THTTPClient::UrlEncode(Value);
}

void TTBBasic::SetTimestamp() {
    Timestamp = base::FormatDateTime(clock_());
}

// The answer is UTF-8 by definition and is parsed as such whatever it declares, so it is kept
// exactly as it came.
void TTBBasic::SendRequest(const std::string& Body) {
    ResponseText = HTTPClient.PostRequest(Body);
}

// Example: with secret "S" and parameters b=2 and a=1, the sort gives a, b and the signed text is
// "Sa1b2". The stable sort keeps equal names in their given order. The signature covers the raw
// values, even those that are form-encoded in the body.
std::string TTBBasic::SignedBody(std::vector<TRequestParam> Params) {
    const auto byName = [](const TRequestParam& a, const TRequestParam& b) {
        return a.Name < b.Name;
    };
    std::stable_sort(Params.begin(), Params.end(), byName);
    std::string text = AppSecret;
    for (const TRequestParam& param : Params) {
        text += param.Name;
        text += param.Value;
    }
    Sign = MD5(text);
    // Only the hex letters are raised to upper case; digits stay as they are.
    for (char& c : Sign) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }

    const TRequestParam sign{"sip_sign", Sign};
    // upper_bound keeps the body in ascending name order: "sip_sign" lands after "sip_sessionid"
    // ('e' < 'i') and before "sip_timestamp" ('s' < 't').
    Params.insert(std::upper_bound(Params.begin(), Params.end(), sign, byName), sign);
    std::string body;
    for (const TRequestParam& param : Params) {
        if (!body.empty()) {
            body += '&';
        }
        body += param.Name;
        body += '=';
        // Only free-text values are encoded; fixed values are sent exactly as signed.
        body += param.FreeText ? UrlEncode(param.Value) : param.Value;
    }
    return body;
}

int32_t TTBBasic::NodeToInt(const xmlNode* Node) {
    const std::optional<std::string> value = base::ElementValue(Node);
    // An absent node or null value gives 0.
    return value ? base::StrToInt(*value) : 0;
}

std::string TTBBasic::NodeToStr(const xmlNode* Node) {
    return base::ElementValue(Node).value_or("");
}

base::TDateTime TTBBasic::NodeToDateTime(const xmlNode* Node) {
    const std::optional<std::string> value = base::ElementValue(Node);
    // An absent node or null value gives base::DefaultDateTime().
    return value ? base::ParseDateTime(*value) : base::DefaultDateTime();
}

}  // namespace marketplace
