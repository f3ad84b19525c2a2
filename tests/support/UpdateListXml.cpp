/*
 * Writes an unsigned update list as text, with no escaping, so any markup in a value reaches the
 * list as it is.
 */
#include "support/UpdateListXml.h"

namespace support {

std::string UpdateListXml(const std::vector<ListedFile>& files) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UpGrade>\n";
    for (const ListedFile& file : files) {
        const std::string url = file.url.empty() ? "{SANDBOX}/files/" + file.name : file.url;
        // An empty digest leaves the sha256 attribute out altogether rather than writing it empty.
        const std::string digest = file.sha256.empty() ? "" : " sha256=\"" + file.sha256 + "\"";
        xml += "  <File" + digest + "><Name>" + file.name + "</Name><Version>" + file.version +
               "</Version><URL>" + url + "</URL><Size>" + file.size +
               "</Size><Note>note</Note></File>\n";
    }
    return xml + "</UpGrade>\n";
}

}  // namespace support
