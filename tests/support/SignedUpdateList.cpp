/*
 * Builds an update list as text, parses it back and signs the parsed tree with the sandbox's test
 * key, so the returned list carries a signature the test public key verifies.
 */
#include "support/SignedUpdateList.h"

#include "base/Sha256.h"
#include "base/Xml.h"
#include "updater/SignedList.h"
#include "updater/UpdateList.h"

#include "support/TestKeys.h"

namespace support {

std::string SignedUpdateListXml(const std::vector<SignedFile>& files, const std::string& serial) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UpGrade serial=\"" +
                      base::XmlEscape(serial) + "\">\n";
    for (const SignedFile& file : files) {
        xml += "  <File sha256=\"" + base::Sha256Hex(file.bytes) + "\"><Name>" +
               base::XmlEscape(file.name) + "</Name><Version>" + base::XmlEscape(file.version) +
               "</Version><URL>https://updates.example/files/" + base::XmlEscape(file.name) +
               "</URL><Size>" + std::to_string(file.bytes.size()) +
               "</Size><Note>note</Note></File>\n";
    }
    xml += "</UpGrade>\n";
    // Signing works on the parsed tree, so names, versions and the serial are escaped first to
    // keep the built text well formed; a DOCTYPE would be refused here.
    base::XmlDocument list = updater::ParseUpdateList(xml, {.refuseDoctype = true});
    updater::SignUpdateList(list, TestListKey());
    return list.ToUtf8();
}

}  // namespace support
