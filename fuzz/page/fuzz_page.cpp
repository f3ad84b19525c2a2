// The page writer, fed items whose fields are what the readers can produce: XML text without
// control characters, delist times in the years 1 to 9999, finite prices and scores. The page is
// read back as a browser reads it, in HTML mode by its declared charset.

#include "base/DateTime.h"
#include "base/Encoding.h"
#include "base/Xml.h"
#include "common/FuzzCheck.h"
#include "search/CommendPage.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/HTMLparser.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The characters an XML text may hold, less the control characters: what a reader can hand on.
bool ReadersCanProduce(char32_t c) {
    // Excludes the C0 controls below 0x20 (tab and newline among them), the surrogates D800 to
    // DFFF, and FFFE and FFFF.
    return (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The code point of one well-formed UTF-8 sequence.
char32_t CodePoint(std::string_view sequence) {
    // The table is indexed by sequence length and keeps the payload bits of the lead byte; index 0
    // is unused. For example, C3 A9 has length 2: 0xC3 & 0x1F gives 3, and (3 << 6) | 0x29 gives
    // 0xE9.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(sequence[0]) & kLeadBits[sequence.size()];
    for (size_t k = 1; k < sequence.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    }
    return c;
}

// The fuzzer's bytes as such a text: every well-formed UTF-8 character it may hold is kept,
// everything else left out.
std::string ReaderText(FuzzedDataProvider& input) {
    const std::string raw = input.ConsumeRandomLengthString(120);
    std::string text;
    for (size_t i = 0; i < raw.size();) {
        const auto lead = static_cast<unsigned char>(raw[i]);
        // The length is guessed from the lead byte alone. Stray continuation bytes and invalid
        // leads also get a length here, but they then fail the check below.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view sequence = std::string_view(raw).substr(i, length);
        // A truncated or malformed sequence drops only its first byte, so decoding resynchronises
        // on the next byte rather than skipping a whole guessed length.
        if (sequence.size() != length || !base::IsValidUtf8(sequence)) {
            ++i;
            continue;
        }
        // A well-formed character that no reader could hand on, such as a control character, is
        // dropped whole.
        if (ReadersCanProduce(CodePoint(sequence))) {
            text += sequence;
        }
        i += length;
    }
    return text;
}

base::TDateTime ReaderTime(FuzzedDataProvider& input) {
    // Day is capped at 28 so that every month, February included, has it. Every field therefore
    // forms a valid date.
    return base::EncodeDateTime({.year = input.ConsumeIntegralInRange(1, 9999),
                                 .month = input.ConsumeIntegralInRange(1, 12),
                                 .day = input.ConsumeIntegralInRange(1, 28),
                                 .hour = input.ConsumeIntegralInRange(0, 23),
                                 .minute = input.ConsumeIntegralInRange(0, 59),
                                 .second = input.ConsumeIntegralInRange(0, 59)});
}

template <typename Number>
Number Finite(FuzzedDataProvider& input) {
    const Number value = input.ConsumeFloatingPoint<Number>();
    // NaN and the infinities become 0, since the readers only produce finite numbers.
    return std::isfinite(value) ? value : 0;
}

search::TAssayItemR ReaderItem(FuzzedDataProvider& input) {
    search::TAssayItemR item;
    item.iid = ReaderText(input);
    item.title = ReaderText(input);
    item.nick = ReaderText(input);
    item.pic_path = ReaderText(input);
    item.delist_time = ReaderTime(input);
    item.price = Finite<float>(input);
    // The full int32 range, negatives and values above 20 included, so the minimum-level filter is
    // exercised on both sides.
    item.seller_level = input.ConsumeIntegral<int32_t>();
    item.price_score = Finite<double>(input);
    item.credit_score = Finite<double>(input);
    item.total_score = Finite<double>(input);
    return item;
}

// The same item with every text replaced by one that cannot hold markup.
search::TAssayItemR Tame(search::TAssayItemR item) {
    // "t" holds no markup characters, so a page built from tamed items owes its whole shape to the
    // writer.
    item.iid = item.title = item.nick = item.pic_path = "t";
    return item;
}

struct HtmlFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using HtmlDocument = std::unique_ptr<xmlDoc, HtmlFree>;

HtmlDocument ReadAsBrowser(const std::string& bytes) {
    base::RegisterXmlEncodingAliases();
    // No encoding is passed, so libxml2 takes the charset the page itself declares. A null result
    // means the bytes could not be read and is checked by the caller.
    return HtmlDocument(
        htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
}

std::string Attribute(const xmlNode* node, const char* name) {
    const std::unique_ptr<xmlChar, decltype(xmlFree)> value(
        xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)), xmlFree);
    // Yields an empty string when the attribute is missing, so a missing href or src compares
    // unequal to any non-empty expected value.
    return value ? reinterpret_cast<const char*>(value.get()) : "";
}

std::string Text(const xmlNode* node) {
    const std::unique_ptr<xmlChar, decltype(xmlFree)> value(xmlNodeGetContent(node), xmlFree);
    return value ? reinterpret_cast<const char*>(value.get()) : "";
}

// Every element's name and attribute names, in document order: what markup the page holds.
void Shape(const xmlNode* node, std::string& shape) {
    // Walks the siblings and recurses into children. Text and comment nodes are skipped, so field
    // text changes the shape only if it creates markup.
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        shape += '<' + base::NodeName(node);
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            shape += ' ' + base::NodeName(reinterpret_cast<const xmlNode*>(attribute));
        }
        shape += '>';
        Shape(node->children, shape);
        // The closing mark records nesting. For example, <a><b></></> (b inside a) and
        // <a></><b></> (b after a) come out different.
        shape += "</>";
    }
}

