// The settings reader, fed a whole Config.ini and asked for the two settings the programs read.

#include "base/Encoding.h"
#include "base/IniFile.h"
#include "common/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A default no file can hold, so that a value read from the file is told from it.
const std::string kNoValue = "\xFF";

void Read(std::string_view file, std::string_view decoded, std::string_view section,
          std::string_view key) {
    const std::string value = base::IniFile::ReadStringFrom(file, section, key, kNoValue);
    if (value == kNoValue) {
        return;
    }
    fuzz::Check(base::IsValidUtf8(value), "the value is valid UTF-8", value);
    fuzz::Check(base::Utf8Prefix(value, base::IniFile::MaxValueLength).size() == value.size(),
                "the value has at most 2,047 characters");
    fuzz::Check(decoded.find(value) != std::string_view::npos,
                "the value is a part of the file's text", value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string decoded = base::IsValidUtf8(file) ? std::string(file) : base::GbkToUtf8(file);
    Read(file, decoded, "UpGrade", "Server");
    Read(file, decoded, "Version", "Qorvane");
    return 0;
}
