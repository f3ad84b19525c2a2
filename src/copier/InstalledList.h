#pragma once

#include "base/Xml.h"

#include <string>
#include <vector>

namespace copier {

// The installed list after an install, as the bytes of "UpGrade_Old.xml": the installed list
// (installedBytes; an empty list when there was none) in which, for every entry of `installed`
// (entries of newList, in its order), the first entry of the same name becomes a copy of it (its
// five values and its attributes), or the copy is added at the end when the name is new. Every
// other entry stays exactly as it was, so a file that was not installed is fetched again, and the
// list takes over newList's `serial`. Throws UpdateListError when installedBytes cannot be read.
std::string InstalledListAfter(const std::string& installedBytes, const base::XmlDocument& newList,
                               const std::vector<const xmlNode*>& installed);

}  // namespace copier