std::string ShapeOf(const HtmlDocument& doc) {
    std::string shape;
    Shape(xmlDocGetRootElement(doc.get()), shape);
    return shape;
}

// The elements with this id attribute, in document order.
void ById(const xmlNode* node, std::string_view id, std::vector<const xmlNode*>& found) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (Attribute(node, "id") == id) {
            found.push_back(node);
        }
        // The node is checked before its children, which gives document order. The i-th element
        // found then lines up with the i-th item shown.
        ById(node->children, id, found);
    }
}

std::vector<const xmlNode*> ById(const HtmlDocument& doc, std::string_view id) {
    std::vector<const xmlNode*> found;
    ById(xmlDocGetRootElement(doc.get()), id, found);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    search::TPageCriteria criteria{.Keyword = ReaderText(input),
                                   .StartPrice = ReaderText(input),
                                   .EndPrice = ReaderText(input),
                                   .CommendCount = input.ConsumeIntegralInRange(0, 8),
                                   .MinSellerLevel = input.ConsumeIntegralInRange(0, 20)};
    const base::TDateTime now = ReaderTime(input);
    // Zero to six items, while CommendCount may reach 8, so the page sometimes shows fewer items
    // than asked for.
    search::TAssayItemRA items(input.ConsumeIntegralInRange(0, 6));
    for (search::TAssayItemR& item : items) {
        item = ReaderItem(input);
    }
    search::TPageCriteria tameCriteria = criteria;
    tameCriteria.Keyword = tameCriteria.StartPrice = tameCriteria.EndPrice = "t";
    search::TAssayItemRA tameItems;
    for (const search::TAssayItemR& item : items) {
        tameItems.push_back(Tame(item));
    }

    // Both pages share now, the counts and every number, so their markup can differ only through
    // the text fields.
    const HtmlDocument page = ReadAsBrowser(search::CommendPageBytes(criteria, items, now));
    const HtmlDocument tamePage =
        ReadAsBrowser(search::CommendPageBytes(tameCriteria, tameItems, now));
    fuzz::Check(page != nullptr && tamePage != nullptr, "the page reads as HTML");
    // A field written without escaping, such as a title holding <b>, would add an element that the
    // tame page lacks.
    fuzz::Check(ShapeOf(page) == ShapeOf(tamePage), "no element or attribute comes from a field",
                ShapeOf(page));

    // Recomputes which items the page should show: in order, skipping those below MinSellerLevel,
    // and stopping at CommendCount. For example, with a count of 2, a minimum of 3 and levels 5,
    // 1, 7, 9, items 0 and 2 are shown.
    std::vector<const search::TAssayItemR*> shown;
    for (const search::TAssayItemR& item : items) {
        if (static_cast<int32_t>(shown.size()) == criteria.CommendCount) {
            break;
        }
        if (item.seller_level >= criteria.MinSellerLevel) {
            shown.push_back(&item);
        }
    }
    const std::vector<const xmlNode*> titles = ById(page, "GoodsTitle");
    const std::vector<const xmlNode*> images = ById(page, "GoodsImage");
    const std::vector<const xmlNode*> nicks = ById(page, "SellerNick");
    fuzz::Check(titles.size() == shown.size() && images.size() == shown.size() &&
                    nicks.size() == shown.size(),
                "one title, picture and nick per item shown");
    for (size_t i = 0; i < shown.size(); ++i) {
        const search::TAssayItemR& item = *shown[i];
        const xmlNode* link = base::FindChild(titles[i], "a");
        fuzz::Check(link != nullptr && Text(link) == item.title, "the title link shows the title",
                    link != nullptr ? Text(link) : "");
        // This line runs only with a non-null link, because the check above aborts when link is
        // null.
        fuzz::Check(
            Attribute(link, "href") == std::string(search::kItemPagePrefix) + item.iid + ".jhtml",
            "the title link leads to the item's page", Attribute(link, "href"));
        fuzz::Check(Text(nicks[i]) == item.nick, "the nick shows the nick", Text(nicks[i]));
        // The picture is found as an img under an a under the GoodsImage element, and its src must
        // equal pic_path exactly.
        const xmlNode* image = base::FindChild(base::FindChild(images[i], "a"), "img");
        fuzz::Check(image != nullptr && Attribute(image, "src") == item.pic_path,
                    "the picture's address is pic_path",
                    image != nullptr ? Attribute(image, "src") : "");
    }
    return 0;
}
